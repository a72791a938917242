// quill-plaza: the desktop client of the Plaza business workspace.
#include "app/plaza_application.h"
#include "design/font_reading.h"
#include "design/style.h"
#include "platform/background_pool.h"
#include "platform/session_bus.h"
#include "platform/single_instance.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Read while the application object is made; waited for before the window is built.
    plaza::ui::FontConfigurationReading fonts;
    QApplication::setOrganizationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quill Plaza"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_PLAZA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quill-plaza"));
    // No Qt::AA_ShareOpenGLContexts here: it would load the OpenGL driver at start-up. The
    // embedded Brevane workspace sets up context sharing when it is first opened.
    QApplication app(argc, argv);
    plaza::ui::installStyle();
    plazaLimitPaintingThreads();

    // One client per user: a second launch hands its quill-plaza:// address (the browser's
    // sign-in callback) or a plain "show yourself" to the running client and ends.
    const QString address = PlazaAppDelegate::launchAddress(QApplication::arguments());
    PlazaLocalSingleInstance instance;
    switch (instance.claim(address)) {
    case PlazaSingleInstance::Launch::primary: break;
    case PlazaSingleInstance::Launch::handedOff:
        // Fontconfig's configuration is let go with the application object: not under the reading.
        fonts.wait();
        return 0;
    case PlazaSingleInstance::Launch::unanswered:
        // A second client beside the running one would compete for the sign-in callback.
        fonts.wait();
        PlazaApplication::reportUnansweredLaunch();
        return 1;
    }

    plazaConnectSessionBusAhead();
    PlazaApplication::Options options;
    options.instance = &instance;
    PlazaApplication client(std::move(options));
    fonts.wait();
    client.start(address);
    return QApplication::exec();
}
