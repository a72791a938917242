// What a feature screen is given when the router builds it: the feature views, the route of
// the current destination, the environment every hosted screen reads (section, section
// selection, create-menu request, hand-off to the assistant), the router's small actions,
// and the services (API client, navigation state, signed-out handler, sign-in, huddle engine,
// desktop seams).
#pragma once

#include "screenkit/navigation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class NativeAuth;
class PlazaAPI;
class PlazaHuddleEngine;
class PlazaUrlOpener;
class PlazaFileDialogs;
class PlazaClipboard;
class PlazaMediaPlayback;
class PlazaClock;
class QWidget;

// The feature views the router can build.
enum class PlazaScreenView {
    chat,           // team chat
    agent,          // the Quill agent page
    mail,           // e-mail
    crmBoards,      // CRM pipeline boards
    productBoards,  // product boards (client maintenance)
    workPlan,       // work plan
    calls,          // calls, texts and voicemail
    marketScan,     // market scans
    documents,      // documents home
    paymentsDesk,   // payments desk ("All payments")
    moneyHome,      // monthly money home
    brevane,        // embedded Brevane workspace
    ownerDesk,      // books and payroll desk
    booksHome,      // bookkeeping pages
    companyHome,    // SOPs, thought board, HR
    companyAdmin,   // company administration (My account, Team & access, Connections)
    supportBoard,   // support board (websites and portals)
    overview,       // work overview placeholder
    schedule,       // calendar
};
inline size_t qHash(PlazaScreenView v, size_t seed = 0) { return ::qHash(static_cast<int>(v), seed); }

// What the router builds for a destination.
struct PlazaRoute {
    PlazaScreenView view = PlazaScreenView::chat;
    // A new page is built whenever this changes (screen kind, side of a two-view screen,
    // chat generation, open count, document kind).
    QString identity;
    // The page title shown by the placeholder page and the header.
    QString title;
    // The section the view reads (the destination's resolved section), for the views
    // that take one.
    std::optional<QString> section;
    // Calls: the tab to start on. Support board: the tab to start on.
    QString startTab;
    // Books and payroll desk: the tab to start on ("Payroll"), none for its default.
    std::optional<QString> deskStartTab;
    // Documents: the document kind's page title, none for agreements.
    std::optional<QString> documentKind;
    bool operator==(const PlazaRoute&) const = default;
};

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
    // Chat may mark rooms read only while the client is the active application with a
    // visible key window.
    bool mayMarkRead() const;
    static bool mayMarkRead(bool applicationActive, const QWidget* keyWindow);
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

// Everything a builder may hand to the screen it builds. The pointers are never null inside
// the shipped client; a test harness may leave the ones its screen does not use unset.
struct PlazaScreenRequest {
    PlazaAPI& api;
    PlazaNavigation& navigation;
    // The reaction to a lost session; hand it unchanged to every load (PlazaLoad does).
    std::function<void()> signedOut;
    PlazaScreenEnvironment& environment;
    const PlazaRouterActions& actions;
    PlazaRoute route;
    PlazaUrlOpener* urlOpener = nullptr;  // none: the desktop's default handler
    // The browser sign-in and Google connection (mail, company, calendar screens).
    NativeAuth* auth = nullptr;
    // The call engine (chat, calls).
    PlazaHuddleEngine* huddle = nullptr;
    // Desktop seams, each with a fake for tests.
    PlazaFileDialogs* files = nullptr;
    PlazaClipboard* clipboard = nullptr;
    PlazaMediaPlayback* media = nullptr;
    PlazaClock* clock = nullptr;
};

using PlazaScreenBuilder = std::function<QWidget*(const PlazaScreenRequest&)>;

// The long-lived services the composition root hands to every screen; the router adds the
// navigation state, the environment, its actions and the route to make a request.
struct PlazaScreenServices {
    PlazaAPI* api = nullptr;
    std::function<void()> signedOut;
    PlazaUrlOpener* urlOpener = nullptr;
    NativeAuth* auth = nullptr;
    PlazaHuddleEngine* huddle = nullptr;
    PlazaFileDialogs* files = nullptr;
    PlazaClipboard* clipboard = nullptr;
    PlazaMediaPlayback* media = nullptr;
    PlazaClock* clock = nullptr;

    PlazaScreenRequest request(PlazaNavigation& navigation, PlazaScreenEnvironment& environment,
                               const PlazaRouterActions& actions, PlazaRoute route) const {
        return PlazaScreenRequest{*api,  navigation, signedOut, environment, actions, std::move(route), urlOpener,
                                  auth,  huddle,     files,     clipboard,   media,   clock};
    }
};
