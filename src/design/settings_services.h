// What the Settings window needs from the rest of the client, as small interfaces so the
// design library keeps pointing one way (it never includes the shell) and tests can fake
// every part:
//   - PlazaSettingsNavigation: the shell's navigation state (background, panel flags,
//     opening a workspace screen); PlazaSettingsNavigationFor<Navigation> adapts the
//     shell's own navigation class to it.
//   - PlazaSessionSource: the signed-in session and its changes (PlazaApiSessionSource
//     reads PlazaAPI).
//   - PlazaAppearanceSaver: the three appearance saves on the account.
//   - PlazaAlertPermission: whether desktop alerts reach the user.
#pragma once

#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "records/appearance_values.h"
#include "records/session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class PlazaSettingsNavigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The account's current background.
    virtual PlazaBackground background() const = 0;
    virtual void setBackground(PlazaBackground background) = 0;
    // The Quill side panel beside the user's work.
    virtual bool quillPanelOpen() const = 0;
    virtual void setQuillPanelOpen(bool open) = 0;
    // The workspace sidebar (hidden while collapsed).
    virtual bool sidebarCollapsed() const = 0;
    virtual void setSidebarCollapsed(bool collapsed) = 0;
    // Opens a workspace screen (its raw name: "documents", "agent", "company") with an
    // optional section, and brings the main window to the front. The Settings window stays.
    virtual void openInWorkspace(const QString& screen, const std::optional<QString>& section) = 0;

signals:
    void backgroundChanged();
    void quillPanelOpenChanged();
    void sidebarCollapsedChanged();
};

// Adapts a navigation class with background()/setBackground(), quillPanelOpen()/
// setQuillPanelOpen(), sidebarCollapsed()/setSidebarCollapsed() and the three change
// signals. `open` performs openInWorkspace (building the destination and raising the main
// window).
template <class Navigation>
class PlazaSettingsNavigationFor final : public PlazaSettingsNavigation {
public:
    using OpenFunction = std::function<void(const QString& screen, const std::optional<QString>& section)>;
    PlazaSettingsNavigationFor(Navigation& navigation, OpenFunction open, QObject* parent = nullptr)
        : PlazaSettingsNavigation(parent), m_navigation(&navigation), m_open(std::move(open)) {
        QObject::connect(&navigation, &Navigation::backgroundChanged, this, &PlazaSettingsNavigation::backgroundChanged);
        QObject::connect(&navigation, &Navigation::quillPanelOpenChanged, this,
                         &PlazaSettingsNavigation::quillPanelOpenChanged);
        QObject::connect(&navigation, &Navigation::sidebarCollapsedChanged, this,
                         &PlazaSettingsNavigation::sidebarCollapsedChanged);
    }
    PlazaBackground background() const override { return m_navigation ? m_navigation->background() : PlazaBackground::automatic; }
    void setBackground(PlazaBackground b) override {
        if (m_navigation) m_navigation->setBackground(b);
    }
    bool quillPanelOpen() const override { return m_navigation && m_navigation->quillPanelOpen(); }
    void setQuillPanelOpen(bool open) override {
        if (m_navigation) m_navigation->setQuillPanelOpen(open);
    }
    bool sidebarCollapsed() const override { return m_navigation && m_navigation->sidebarCollapsed(); }
    void setSidebarCollapsed(bool collapsed) override {
        if (m_navigation) m_navigation->setSidebarCollapsed(collapsed);
    }
    void openInWorkspace(const QString& screen, const std::optional<QString>& section) override {
        if (m_open) m_open(screen, section);
    }

private:
    QPointer<Navigation> m_navigation;
    OpenFunction m_open;
};

class PlazaSessionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<PlazaSession> session() const = 0;
signals:
    void sessionChanged();
};

// The session PlazaAPI publishes. (Header-only: only the application links it.)
class PlazaApiSessionSource final : public PlazaSessionSource {
public:
    explicit PlazaApiSessionSource(PlazaAPI& api, QObject* parent = nullptr) : PlazaSessionSource(parent), m_api(&api) {
        QObject::connect(&api, &PlazaAPI::sessionChanged, this, &PlazaSessionSource::sessionChanged);
    }
    std::optional<PlazaSession> session() const override { return m_api ? m_api->session() : std::nullopt; }

private:
    QPointer<PlazaAPI> m_api;
};

// The appearance saves on the account (POST /api/appearance). Each returns what the
// account holds afterwards and fails like every operation (PlazaAPIError or a transport
// error). saveTextSize also stores the saved size in "plaza.textSize" on success.
//
// A save whose answer was lost may have been made: it is held in `holds` (the API client's,
// so closing and opening Settings keeps it; without one the pane holds it itself) until a read
// of the account (`readSession`, GET /api/session) shows whether the account holds the choice.
struct PlazaAppearanceSaver {
    std::function<QCoro::Task<PlazaBackground>(PlazaBackground)> saveBackground;
    std::function<QCoro::Task<std::optional<PlazaAccentColor>>(PlazaAccentColor)> saveAccent;
    std::function<QCoro::Task<PlazaTextSize>(PlazaTextSize)> saveTextSize;
    QPointer<PlazaWriteHolds> holds;
    std::function<QCoro::Task<PlazaSession>()> readSession;
};

// Whether desktop alerts reach the user (the notification server's answer).
enum class PlazaAlertStatus { notDetermined, denied, authorized, provisional, ephemeral };

struct PlazaAlertPermission {
    // The current status. Default: authorised when the desktop's notification service
    // answers on the session bus, denied otherwise.
    std::function<PlazaAlertStatus()> status;
    // Asks the user (where the desktop has such a prompt).
    std::function<void()> request;

    static PlazaAlertPermission desktop();
};

// The sign-out of the root view: none on success, else the text to show.
using PlazaSignOut = std::function<QCoro::Task<std::optional<QString>>()>;

namespace plaza::settings {

// How an operation of a pane ended when it threw: the session was lost, it was given up, the
// service said why it did not do it (failed), or the answer was lost and it may have been done
// (unclear: plazaMayHaveHappened).
struct Failure {
    enum class Kind { signedOut, cancelled, failed, unclear };
    Kind kind;
    QString text;  // the failure's description (failed and unclear)
};
Failure classify(const std::exception_ptr& error);

// The account's appearance as a read of the session shows it (the list of PlazaWriteHolds),
// and one saved choice on it: `field` is the session's key ("background", "accent",
// "text_size"), `value` the raw value sent. A choice is its own write, so a newer choice is
// never refused because an older one is held.
QString appearanceList();
PlazaWrite appearanceWrite(const QString& account, const QString& field, const QString& value);

}  // namespace plaza::settings
