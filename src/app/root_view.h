// The main window's content: the opening screen while the stored session is checked, the
// sign-in card when nobody is signed in (or the account may not use the workspace), and the
// workspace once a session with the Home area is established.
//
// PlazaRootView draws the face the sign-in gate asks for. PlazaShellRoot owns the long-lived
// parts behind it (the gate, the background loop, the accent sync, the huddle engine) and
// connects them to the API client, the navigation state and the desktop services.
#pragma once

#include "screenkit/huddle_engine.h"
#include "screenkit/screen_registry.h"
#include "app/refresh_loop.h"
#include "app/sign_in_gate.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/account_menu.h"
#include "app/main_menu.h"
#include "app/workspace.h"

class PlazaAPI;
class PlazaAppDelegate;
class PlazaNavigation;
class PlazaBanner;
class PlazaButton;
class PlazaLoadingState;
class QStackedLayout;

// The sign-in card over the sky artwork.
class PlazaSignInCard : public QWidget {
    Q_OBJECT
public:
    explicit PlazaSignInCard(QWidget* parent = nullptr);

    void setState(const QString& error, bool signingIn);
    PlazaButton* signInButton() const { return m_signIn; }
    PlazaButton* retryButton() const { return m_retry; }
    PlazaBanner* banner() const { return m_banner; }
    bool hasArtwork() const { return !m_artwork.isNull(); }
    // The card as drawn (inside its ring, without the shadow), in this view's coordinates.
    QRectF cardRect() const;

    // The artwork file: PlazaSky.webp next to the client's data (empty when none).
    static QString artworkPath();

signals:
    void signInRequested();
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_card = nullptr;
    PlazaBanner* m_banner = nullptr;
    PlazaButton* m_signIn = nullptr;
    PlazaButton* m_retry = nullptr;
    QPixmap m_artwork;
};

class PlazaRootView : public QWidget {
    Q_OBJECT
public:
    // `workspace` builds the workspace each time the gate opens it; it is dropped on leaving.
    PlazaRootView(PlazaSignInGate* gate, std::function<QWidget*(QWidget* parent)> workspace, QWidget* parent = nullptr);

    PlazaSignInGate::Face shownFace() const { return m_face; }
    // Made when it is first shown (or asked for): a window that opens on a stored session
    // never lays out, nor loads the faces of, the sign-in card's text.
    PlazaSignInCard* card();
    QWidget* workspace() const { return m_workspace; }
    QWidget* opening() const { return m_opening; }

private:
    void showFace();

    QPointer<PlazaSignInGate> m_gate;
    std::function<QWidget*(QWidget*)> m_makeWorkspace;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_opening = nullptr;
    PlazaSignInCard* m_card = nullptr;
    QPointer<QWidget> m_workspace;
    PlazaSignInGate::Face m_face = PlazaSignInGate::Face::opening;
};

// The long-lived parts behind the root view and their connections to the API client, the
// navigation state and the desktop services.
class PlazaShellRoot : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The browser sign-in (stores the new cookie value, gives the user's name).
        std::function<QCoro::Task<QString>()> browserSignIn;
        // Shows and closes the Settings window.
        std::function<void()> openSettings;
        std::function<void()> closeSettings;
        // The parts of the workspace other modules draw. Missing ones get the shell's own
        // sidebar (with the account menu), header, section column, screen router and record
        // sheet; a missing people search finds nobody.
        PlazaWorkspaceParts parts;
        // The feature screens the router builds (default: the standard rows with the shell's
        // own screens).
        std::optional<PlazaScreenRegistry> screens;
        // What every screen is given besides the API client and the signed-out handler (the
        // root fills those two and the huddle engine).
        PlazaScreenServices screenServices;
        // The call engine (default: NativeHuddle).
        std::function<PlazaHuddleEngine*(QObject* parent)> huddle;
        // Whether desktop alerts reach the user: the account menu and the Settings window
        // read this one source.
        PlazaAlertPermission alerts = PlazaAlertPermission::desktop();
    };

    const PlazaAlertPermission& alertPermission() const { return m_hooks.alerts; }

    PlazaShellRoot(PlazaAPI& api, PlazaNavigation& navigation, PlazaNotifier& notifier, Hooks hooks,
                   PlazaDelay* loopDelay = nullptr, QObject* parent = nullptr);
    ~PlazaShellRoot() override;

    PlazaSignInGate& gate() { return *m_gate; }
    PlazaRefreshLoop& loop() { return *m_loop; }
    PlazaAccentSync& accent() { return *m_accent; }
    PlazaHuddleEngine& huddle() { return *m_huddle; }
    PlazaWorkspaceModel& workspaceModel() { return *m_workspace; }

    // The window's content. Build it once.
    PlazaRootView* createView(QWidget* parent = nullptr);
    // Applies the stored accent, runs the launch clean-up and restores the stored session.
    void start();
    // The same in two steps: the accent and the opening card, then (startServices) the launch
    // clean-up and the restore, which reach the keyring and the session bus. The application
    // calls the second once the window's first frame is on the screen.
    void startOpening();
    void startServices();

    // The session the menus and the window commands see: the signed-in session while the
    // workspace is open, none otherwise (a session without Home opens no workspace).
    std::optional<PlazaSession> workspaceSession() const;
    // The menu bar's input for a session (from workspaceSession()).
    static PlazaMenuInput menuInput(const std::optional<PlazaSession>& session);
    // Connects the application object: root view, menus, window commands, Ctrl+K.
    void attach(PlazaAppDelegate& delegate);

    // The one sign-out, as the account menu and the Settings window call it.
    std::function<QCoro::Task<std::optional<QString>>()> signOutAction();
    std::function<void()> signedOutHandler() { return m_gate->signedOutHandler(); }
    // The screens the router builds: the hooks' registry, else the standard one.
    PlazaScreenRegistry screenRegistry() const;

signals:
    // The workspace opened or closed (the menus' View and Plaza follow it).
    void workspaceOpenChanged(bool open);

private:
    void followSession();
    void showHuddleEnded();

    PlazaAPI& m_api;
    PlazaNavigation& m_navigation;
    PlazaNotifier& m_notifier;
    Hooks m_hooks;
    PlazaHuddleEngine* m_huddle = nullptr;
    PlazaSignInGate* m_gate = nullptr;
    PlazaRefreshLoop* m_loop = nullptr;
    PlazaAccentSync* m_accent = nullptr;
    PlazaWorkspaceModel* m_workspace = nullptr;
    QPointer<PlazaRootView> m_view;
    QPointer<QWidget> m_endedAlert;
};
