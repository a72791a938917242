// The screen router: builds the feature screen of the current destination into the main
// area of the workspace, publishes the screen environment (section, section selection,
// chat-creation request, hand-off to the assistant) and gives screens the small actions
// through which they move the user or take a text another part of the client left them.
#pragma once

#include "app/navigation.h"
#include "app/screen_builders.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaAPI;
class PlazaUrlOpener;

// Which of the router's three builders handles a screen.
enum class PlazaBuilderGroup { home, crm, tool };

namespace PlazaRouting {
PlazaBuilderGroup group(PlazaScreen screen);
// The feature view, its identity and its arguments for a destination. A page is rebuilt
// exactly when the route's `identity` changes.
PlazaRoute route(const PlazaDestination& destination, qint64 openCount, qint64 chatGeneration);
// The Calls page's tab: "Calls", "Texts" or "Voicemail" by exact match, else "Calls".
QString callsTab(const PlazaDestination& destination);
// The document kind's page title ("Worksheets", "Invoices", "Work orders", "Cancellations")
// of a page, or none.
std::optional<QString> documentKindPage(const std::optional<QString>& page);
// Chat may mark rooms read only while the client is the active application with a visible
// key window.
bool mayMarkRead(bool applicationActive, const QWidget* keyWindow);
}  // namespace PlazaRouting

// The environment of every screen the router hosts. Outside a router (no navigation) both
// actions do nothing.
class PlazaScreenEnvironment : public QObject {
    Q_OBJECT
public:
    explicit PlazaScreenEnvironment(PlazaNavigation* navigation = nullptr, QObject* parent = nullptr);

    // The destination's resolved section.
    const std::optional<QString>& section() const { return m_section; }
    // The latest request of the header's create menu.
    const std::optional<PlazaChatCreateRequest>& chatCreate() const { return m_chatCreate; }
    // Changes the page of the current screen (the screen stays).
    void selectSection(const QString& section) const;
    // Hands a prompt to the assistant side panel and opens it.
    void askQuill(const QString& prompt) const;

    void setSection(const std::optional<QString>& section);
    void setChatCreate(const std::optional<PlazaChatCreateRequest>& request);

signals:
    void sectionChanged();
    void chatCreateChanged();

private:
    QPointer<PlazaNavigation> m_navigation;
    std::optional<QString> m_section;
    std::optional<PlazaChatCreateRequest> m_chatCreate;
};

// The router's actions, each bound to the navigation state.
class PlazaRouterActions {
public:
    explicit PlazaRouterActions(PlazaNavigation& navigation) : m_navigation(navigation) {}

    void openChat() const { open(PlazaScreen::chat); }
    void openAgent() const { open(PlazaScreen::agent); }
    void openSupportWork() const { open(PlazaScreen::support, QStringLiteral("Work")); }
    void openMaintenance() const { open(PlazaScreen::support, QStringLiteral("Maintenance")); }
    void openWorkPlan() const { open(PlazaScreen::workPlan); }
    void openMarketScan() const { open(PlazaScreen::marketScan); }
    void openConnections() const { open(PlazaScreen::company, QStringLiteral("Connections")); }

    // Opens a record from a board: the record with the board's rows, in order, as its
    // siblings. Any row type with `id` and `name` fields will do.
    template <class Row> void openBoardRow(const Row& row, const QList<Row>& rows) const {
        QList<PlazaOpenRecord> siblings;
        siblings.reserve(rows.size());
        for (const Row& r : rows) siblings.push_back(PlazaOpenRecord{r.id, r.name, {}});
        m_navigation.setOpenRecord(PlazaOpenRecord{row.id, row.name, siblings});
    }
    // Opens a record on its own.
    void openRecord(const QString& id, const QString& name) const {
        m_navigation.setOpenRecord(PlazaOpenRecord{id, name, {}});
    }
    bool mayMarkRead() const;
    // Each returns the pending text once and empties it.
    QString takeDraft() const;
    QString takeSearch() const;

    PlazaNavigation& navigation() const { return m_navigation; }

private:
    void open(PlazaScreen screen, std::optional<QString> section = std::nullopt) const {
        m_navigation.open(PlazaDestination(screen, std::move(section)));
    }
    PlazaNavigation& m_navigation;
};

// The host of the main area's page: follows the navigation state and rebuilds the page
// when its route's identity changes. Section changes within one page reach it through the
// environment instead.
class PlazaScreenHost : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a route.
    using PageFactory = std::function<QWidget*(const PlazaRoute& route)>;

    PlazaScreenHost(PlazaNavigation& navigation, PageFactory factory, QWidget* parent = nullptr);

    // The root view shows only destinations its access allows; with a gate the host builds
    // nothing for a refused destination.
    void setGate(std::function<bool(const PlazaDestination&)> gate);

    const PlazaRoute& currentRoute() const { return m_route; }
    QWidget* currentPage() const { return m_page; }
    PlazaScreenEnvironment& environment() { return m_environment; }
    const PlazaRouterActions& actions() const { return m_actions; }

    // Brings the page in line with the navigation state (called on every change).
    void refresh();

protected:
    void setFactory(PageFactory factory) { m_factory = std::move(factory); }
    PlazaNavigation& m_navigation;

private:
    PageFactory m_factory;
    PlazaScreenEnvironment m_environment;
    PlazaRouterActions m_actions;
    std::function<bool(const PlazaDestination&)> m_gate;
    PlazaRoute m_route;
    bool m_hasPage = false;
    QPointer<QWidget> m_page;
};

// The main area's screen: the host with the client's builder table, each screen given the
// API client, the navigation state and the signed-out callback.
class NativePlazaScreen : public PlazaScreenHost {
    Q_OBJECT
public:
    NativePlazaScreen(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                      QWidget* parent = nullptr);

    // The table of builders; replace one screen's entry with set() (it is used for the
    // next page built).
    PlazaScreenBuilders& builders() { return m_builders; }
    // Where the overview placeholder opens the service (default: the desktop's handler).
    void setUrlOpener(PlazaUrlOpener* opener) { m_urlOpener = opener; }

private:
    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaScreenBuilders m_builders;
    PlazaUrlOpener* m_urlOpener = nullptr;
};
