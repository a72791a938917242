// quill-plaza: the desktop client of the Plaza business workspace.
#include "app/app_delegate.h"
#include "platform/single_instance.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication::setOrganizationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quill Plaza"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_PLAZA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quill-plaza"));
    QApplication app(argc, argv);

    // One client per user: a second launch hands its quill-plaza:// address (the browser's
    // sign-in callback) or a plain "show yourself" to the running client and ends.
    const QString address = PlazaAppDelegate::launchAddress(QApplication::arguments());
    PlazaLocalSingleInstance instance;
    if (!instance.becomePrimary() && instance.handOff(address)) return 0;
    // Not primary and the running client does not answer: carry on as a client of its own.

    PlazaAppDelegate delegate(&instance);
    delegate.finishLaunching();
    delegate.deliverAddressLater(address);
    return QApplication::exec();
}
