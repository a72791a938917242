// The screen router: dispatch, routes and identities, environment and hand-offs.
#include "app/router.h"
#include "screenkit/deployment.h"

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

using S = PlazaScreen;
using V = PlazaScreenView;

namespace {
// Leaves the section unset, which is a different destination from one with a section, even where
// both lead to the same page.
PlazaDestination d(S screen) { return PlazaDestination(screen); }
PlazaDestination d(S screen, const char* section) { return PlazaDestination(screen, QString::fromUtf8(section)); }

// A row type known only to this test, so openBoardRow() has to accept any row that offers an id
// and a name.
struct BoardRow {
    QString id;
    QString name;
};
}  // namespace

TEST(ShellRouter, DispatchGroups) {
    using G = PlazaBuilderGroup;
    const QHash<S, G> expected{
        {S::chat, G::home},       {S::agent, G::home},     {S::mail, G::home},       {S::sales, G::crm},
        {S::support, G::crm},     {S::workPlan, G::crm},   {S::calls, G::crm},       {S::marketScan, G::crm},
        {S::documents, G::tool},  {S::payments, G::tool},  {S::brevane, G::tool},    {S::owner, G::tool},
        {S::company, G::tool},    {S::websites, G::tool},  {S::portals, G::tool},    {S::overview, G::tool},
        {S::schedule, G::tool},   {S::people, G::tool},
    };
    // Checked first because looking up a missing key in a const QHash quietly returns a default
    // value. A newly added screen could then match by chance instead of being reported as
    // unlisted.
    ASSERT_EQ(expected.size(), PlazaScreens::all().size());
    for (S s : PlazaScreens::all()) EXPECT_EQ(PlazaRouting::group(s), expected[s]) << PlazaScreens::rawValue(s).toStdString();
}

// Each row gives a destination and the complete route expected for it. Section names match by
// exact case: "All payments" opens the desk, "all payments" falls back to the home view. Unknown
// sections also fall back, as "texts" does to the Calls tab and "Templates" to the Worksheets
// kind. Payroll reached from people and from owner shares the identity "owner:desk", but only the
// people route names a start tab for the desk.
TEST(ShellRouter, RoutesAndArguments) {
    struct Case {
        PlazaDestination destination;
        V view;
        const char* identity;
        const char* startTab;      // calls and support board
        const char* deskStartTab;  // books and payroll desk; nullptr none
        const char* kind;          // documents; nullptr none
    } cases[] = {
        {d(S::payments), V::moneyHome, "payments:home", "", nullptr, nullptr},
        {d(S::payments, "Overview"), V::moneyHome, "payments:home", "", nullptr, nullptr},
        {d(S::payments, "All payments"), V::paymentsDesk, "payments:desk", "", nullptr, nullptr},
        {d(S::payments, "all payments"), V::moneyHome, "payments:home", "", nullptr, nullptr},
        {d(S::owner), V::booksHome, "owner:home", "", nullptr, nullptr},
        {d(S::owner, "Reports"), V::booksHome, "owner:home", "", nullptr, nullptr},
        {d(S::owner, "Books"), V::ownerDesk, "owner:desk", "", nullptr, nullptr},
        {d(S::owner, "Books & payroll"), V::ownerDesk, "owner:desk", "", nullptr, nullptr},
        {d(S::owner, "Payroll"), V::ownerDesk, "owner:desk", "", nullptr, nullptr},
        {d(S::people), V::companyHome, "people:home", "", nullptr, nullptr},
        {d(S::people, "Payroll"), V::ownerDesk, "owner:desk", "", "Payroll", nullptr},
        {d(S::company, "Team & access"), V::companyAdmin, "company:admin", "Team & access", nullptr, nullptr},
        {d(S::company, "Connections"), V::companyAdmin, "company:admin", "Connections", nullptr, nullptr},
        {d(S::company), V::companyAdmin, "company:admin", "", nullptr, nullptr},
        {d(S::company, "Thought board"), V::companyHome, "company:home", "", nullptr, nullptr},
        {d(S::documents), V::documents, "documents:Worksheets", "", nullptr, "Worksheets"},
        {d(S::documents, "Templates"), V::documents, "documents:Worksheets", "", nullptr, "Worksheets"},
        {d(S::documents, "Worksheets"), V::documents, "documents:Worksheets", "", nullptr, "Worksheets"},
        {d(S::documents, "All documents"), V::documents, "documents:Agreements", "", nullptr, nullptr},
        {d(S::documents, "Invoices"), V::documents, "documents:Invoices", "", nullptr, "Invoices"},
        {d(S::calls), V::calls, "calls#7", "Calls", nullptr, nullptr},
        {d(S::calls, "Calls"), V::calls, "calls#7", "Calls", nullptr, nullptr},
        {d(S::calls, "Voicemail"), V::calls, "calls#7", "Voicemail", nullptr, nullptr},
        {d(S::calls, "texts"), V::calls, "calls#7", "Calls", nullptr, nullptr},
        {d(S::websites, "x"), V::supportBoard, "websites#7", "Websites", nullptr, nullptr},
        {d(S::portals), V::supportBoard, "portals#7", "Portals", nullptr, nullptr},
        {d(S::chat), V::chat, "chat#3", "", nullptr, nullptr},
        {d(S::agent, "Images"), V::agent, "agent", "", nullptr, nullptr},
        {d(S::mail, "Inbox"), V::mail, "mail", "", nullptr, nullptr},
        {d(S::sales, "Deal"), V::crmBoards, "sales", "", nullptr, nullptr},
        {d(S::support), V::productBoards, "support", "", nullptr, nullptr},
        {d(S::workPlan), V::workPlan, "workPlan", "", nullptr, nullptr},
        {d(S::marketScan), V::marketScan, "marketScan", "", nullptr, nullptr},
        {d(S::brevane), V::brevane, "brevane", "", nullptr, nullptr},
        {d(S::overview), V::overview, "overview", "", nullptr, nullptr},
        {d(S::schedule), V::schedule, "schedule", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Two different numbers show which one enters an identity. The open count 7 appears in
        // "calls#7", "websites#7" and "portals#7", the other number only in "chat#3". Identities
        // such as "sales" or "mail" carry neither, so opening those screens again does not change
        // them.
        const PlazaRoute r = PlazaRouting::route(c.destination, 7, 3);
        const std::string what = PlazaScreens::rawValue(c.destination.screen).toStdString() + "/" +
                                 c.destination.section.value_or("(none)").toStdString();
        EXPECT_EQ(r.view, c.view) << what;
        EXPECT_EQ(r.identity, c.identity) << what;
        EXPECT_EQ(r.startTab, c.startTab) << what;
        // A nullptr in the table means that the route has no value at all, so it is turned into
        // nullopt rather than into an empty string.
        EXPECT_EQ(r.deskStartTab, c.deskStartTab ? std::optional<QString>(c.deskStartTab) : std::nullopt) << what;
        // "All documents" is the row to watch: its identity says Agreements, yet its kind has no
        // value.
        EXPECT_EQ(r.documentKind, c.kind ? std::optional<QString>(c.kind) : std::nullopt) << what;
    }
    // The sections the reading views get.
    EXPECT_EQ(PlazaRouting::route(d(S::owner), 0, 0).section, QString("Dashboard"));
    EXPECT_EQ(PlazaRouting::route(d(S::people), 0, 0).section, QString("HR"));
    EXPECT_EQ(PlazaRouting::route(d(S::sales), 0, 0).section, QString("Lead Generation"));
    EXPECT_EQ(PlazaRouting::route(d(S::support), 0, 0).section, QString("Maintenance"));
    // The work plan has no default section, unlike the screens above.
    EXPECT_FALSE(PlazaRouting::route(d(S::workPlan), 0, 0).section);
    EXPECT_EQ(PlazaRouting::route(d(S::company), 0, 0).title, "My account");
}

TEST(ShellRouter, EnvironmentOutsideARouterDoesNothing) {
    // Built without a navigation: reading gives no value, and the two calls below must return
    // without touching anything.
    PlazaScreenEnvironment env;
    EXPECT_FALSE(env.section());
    EXPECT_FALSE(env.chatCreate());
    env.selectSection("Texts");
    env.askQuill("hello");
    SUCCEED();
}

TEST(ShellRouter, AskQuillOpensThePanelEvenWithAnEmptyPrompt) {
    // The panel's state is kept in the settings, so a value left by an earlier run could make the
    // check below pass by itself. It is removed again at the end for the same reason.
    QSettings().remove(PlazaNavigation::quillPanelKey);
    PlazaNavigation nav;
    // An old draft is in place so that the empty prompt is seen to replace it, not merely to leave
    // an empty draft empty.
    nav.setPendingAgentDraft("old");
    PlazaScreenEnvironment env(&nav);
    env.askQuill("");
    EXPECT_TRUE(nav.pendingAgentDraft().isEmpty());
    EXPECT_TRUE(nav.quillPanelOpen());
    EXPECT_TRUE(QSettings().value(PlazaNavigation::quillPanelKey).toBool());
    env.askQuill("Summarize this page");
    EXPECT_EQ(nav.pendingAgentDraft(), "Summarize this page");
    QSettings().remove(PlazaNavigation::quillPanelKey);
}

TEST(ShellRouter, SelectSectionKeepsTheScreenAndTheOpenCount) {
    PlazaNavigation nav;
    nav.open(d(S::calls));
    PlazaScreenEnvironment env(&nav);
    env.selectSection("Texts");
    EXPECT_EQ(nav.destination(), d(S::calls, "Texts"));
    // Still the 1 from open(): reporting a section changes the destination without counting as an
    // opening.
    EXPECT_EQ(nav.openCount(), 1);
    // So the Calls page keeps its identity; another open of the same destination does not.
    const QString before = PlazaRouting::route(nav.destination(), nav.openCount(), 0).identity;
    // With the count at 1 both destinations give the identity "calls#1", since the section is not
    // part of it.
    EXPECT_EQ(before, PlazaRouting::route(d(S::calls), 1, 0).identity);
    nav.open(d(S::calls, "Texts"));
    // The second open() raises the count to 2, so the identity becomes "calls#2" although the
    // destination is the same as before.
    EXPECT_NE(PlazaRouting::route(nav.destination(), nav.openCount(), 0).identity, before);
    EXPECT_EQ(PlazaRouting::route(nav.destination(), nav.openCount(), 0).startTab, "Texts");
}

TEST(ShellRouter, TakeDraftAndSearchOnce) {
    PlazaNavigation nav;
    PlazaRouterActions actions(nav);
    nav.setPendingChatDraft("Hello team");
    nav.searchConversations("invoice");
    EXPECT_EQ(actions.takeDraft(), "Hello team");
    // Taking hands the text over and clears it, so a page built later does not receive the same
    // draft again. The search below follows the same rule.
    EXPECT_EQ(actions.takeDraft(), "");
    EXPECT_EQ(actions.takeSearch(), "invoice");
    EXPECT_EQ(actions.takeSearch(), "");
}

TEST(ShellRouter, OpeningRecordsLeavesTheDestination) {
    PlazaNavigation nav;
    nav.open(d(S::sales, "Deal"));
    PlazaRouterActions actions(nav);
    const QList<BoardRow> rows{{"a", "Acme"}, {"b", "Birch"}, {"c", "Cobalt"}};
    // The whole list goes along as siblings, in its order and including the opened row itself.
    actions.openBoardRow(rows[1], rows);
    ASSERT_TRUE(nav.openRecord());
    const PlazaOpenRecord expected{"b", "Birch", {{"a", "Acme", {}}, {"b", "Birch", {}}, {"c", "Cobalt", {}}}};
    EXPECT_EQ(*nav.openRecord(), expected);
    EXPECT_EQ(nav.destination(), d(S::sales, "Deal"));
    EXPECT_EQ(nav.openCount(), 1);

    // Opened by id and name alone, the record replaces the previous one and has no siblings; those
    // of the board row are not carried over.
    actions.openRecord("z", "Zinc");
    EXPECT_EQ(*nav.openRecord(), (PlazaOpenRecord{"z", "Zinc", {}}));
    EXPECT_EQ(nav.openCount(), 1);
}

TEST(ShellRouter, NavigationActions) {
    PlazaNavigation nav;
    PlazaRouterActions a(nav);
    struct Case {
        std::function<void()> action;
        PlazaDestination destination;
    } cases[] = {
        {[&] { a.openChat(); }, d(S::chat)},
        {[&] { a.openAgent(); }, d(S::agent)},
        {[&] { a.openSupportWork(); }, d(S::support, "Work")},
        {[&] { a.openMaintenance(); }, d(S::support, "Maintenance")},
        {[&] { a.openWorkPlan(); }, d(S::workPlan)},
        {[&] { a.openMarketScan(); }, d(S::marketScan)},
        {[&] { a.openConnections(); }, d(S::company, "Connections")},
    };
    // Taken from the navigation instead of assumed to be 0; each action then has to raise it by
    // exactly one.
    qint64 count = nav.openCount();
    for (const auto& c : cases) {
        // Set anew for every case, because each action clears the open record and the last check
        // would otherwise have nothing to prove.
        nav.setOpenRecord(PlazaOpenRecord{"r", "R", {}});
        c.action();
        EXPECT_EQ(nav.destination(), c.destination);
        EXPECT_EQ(nav.openCount(), ++count);
        EXPECT_FALSE(nav.openRecord());
    }
}

TEST(ShellRouter, MayMarkRead) {
    QWidget shown;
    shown.show();
    // Never shown, so it exists but is not visible, which must be refused just like a missing
    // widget.
    QWidget hidden;
    EXPECT_TRUE(PlazaRouting::mayMarkRead(true, &shown));
    EXPECT_FALSE(PlazaRouting::mayMarkRead(false, &shown));
    EXPECT_FALSE(PlazaRouting::mayMarkRead(true, nullptr));
    EXPECT_FALSE(PlazaRouting::mayMarkRead(true, &hidden));
}

TEST(ShellRouter, HostedWebsitesFromConfiguration) {
    // Entries read as name, address and editing address, split at the bars. "broken" has no bars
    // and is dropped, and so is "|x|y" for its empty name. Birch leaves the last part empty and
    // gets its own address there, so two of the four entries remain.
    const auto sites = PlazaHostedWebsites::parse(
        {"Acme|acme.example|edit.acme.example", "broken", "Birch|birch.example|", "|x|y"});
    ASSERT_EQ(sites.size(), 2);
    EXPECT_EQ(sites[0], (PlazaHostedWebsite{"Acme", "acme.example", "edit.acme.example"}));
    EXPECT_EQ(sites[1], (PlazaHostedWebsite{"Birch", "birch.example", "birch.example"}));
}

// ---------------------------------------------------------------------------------------
// The host: which navigation changes build a new page and which keep it.

namespace {
// The order of the members matters. The host already builds its first page while it is
// constructed, which calls the function below, so the navigation, the counter and the route list
// must be initialized before it. They also outlive it, as members are destroyed in reverse order.
struct HostFixture {
    PlazaNavigation nav;
    int built = 0;
    QList<PlazaRoute> routes;
    PlazaScreenHost host{nav, [this](const PlazaRoute& route) {
                             ++built;
                             routes.push_back(route);
                             auto* w = new QWidget;
                             // Naming the page after its route lets a test see which route
                             // produced the current page.
                             w->setObjectName(route.identity);
                             return w;
                         }};
};
}  // namespace

TEST(ShellRouterHost, RebuildsOnlyWhenTheIdentityChanges) {
    HostFixture f;
    ASSERT_EQ(f.built, 1);  // (chat, none) at start
    // A QPointer turns null once its widget is deleted, so the later comparison never uses a stale
    // address that a new page might happen to occupy.
    QPointer<QWidget> chat = f.host.currentPage();

    f.nav.searchConversations("invoice");  // a new chat page takes the search
    EXPECT_EQ(f.built, 2);
    EXPECT_NE(f.host.currentPage(), chat.data());
    f.nav.setPendingChatDraft("draft");  // a draft alone does not rebuild
    EXPECT_EQ(f.built, 2);

    f.nav.open(d(S::calls));
    EXPECT_EQ(f.built, 3);
    EXPECT_EQ(f.routes.last().startTab, "Calls");
    f.host.environment().selectSection("Texts");  // the page reports its tab: kept
    EXPECT_EQ(f.built, 3);
    EXPECT_EQ(f.host.environment().section(), QString("Texts"));
    f.nav.open(d(S::calls, "Texts"));  // the same destination opened again: new page
    EXPECT_EQ(f.built, 4);
    EXPECT_EQ(f.routes.last().startTab, "Texts");

    f.nav.open(d(S::agent, "New chat"));
    // The agent's identity is plain "agent" without a count, so the next open() keeps this very
    // widget and only the section moves on.
    QPointer<QWidget> agent = f.host.currentPage();
    // Created after "New chat" was opened, so it counts just the one change to "Images".
    QSignalSpy section(&f.host.environment(), &PlazaScreenEnvironment::sectionChanged);
    f.nav.open(d(S::agent, "Images"));  // the agent page keeps its conversation
    EXPECT_EQ(f.host.currentPage(), agent.data());
    EXPECT_EQ(section.count(), 1);
    EXPECT_EQ(f.host.environment().section(), QString("Images"));

    // Counts from here on are relative to this value, which keeps the document checks independent
    // of the builds above.
    const int beforeDocs = f.built;
    f.nav.open(d(S::documents));
    f.nav.open(d(S::documents, "Templates"));  // same kind
    // One build for two openings: no section and "Templates" both lead to "documents:Worksheets".
    EXPECT_EQ(f.built, beforeDocs + 1);
    f.nav.open(d(S::documents, "Invoices"));  // another kind
    EXPECT_EQ(f.built, beforeDocs + 2);
    f.nav.open(d(S::documents, "All documents"));
    f.nav.open(d(S::documents, "Agreements"));
    // Worksheets, Invoices and Agreements make three builds for five openings, as "All documents"
    // and "Agreements" share one identity.
    EXPECT_EQ(f.built, beforeDocs + 3);

    f.nav.open(d(S::payments));
    f.nav.open(d(S::payments, "Overview"));
    EXPECT_EQ(f.routes.last().view, V::moneyHome);
    // Taken after both home openings, so the one build expected below can only come from the
    // change to "payments:desk".
    const int beforeDesk = f.built;
    f.nav.open(d(S::payments, "All payments"));
    EXPECT_EQ(f.built, beforeDesk + 1);
    EXPECT_EQ(f.routes.last().view, V::paymentsDesk);

    f.nav.open(d(S::websites));
    const int beforeBoard = f.built;
    f.nav.open(d(S::websites));
    // Nothing about the destination differs, but the support board's identity contains the open
    // count, so a second opening builds a new page.
    EXPECT_EQ(f.built, beforeBoard + 1);
}

TEST(ShellRouterHost, EnvironmentFollowsNavigationAndGate) {
    HostFixture f;
    // No request is pending at first; the environment later shows the one set on the navigation,
    // without a page change in between.
    EXPECT_FALSE(f.host.environment().chatCreate());
    const auto request = PlazaChatCreateRequest::make("channel");
    f.nav.setChatCreate(request);
    EXPECT_EQ(f.host.environment().chatCreate(), request);

    f.nav.open(d(S::company));
    // The environment reports the section the route settled on, not the one asked for: none was
    // given here, and "My account" is the default.
    EXPECT_EQ(f.host.environment().section(), QString("My account"));
    f.nav.open(d(S::workPlan));
    // The previous screen's section must not linger on a screen that has none.
    EXPECT_FALSE(f.host.environment().section());
    f.nav.open(d(S::documents, "All documents"));
    // The section is filled in as "Agreements" even though the route for "All documents" carries
    // no document kind.
    EXPECT_EQ(f.host.environment().section(), QString("Agreements"));

    // Refuses the owner screen alone, so the test can go from a refused destination to an allowed
    // one under the same gate.
    f.host.setGate([](const PlazaDestination& dest) { return dest.screen != S::owner; });
    f.nav.open(d(S::owner));
    // A refused destination leaves no page at all; the documents page from before does not stay up
    // in its place.
    EXPECT_EQ(f.host.currentPage(), nullptr);
    f.nav.open(d(S::mail));
    // An assertion that stops the test, because the next line reads through the pointer. It also
    // shows that a refusal does not block later navigation.
    ASSERT_NE(f.host.currentPage(), nullptr);
    EXPECT_EQ(f.host.currentPage()->objectName(), "mail");
}
