// The Settings window: one window beside the main one, with a sidebar of six panes
// (appearance, Quill, files, photos, general, account), a sign-out button under the list,
// and the selected pane in a scrolling detail area.
#pragma once

#include "design/appearance_pane.h"
#include "design/settings_blocks.h"
#include "design/settings_services.h"

#include <QPointer>
#include <QUrl>

class PlazaAutostart;
class PlazaButton;
class PlazaInitials;
class QScrollArea;

// Everything the window works with. The objects must outlive the window; the root view
// owns them.
struct PlazaSettingsContext {
    PlazaSessionSource* sessions = nullptr;
    PlazaSettingsNavigation* navigation = nullptr;
    PlazaAppearanceSaver saver;
    PlazaAutostart* autostart = nullptr;
    PlazaAlertPermission alerts = PlazaAlertPermission::desktop();
    // The root view's sign-out: none on success, else the text to show.
    PlazaSignOut signOut;
    // Called when a request of the window finds the session gone.
    std::function<void()> signedOut;
    // Opens a folder in the file manager (QDesktopServices by default).
    std::function<bool(const QUrl&)> openUrl;
};

// Quill: the side panel and desktop alerts.
class PlazaQuillPane : public QWidget {
    Q_OBJECT
public:
    PlazaQuillPane(PlazaSettingsNavigation& navigation, PlazaAlertPermission alerts, QWidget* parent = nullptr);
    PlazaAlertStatus alerts() const { return m_alerts; }
    PlazaSwitch* panelSwitch() const { return m_panel; }
    PlazaSettingsRow* alertsRow() const { return m_alertsRow; }
    PlazaSettingsSection* alertsSection() const { return m_alertsSection; }
    // Reads the alert status again.
    void load();

private:
    void showAlerts();
    PlazaAlertPermission m_permission;
    PlazaAlertStatus m_alerts = PlazaAlertStatus::notDetermined;
    PlazaSwitch* m_panel;
    PlazaSettingsSection* m_alertsSection;
    PlazaSettingsRow* m_alertsRow;
};

// Files: the documents screen and the Downloads folder.
class PlazaFilesPane : public QWidget {
    Q_OBJECT
public:
    PlazaFilesPane(PlazaSettingsNavigation& navigation, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);
};

// Photos: images with Quill and the Pictures folder.
class PlazaPhotosPane : public QWidget {
    Q_OBJECT
public:
    PlazaPhotosPane(PlazaSettingsNavigation& navigation, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);
};

// General: open at login, the sidebar, the keyboard shortcuts.
class PlazaGeneralPane : public QWidget {
    Q_OBJECT
public:
    PlazaGeneralPane(PlazaSettingsNavigation& navigation, PlazaAutostart* autostart, QWidget* parent = nullptr);
    bool openAtLogin() const { return m_openAtLogin; }
    QString loginError() const { return m_loginError; }
    PlazaSwitch* loginSwitch() const { return m_login; }
    PlazaSwitch* sidebarSwitch() const { return m_sidebar; }
    void setOpenAtLogin(bool on);

private:
    PlazaAutostart* m_autostart;
    bool m_openAtLogin = false;
    QString m_loginError;
    PlazaSettingsSection* m_startup;
    PlazaSwitch* m_login;
    PlazaSwitch* m_sidebar;
};

// My account: who is signed in, the account page, sign-out.
class PlazaAccountPane : public QWidget {
    Q_OBJECT
public:
    PlazaAccountPane(PlazaSettingsNavigation& navigation, std::function<void()> signOut, QWidget* parent = nullptr);
    void setSession(const std::optional<PlazaSession>& session);
    void setSigningOut(bool signingOut);
    // "Owner", "Administrator" or "Team member".
    static QString roleLabel(const std::optional<PlazaSession>& session);
    PlazaButton* signOutButton() const { return m_signOut; }
    QString shownName() const;
    QString shownRole() const;

private:
    PlazaInitials* m_initials;
    PlazaLabel* m_name;
    PlazaLabel* m_email;
    PlazaLabel* m_role;
    PlazaButton* m_signOut;
};

// The window's content.
class NativeSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit NativeSettingsView(PlazaSettingsContext context, QWidget* parent = nullptr);

    PlazaSettingsPane pane() const { return m_pane; }
    void selectPane(PlazaSettingsPane pane);
    QWidget* currentPane() const { return m_current; }
    bool signingOut() const { return m_signingOut; }
    QString signOutError() const { return m_signOutError; }
    PlazaButton* sidebarSignOut() const { return m_signOutButton; }
    // The one sign-out routine of the window (sidebar button and account pane).
    QCoro::Task<> runSignOut();

signals:
    void paneChanged(PlazaSettingsPane pane);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPane();
    void refreshSignOut();
    PlazaSettingsContext m_context;
    PlazaSettingsPane m_pane = PlazaSettingsPane::appearance;
    bool m_signingOut = false;
    QString m_signOutError;
    QList<QAbstractButton*> m_rows;
    PlazaButton* m_signOutButton;
    PlazaLabel* m_signOutErrorLabel;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_current;
};

// The one Settings window of the client.
class PlazaSettingsWindow {
public:
    // Brings the open window to the front, or creates it (780 × 540, at least 700 × 460,
    // centred, Appearance pane). A second call keeps the first call's context.
    static void show(PlazaSettingsContext context);
    // Closes the window if one is open and forgets it.
    static void close();
    // The open window, if any.
    static QWidget* window();
    static NativeSettingsView* view();
};
