// quill-plaza: the desktop client of the Plaza business workspace.
#include "app/plaza_application.h"
#include "platform/single_instance.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication::setOrganizationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quill Plaza"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_PLAZA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quill-plaza"));
    // The embedded Brevane workspace (loaded on first use) shares OpenGL contexts with the
    // application, which must be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    // One client per user: a second launch hands its quill-plaza:// address (the browser's
    // sign-in callback) or a plain "show yourself" to the running client and ends.
    const QString address = PlazaAppDelegate::launchAddress(QApplication::arguments());
    PlazaLocalSingleInstance instance;
    if (!instance.becomePrimary() && instance.handOff(address)) return 0;
    // Not primary and the running client does not answer: carry on as a client of its own.

    PlazaApplication::Options options;
    options.instance = &instance;
    PlazaApplication client(std::move(options));
    client.start(address);
    return QApplication::exec();
}
