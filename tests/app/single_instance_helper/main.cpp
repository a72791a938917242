// A second client process for the single-instance test.
//   helper <socket> [address]  takes the guard and, not being primary, hands the address (or a
//                              plain "show yourself") over. Exit: 0 handed off, 2 became
//                              primary instead, 3 hand-off failed.
//   helper <socket> --hold     becomes primary, prints "primary" and then every address it
//                              receives, one per line, until killed (4: could not).
//   helper <socket> --starved  becomes primary, uses up its descriptors, prints "starved", runs
//                              for two seconds and prints the processor time it took ("cpu N",
//                              milliseconds) (4: could not).
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return 64;
    PlazaLocalSingleInstance instance(args.at(1));
    if (args.value(2) == QLatin1String("--hold")) {
        if (!instance.becomePrimary()) return 4;
        QObject::connect(&instance, &PlazaSingleInstance::addressReceived, [](const QString& address) {
            std::printf("%s\n", address.toUtf8().constData());
            std::fflush(stdout);
        });
        std::printf("primary\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    if (args.value(2) == QLatin1String("--starved")) {
        if (!instance.becomePrimary()) return 4;
        // A small table of descriptors, filled: a connection can then not be accepted.
        const rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
        while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
        }
        std::printf("starved\n");
        std::fflush(stdout);
        const std::clock_t start = std::clock();
        QTimer::singleShot(2000, &app, &QCoreApplication::quit);
        QCoreApplication::exec();
        std::printf("cpu %ld\n", long((std::clock() - start) * 1000 / CLOCKS_PER_SEC));
        std::fflush(stdout);
        return 0;
    }
    if (instance.becomePrimary()) return 2;
    return instance.handOff(args.value(2)) ? 0 : 3;
}
