// The account control at the foot of the sidebar: the user's initials, name and role, and a
// popup with the identity, the state of desktop alerts, "My account", "Settings…" and
// "Sign out". PlazaAccountMenu is the state (testable without widgets), PlazaAccountMenuButton
// the button with its popup, PlazaMenuRow and PlazaMenuDivider the rows other lists reuse.
#pragma once

#include "design/settings_services.h"
#include "records/session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class PlazaInitials;
class PlazaLabel;

class PlazaAccountMenu : public QObject {
    Q_OBJECT
public:
    // Whether the desktop shows the client's notifications: the same status the Settings
    // window's Quill pane reads.
    using Alerts = PlazaAlertStatus;

    struct Services {
        // The workspace's one sign-out: none on success, else the failure's text.
        std::function<QCoro::Task<std::optional<QString>>()> signOut;
        // Reads the current notification permission.
        std::function<QCoro::Task<Alerts>()> readAlerts;
        // Asks the desktop for permission (the answer is read again afterwards).
        std::function<QCoro::Task<void>()> requestAlerts;
        // navigation.open(company, "My account")
        std::function<void()> openMyAccount;
        // navigation.appearanceOpen = true
        std::function<void()> openSettings;
    };

    explicit PlazaAccountMenu(Services services, QObject* parent = nullptr);

    // "Owner", "Administrator" (role exactly "admin") or "Team member" (also without a session).
    static QString roleLabel(const std::optional<PlazaSession>& session);
    static QString alertsText(Alerts alerts);
    static QString alertsSymbol(Alerts alerts);
    // "Account: " followed by the name (nothing after it without a session).
    static QString accessibleName(const std::optional<PlazaSession>& session);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    Alerts alerts() const { return m_alerts; }
    QString signOutTitle() const { return m_busy ? QStringLiteral("Signing out…") : QStringLiteral("Sign out"); }
    bool showsTurnOnAlerts() const { return m_alerts == Alerts::notDetermined; }

    void myAccount();
    void settings();
    // Starts runSignOut() unless one is running.
    void startSignOut();
    QCoro::Task<void> runSignOut();
    QCoro::Task<void> loadAlerts();
    // Asks for permission, then reads the state again. The menu stays open.
    void turnOnAlerts();

signals:
    void changed();

private:
    Services m_services;
    bool m_open = false;
    bool m_busy = false;
    QString m_error;
    Alerts m_alerts = Alerts::notDetermined;
};

// A row of a menu-like list: symbol, title, optional detail line; highlighted under the pointer.
class PlazaMenuRow : public QWidget {
    Q_OBJECT
public:
    PlazaMenuRow(const QString& title, const QString& symbol, const QString& detail, std::function<void()> action,
                 QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setDetail(const QString& detail);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    PlazaLabel* m_titleLabel = nullptr;
    QString m_title;
    QString m_symbol;
    QString m_detail;
    std::function<void()> m_action;
    bool m_hovering = false;
};

// The 1-point separator of a menu, running to the menu's edges.
class PlazaMenuDivider : public QWidget {
    Q_OBJECT
public:
    explicit PlazaMenuDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The button at the foot of the sidebar with its popup.
class PlazaAccountMenuButton : public QWidget {
    Q_OBJECT
public:
    PlazaAccountMenuButton(PlazaAccountMenu* model, QWidget* parent = nullptr);

    void setSession(const std::optional<PlazaSession>& session);
    void setCollapsed(bool collapsed);
    QWidget* popup() const { return m_popup; }
    PlazaAccountMenu* model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

private:
    void syncPopup();
    void buildPopup();
    void paintPopupBackground();

    QPointer<PlazaAccountMenu> m_model;
    std::optional<PlazaSession> m_session;
    bool m_collapsed = false;
    bool m_hovering = false;
    PlazaInitials* m_initials = nullptr;
    QPointer<QWidget> m_popup;  // a child: gone with this button, or earlier
};

// Reads the account menu's alert status from the permission source Settings uses.
std::function<QCoro::Task<PlazaAccountMenu::Alerts>()> plazaReadAlerts(PlazaAlertPermission permission);
