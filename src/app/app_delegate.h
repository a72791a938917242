// The application object: owns the desktop services, the one API client and the one
// navigation state, and the main window with its menu bar; answers the menu's commands (the
// workspace ones through the navigation state), keeps running while the window is hidden,
// brings the window back when the client is launched again, and passes quill-plaza://
// addresses on to the sign-in.
//
// The workspace commands are also signals, emitted before the navigation state changes.
#pragma once

#include "api/plaza_api.h"
#include "api/session_store.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "screenkit/navigation.h"
#include "platform/platform.h"
#include "records/session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class PlazaDesktopUrlOpener;
class PlazaDBusNotifier;
class PlazaLauncherBadge;
class PlazaXdgAutostart;

// The page a screenshot run opens: screen (raw value) and section (empty for none).
struct PlazaScreenshotStart {
    QString screen;
    QString section;
    bool operator==(const PlazaScreenshotStart&) const = default;
};

class PlazaAppDelegate : public QObject {
    Q_OBJECT
public:
    // Services the delegate uses; none owned when given this way (tests pass fakes).
    struct Services {
        PlazaKeyring* keyring = nullptr;
        PlazaUrlOpener* urls = nullptr;
        PlazaNotifier* notifier = nullptr;
        PlazaBadge* badge = nullptr;
        PlazaAutostart* autostart = nullptr;
        // Makes the API client (default: the configured service). Tests point it elsewhere.
        std::function<std::unique_ptr<PlazaAPI>(NativeSessionStore&, PlazaBadge&)> makeApi;
    };
    using SessionSource = std::function<std::optional<PlazaSession>()>;
    using AlertPresenter = std::function<void(const QString& message, const QString& details)>;

    // The Linux services (Secret Service keyring, xdg-open, freedesktop notifications,
    // LauncherEntry, XDG autostart).
    explicit PlazaAppDelegate(PlazaSingleInstance* instance = nullptr, QObject* parent = nullptr);
    PlazaAppDelegate(Services services, PlazaSingleInstance* instance, QObject* parent = nullptr);
    ~PlazaAppDelegate() override;

    // Builds the main window and the menu bar, shows the window, and starts the screenshot
    // page when QUILL_PLAZA_SCREENSHOT_PROFILE is set.
    void finishLaunching();

    PlazaMainWindow* window() const { return m_window; }
    PlazaMainMenu* menu() const { return m_menu; }
    PlazaKeyring& keyring() { return *m_services.keyring; }
    PlazaUrlOpener& urls() { return *m_services.urls; }
    PlazaNotifier& notifier() { return *m_services.notifier; }
    PlazaBadge& badge() { return *m_services.badge; }
    PlazaAutostart& autostart() { return *m_services.autostart; }
    // The session cookie store (load() it before restoring the session), the API client and
    // the navigation state: one each for the whole process. The API client is made on first
    // use, so that its TLS set-up can come after the first painted frame.
    NativeSessionStore& sessionStore() { return *m_store; }
    PlazaAPI& api();
    PlazaNavigation& navigation() { return *m_navigation; }

    // The window's content; a placeholder until the root view is set.
    void setRootView(QWidget* view);
    // Where the signed-in session is read (menu rebuilds, commands that need a session);
    // the API client's session unless replaced.
    void setSessionSource(SessionSource source);
    // Every session the API client publishes comes here; the menu is rebuilt when its key
    // changes.
    void sessionPublished(const std::optional<PlazaSession>& session);
    // Turns a session into the Plaza menu's entries (default: menuInput()).
    void setMenuInputBuilder(PlazaMainMenu::InputBuilder builder);
    // The menu's input from the shell's tables and access rules for a session.
    static PlazaMenuInput menuInput(const std::optional<PlazaSession>& session);
    // How "Could not change Open at Login" is shown (default: a warning box).
    void setAlertPresenter(AlertPresenter presenter) { m_alert = std::move(presenter); }

    // Hands an address given on the command line to whoever listens, once the loop runs.
    void deliverAddressLater(const QString& address);

    // The quill-plaza:// address among the command-line arguments (after the program name), or
    // empty.
    static QString launchAddress(const QStringList& arguments);
    // The screenshot page for a QUILL_PLAZA_SCREENSHOT_PROFILE value.
    static PlazaScreenshotStart screenshotStart(const QString& profile);
    // The note in the preferences of whether the keyring holds the session (`plaza.sessionStored`).
    static NativeSessionStore::Hint sessionHint();

public slots:
    void showMainWindow();
    void toggleOpenAtLogin();
    void openSearch();
    void openSettings();
    void toggleQuill();
    void toggleSidebar();
    void openDestination(const QVariant& destination);

signals:
    // A quill-plaza:// address from a browser callback (sign-in, Google connection).
    void addressReceived(const QUrl& address);
    void searchRequested();          // set navigation.searchOpen
    void settingsRequested();        // set navigation.appearanceOpen
    void quillPanelToggleRequested();  // flip navigation.quillPanelOpen and store it
    void sidebarToggleRequested();     // navigation.toggleSidebar()
    void destinationRequested(const QVariant& destination);  // navigation.open(destination)
    void screenshotStartRequested(const QString& screen, const QString& section);

private:
    void connectMenu();
    void connectNavigation();
    bool signedIn() const;

    struct Owned;
    std::unique_ptr<Owned> m_owned;
    Services m_services;
    std::unique_ptr<NativeSessionStore> m_store;
    std::unique_ptr<PlazaAPI> m_api;
    std::unique_ptr<PlazaNavigation> m_navigation;
    QPointer<PlazaSingleInstance> m_instance;
    QPointer<PlazaMainWindow> m_window;
    PlazaMainMenu* m_menu = nullptr;
    SessionSource m_session;
    PlazaMainMenu::InputBuilder m_menuInput;
    AlertPresenter m_alert;
};
