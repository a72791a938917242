// A second client process for the single-instance test: takes the guard on the given socket
// and, not being primary, hands its address (or a plain "show yourself") over.
// Exit codes: 0 handed off, 2 became primary instead, 3 hand-off failed, 64 usage.
#include "platform/single_instance.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return 64;
    PlazaLocalSingleInstance instance(args.at(1));
    if (instance.becomePrimary()) return 2;
    return instance.handOff(args.value(2)) ? 0 : 3;
}
