// quill-plaza: the desktop client of the Plaza business workspace.
#include "app/app_delegate.h"
#include "api/native_auth.h"
#include "app/root_view.h"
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

    PlazaAppDelegate delegate(&instance);
    delegate.finishLaunching();
    // The root view: sign-in gate, workspace, background loop, menus and Ctrl+K.
    NativeAuth auth(delegate.api(), delegate.urls(), [&delegate]() -> QWidget* { return delegate.window(); });
    QObject::connect(&delegate, &PlazaAppDelegate::addressReceived, &auth,
                     [&auth](const QUrl& address) { auth.handleCallback(address.toString(QUrl::FullyEncoded)); });
    PlazaShellRoot::Hooks hooks;
    hooks.browserSignIn = [&auth]() { return auth.signIn(); };
    PlazaShellRoot root(delegate.api(), delegate.navigation(), delegate.notifier(), std::move(hooks));
    root.attach(delegate);
    root.start();
    delegate.deliverAddressLater(address);
    return QApplication::exec();
}
