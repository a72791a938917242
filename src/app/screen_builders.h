// The table of screen builders the router uses: one entry per feature view. A screen library
// sets its own entry (PlazaScreenBuilders::standard() or set()); a view without one builds a
// placeholder page with the screen's title.
#pragma once

#include "app/screens.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaNavigation;
class PlazaScreenEnvironment;
class PlazaRouterActions;
class PlazaUrlOpener;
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

// One hosted website of the support board: display name, public host, editor host.
struct PlazaHostedWebsite {
    QString name;
    QString host;
    QString editorHost;
    bool operator==(const PlazaHostedWebsite&) const = default;
};

namespace PlazaHostedWebsites {
// The installation's hosted websites, in the configured order: the build setting
// PLAZA_HOSTED_WEBSITES, rows of "name|public host|editor host" separated by commas.
QList<PlazaHostedWebsite> configured();
QList<PlazaHostedWebsite> parse(const QStringList& rows);
}  // namespace PlazaHostedWebsites

// Everything a builder may hand to the screen it builds.
struct PlazaScreenRequest {
    PlazaAPI& api;
    PlazaNavigation& navigation;  // only the agent page takes it
    std::function<void()> signedOut;
    PlazaScreenEnvironment& environment;
    const PlazaRouterActions& actions;
    PlazaRoute route;
    PlazaUrlOpener* urlOpener = nullptr;  // none: the desktop's default handler
};

using PlazaScreenBuilder = std::function<QWidget*(const PlazaScreenRequest&)>;

class PlazaScreenBuilders {
public:
    // The client's table: the overview placeholder, and a placeholder page for every view
    // that no screen library builds.
    static PlazaScreenBuilders standard();

    void set(PlazaScreenView view, PlazaScreenBuilder builder) { m_builders.insert(view, std::move(builder)); }
    bool has(PlazaScreenView view) const { return m_builders.contains(view); }
    // Builds the view; a view without a builder gets a placeholder page.
    QWidget* build(const PlazaScreenRequest& request) const;

    // A placeholder page titled with the route's title.
    static QWidget* placeholder(const PlazaScreenRequest& request);

private:
    QHash<PlazaScreenView, PlazaScreenBuilder> m_builders;
};
