// quill-plaza: the desktop client of the Plaza business workspace.
#include "app/app_delegate.h"
#include "api/native_auth.h"
#include "api/people.h"
#include "app/root_view.h"
#include "design/appearance_saver.h"
#include "design/dialogs.h"
#include "design/settings_services.h"
#include "design/settings_window.h"
#include "design/theme.h"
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
    auth.setPromptFactory(PlazaWaitingPrompt::factory());
    QObject::connect(&delegate, &PlazaAppDelegate::addressReceived, &auth,
                     [&auth](const QUrl& address) { auth.handleCallback(address.toString(QUrl::FullyEncoded)); });
    PlazaTheme::instance().watchSystemColorScheme();
    PlazaAPI& api = delegate.api();
    PlazaNavigation& navigation = delegate.navigation();
    PlazaShellRoot::Hooks hooks;
    hooks.browserSignIn = [&auth]() { return auth.signIn(); };
    hooks.parts.searchPeople = [&api](QString text) -> QCoro::Task<PlazaPaletteResults> {
        const PlazaPeopleSearch found = co_await peopleSearch(api, std::move(text));
        auto convert = [](const QList<PlazaPersonMatch>& matches) {
            QList<PlazaPaletteMatch> out;
            for (const PlazaPersonMatch& m : matches) out.push_back({m.name, m.detail(), m.reach(), m.item_id});
            return out;
        };
        co_return PlazaPaletteResults{convert(found.clients), convert(found.prospects)};
    };
    // Filled once the root exists: the Settings window signs out through the root's one
    // sign-out routine.
    std::function<QCoro::Task<std::optional<QString>>()> signOut;
    std::function<void()> signedOut;
    PlazaApiSessionSource settingsSessions(api);
    PlazaSettingsNavigationFor<PlazaNavigation> settingsNavigation(
        navigation, [&navigation, &delegate](const QString& screen, const std::optional<QString>& section) {
            if (const auto s = PlazaScreens::fromRawValue(screen)) navigation.open(PlazaDestination(*s, section));
            if (QWidget* w = delegate.window()) {
                w->show();
                w->raise();
                w->activateWindow();
            }
        });
    hooks.openSettings = [&]() {
        PlazaSettingsContext context;
        context.sessions = &settingsSessions;
        context.navigation = &settingsNavigation;
        context.saver = plazaAppearanceSaver(api);
        context.autostart = &delegate.autostart();
        context.signOut = signOut;
        context.signedOut = signedOut;
        PlazaSettingsWindow::show(std::move(context));
    };
    hooks.closeSettings = [] { PlazaSettingsWindow::close(); };
    PlazaShellRoot root(api, navigation, delegate.notifier(), std::move(hooks));
    signOut = root.signOutAction();
    signedOut = root.gate().signedOutHandler();
    root.attach(delegate);
    root.start();
    delegate.deliverAddressLater(address);
    return QApplication::exec();
}
