// Screens, destinations, access and the navigation tables: pure rules, checked with tables.
#include "shell_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace shelltest;
using S = PlazaScreen;

namespace {
// A null pointer becomes an absent value, while "" becomes a present but empty string. The tables
// below rely on that difference: a destination without a section and one with an empty section are
// separate inputs.
std::optional<QString> opt(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }
}  // namespace

TEST(ShellScreens, RawValuesRoundTripAndRejectOtherSpellings) {
    // The count pins the size of the list that the loop below walks. A screen added to or dropped
    // from all() fails here first, so whoever changes it is sent to these tables.
    ASSERT_EQ(PlazaScreens::all().size(), 18);
    // Raw values must be unique for this to hold: if two screens shared one, fromRawValue could
    // give back only one of them and the other would fail.
    for (PlazaScreen s : PlazaScreens::all()) EXPECT_EQ(PlazaScreens::fromRawValue(PlazaScreens::rawValue(s)), s);
    EXPECT_EQ(PlazaScreens::rawValue(S::workPlan), "workPlan");
    EXPECT_EQ(PlazaScreens::fromRawValue("brevane"), S::brevane);
    // Matching is exact: capitals, a leading space and the empty string are all refused. "home" is
    // refused as well, although places() uses that word as a key; navigation keys and screen raw
    // values are separate vocabularies.
    for (const char* bad : {"Chat", "CHAT", "", "workplan", " chat", "home"})
        EXPECT_FALSE(PlazaScreens::fromRawValue(bad)) << bad;

    const QList<PlazaBackground> order{PlazaBackground::automatic, PlazaBackground::sky, PlazaBackground::night,
                                       PlazaBackground::slate};
    // Lists compare element by element, so this fixes the order of the backgrounds as well as
    // their number.
    EXPECT_EQ(PlazaBackgrounds::all(), order);
    // The raw text is "auto" although the enumerator is automatic, so raw values can't be derived
    // from the enumerator names.
    EXPECT_EQ(PlazaBackgrounds::fromRawValue("auto"), PlazaBackground::automatic);
    EXPECT_EQ(PlazaBackgrounds::fromRawValue("slate"), PlazaBackground::slate);
    EXPECT_FALSE(PlazaBackgrounds::fromRawValue("Auto"));
    EXPECT_FALSE(PlazaBackgrounds::fromRawValue("dark"));
}

// Checks which section a destination really shows, given the one it carries. An absent or empty
// section falls back to the screen's default, and a few names are redirected.
TEST(ShellScreens, ResolvedSection) {
    // Redirects belong to one screen: "Templates" turns into "Worksheets" on documents but stays
    // "Templates" on sales. Screens without a default resolve to an absent value, not an empty
    // one, as the mail row with "" shows.
    struct Case {
        PlazaScreen screen;
        const char* section;  // nullptr: absent
        const char* resolved;
    } cases[] = {
        {S::documents, nullptr, "Worksheets"},   {S::documents, "", "Worksheets"},
        {S::documents, "Templates", "Worksheets"}, {S::documents, "All documents", "Agreements"},
        {S::documents, "Invoices", "Invoices"},  {S::sales, "Templates", "Templates"},
        {S::sales, "", "Lead Generation"},       {S::sales, nullptr, "Lead Generation"},
        {S::company, nullptr, "My account"},     {S::people, nullptr, "HR"},
        {S::agent, "Images", "Images"},          {S::agent, nullptr, "New chat"},
        {S::chat, nullptr, nullptr},             {S::workPlan, nullptr, nullptr},
        {S::calls, nullptr, "Calls"},            {S::mail, "", nullptr},
    };
    // Both sides are optionals, so a row that expects nullptr fails if the result is an empty
    // string.
    for (const auto& c : cases) {
        const PlazaDestination d(c.screen, opt(c.section));
        EXPECT_EQ(d.resolvedSection(), opt(c.resolved))
            << PlazaScreens::rawValue(c.screen).toStdString() << " / " << (c.section ? c.section : "(none)");
    }
    // Equal resolution, different destinations; absent and empty differ too.
    EXPECT_NE(dest(S::documents), dest(S::documents, "Worksheets"));
    // Equality looks at the section as stored, not as resolved. Both of these resolve to "Lead
    // Generation" and still differ, so code that wants to know whether two destinations show the
    // same page has to compare resolvedSection().
    EXPECT_NE(dest(S::sales), dest(S::sales, ""));
    // A hash table would work even if these two collided; the check pins that the hash takes the
    // absent or empty section into account. The next line is the part lookups depend on: equal
    // destinations must hash alike.
    EXPECT_NE(qHash(dest(S::sales)), qHash(dest(S::sales, "")));
    EXPECT_EQ(qHash(dest(S::sales, "Deal")), qHash(dest(S::sales, "Deal")));
}

// A signed-out account has a list of areas that is present and empty. An absent list means
// something else: AreaGate shows it lets ordinary areas through, so mixing up the two would open
// areas to someone who is signed out.
TEST(ShellAccess, FromSession) {
    const PlazaAccess out = signedOut();
    // This has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(out.apps.has_value());
    EXPECT_TRUE(out.apps->isEmpty());
    EXPECT_FALSE(out.owner);
    EXPECT_FALSE(out.role);
    EXPECT_TRUE(out.email.isEmpty());

    PlazaSession s;
    s.id = "u1";
    s.email = "Ana@Example.com";
    s.apps = {"Home", "CRM"};
    s.owner = true;  // books_owner missing
    s.role = "admin";
    // Only owner is set on the session, so booksOwner must come out false: a missing books_owner
    // counts as no, and it isn't inferred from owner.
    const PlazaAccess a = PlazaAccess::fromSession(s);
    EXPECT_EQ(a.apps, QList<QString>({"Home", "CRM"}));
    EXPECT_TRUE(a.owner);
    EXPECT_FALSE(a.booksOwner);
    EXPECT_EQ(a.role, QString("admin"));
    // The address is copied with its capitals. Ignoring case is left to the comparison in
    // reviewsBlockedWork.
    EXPECT_EQ(a.email, "Ana@Example.com");
    // The same session with the two flags swapped shows that each is read from its own field and
    // neither implies the other.
    s.owner = false;
    s.books_owner = true;
    EXPECT_FALSE(PlazaAccess::fromSession(s).owner);
    EXPECT_TRUE(PlazaAccess::fromSession(s).booksOwner);
}

// Checks has() in its layers. An absent or empty area is open to anyone; otherwise the area must
// be listed exactly as spelled, unless the account has no list at all; Books, Payments and Payroll
// need a flag besides.
TEST(ShellAccess, AreaGate) {
    // The two booleans passed to access() are owner and then booksOwner. Books asks for
    // booksOwner, Payments and Payroll for owner, and the wrong flag doesn't help: Books with
    // (true, false) is refused, and so is Payments with (false, true). An absent list doesn't lift
    // the flag checks.
    struct Case {
        const char* what;
        PlazaAccess access;
        std::optional<QString> area;
        bool allowed;
    } cases[] = {
        {"signed out, Home", signedOut(), opt("Home"), false},
        {"signed out, none", signedOut(), std::nullopt, true},
        {"signed out, empty", signedOut(), opt(""), true},
        {"Books listed without books owner", access(QStringList{"Books"}, true, false), opt("Books"), false},
        {"Books listed with books owner", access(QStringList{"Books"}, false, true), opt("Books"), true},
        {"Payments listed, not owner", access(QStringList{"Payments"}, false, true), opt("Payments"), false},
        {"Payroll listed, not owner", access(QStringList{"Payroll"}, false, true), opt("Payroll"), false},
        {"Payroll listed, owner", access(QStringList{"Payroll"}, true), opt("Payroll"), true},
        {"lower-case crm", access(QStringList{"CRM"}), opt("crm"), false},
        {"CRM", access(QStringList{"CRM"}), opt("CRM"), true},
        {"absent list, any", access(std::nullopt), opt("Market Scan"), true},
        {"absent list, Books without flag", access(std::nullopt, true, false), opt("Books"), false},
        {"absent list, Payments without owner", access(std::nullopt, false, true), opt("Payments"), false},
        {"absent list, Payments owner", access(std::nullopt, true, false), opt("Payments"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.access.has(c.area), c.allowed) << c.what;
}

// Three things must hold together: the role is exactly "admin", the address equals the reviewer's
// without regard to capitals, and a reviewer is configured. The role is compared with regard to
// capitals, so "Admin" is refused.
TEST(ShellAccess, ReviewsBlockedWork) {
    const QString reviewer = "reviewer@example.com";
    struct Case {
        const char* what;
        PlazaAccess access;
        QString reviewer;
        bool reviews;
    } cases[] = {
        {"admin with the address", access({}, false, false, "admin", "reviewer@example.com"), reviewer, true},
        {"address with capitals", access({}, false, false, "admin", "Reviewer@Example.COM"), reviewer, true},
        {"role Admin", access({}, false, false, "Admin", "reviewer@example.com"), reviewer, false},
        {"no role", access({}, false, false, std::nullopt, "reviewer@example.com"), reviewer, false},
        {"other address", access({}, false, false, "admin", "boss@example.com"), reviewer, false},
        {"signed out", signedOut(), reviewer, false},
        // No address configured must not let an admin without an e-mail address through.
        {"unset reviewer", access({}, false, false, "admin", ""), QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.access.reviewsBlockedWork(c.reviewer), c.reviews) << c.what;
}

// Checks which destinations an account may open. Some are decided by area, some by owner flags,
// some by both, and a few are open to everyone; the section can change the answer within one
// screen.
TEST(ShellTables, CanOpen) {
    const PlazaAccess docsOnly = access(QStringList{"Docs"});
    const PlazaAccess docsOwner = access(QStringList{"Docs", "Books"}, true, true);
    // Both owner flags but no area at all. This account separates the pages that the flags alone
    // open, such as "Team & access" and the owner screen, from those that also need an area, such
    // as documents and payroll.
    const PlazaAccess ownerNoAreas = access(QStringList{}, true, true);
    const PlazaAccess sops = access(QStringList{"SOPs"});
    const PlazaAccess ownerPayroll = access(QStringList{"Payroll"}, true, true);
    // The section is resolved before the check: documents "Templates" counts as Worksheets and
    // needs only Docs, while "Invoices" on the same screen is refused to an account with only
    // Docs. A company page the rules don't know, such as "Anything", is open even when signed out.
    struct Case {
        const char* what;
        PlazaDestination destination;
        PlazaAccess access;
        bool allowed;
    } cases[] = {
        {"docs invoices, not owner", dest(S::documents, "Invoices"), docsOnly, false},
        {"docs invoices, owner with Books", dest(S::documents, "Invoices"), docsOwner, true},
        {"docs templates is worksheets", dest(S::documents, "Templates"), docsOnly, true},
        {"docs without Docs", dest(S::documents), ownerNoAreas, false},
        {"team & access owner", dest(S::company, "Team & access"), ownerNoAreas, true},
        {"team & access non-owner", dest(S::company, "Team & access"), access(kAllAreas), false},
        {"thought board with SOPs", dest(S::company, "Thought board"), sops, true},
        {"thought board without", dest(S::company, "Thought board"), docsOnly, false},
        {"connections without area", dest(S::company, "Connections"), docsOnly, false},
        {"company other page", dest(S::company, "Anything"), signedOut(), true},
        {"bare company", dest(S::company), signedOut(), true},
        {"owner screen, empty list", dest(S::owner, "Reports"), ownerNoAreas, true},
        {"owner screen, not books owner", dest(S::owner), access(kAllAreas, true, false), false},
        {"people payroll needs area", dest(S::people, "Payroll"), ownerNoAreas, false},
        {"people payroll with area", dest(S::people, "Payroll"), ownerPayroll, true},
        {"people HR", dest(S::people, "HR"), ownerNoAreas, true},
        {"calls always", dest(S::calls), signedOut(), true},
        {"mail always", dest(S::mail), signedOut(), true},
        {"schedule always", dest(S::schedule), signedOut(), true},
        {"chat needs Home", dest(S::chat), access(QStringList{"CRM"}), false},
        {"agent with Home", dest(S::agent), access(QStringList{"Home"}), true},
        {"payments non-owner", dest(S::payments), access(kAllAreas, false, true), false},
        {"market scan", dest(S::marketScan), access(QStringList{"Market Scan"}), true},
        {"overview", dest(S::overview), access(QStringList{"Home"}), false},
        {"websites", dest(S::websites), access(QStringList{"Website"}), true},
        {"portals", dest(S::portals), access(QStringList{"Website"}), false},
        {"work plan", dest(S::workPlan), access(QStringList{"Sales"}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaShell::canOpen(c.destination, c.access), c.allowed) << c.what;
}

// User areas → sidebar items with their pages.
TEST(ShellTables, SidebarByAccount) {
    // Each outline string is an item's label with its pages in brackets; an item without pages,
    // such as "Brevane", stands alone. Items and pages are compared in order, so moving an entry
    // fails as surely as removing it.
    struct Case {
        const char* what;
        PlazaAccess access;
        QStringList outline;
    } cases[] = {
        {"owner with every area",
         fullOwner(),
         {"Work with Quill(New chat, Images, Prospect, Clients, Operations, Marketing)",
          "Company(Messages, Calls, Email, Calendar)",
          "CRM(Lead Generation, Follow-up, Appointment, Deal)", "Work plan(Full work plan)",
          "Product Management(Maintenance, All clients)",
          "Documents(Worksheets, Invoices, Work orders, Cancellations, Agreements, SOPs)", "Brevane",
          "Bookkeeping(Dashboard, Transactions, Invoices, Expenses, Chart of Accounts, Reports, Payments, All "
          "payments, Payroll, HR)"}},
        {"signed out", signedOut(), {"Company(Calls, Email, Calendar)"}},
        {"Home only",
         access(QStringList{"Home"}),
         {"Work with Quill(New chat)", "Company(Messages, Calls, Email, Calendar)"}},
        {"CRM without Home",
         access(QStringList{"CRM"}),
         {"Company(Calls, Email, Calendar)", "CRM(Lead Generation, Follow-up, Appointment, Deal)",
          "Product Management(Maintenance, All clients)"}},
        {"Docs without owner or SOPs",
         access(QStringList{"Home", "Docs"}),
         {"Work with Quill(New chat)", "Company(Messages, Calls, Email, Calendar)",
          "Documents(Worksheets, Work orders, Cancellations, Agreements)"}},
        // The company item lists its conversations only, whatever other areas the account has.
        {"SOPs without Docs",
         access(QStringList{"Home", "SOPs"}),
         {"Work with Quill(New chat)", "Company(Messages, Calls, Email, Calendar)"}},
        {"books owner who is not the owner",
         access(kAllAreas, false, true),
         {"Work with Quill(New chat, Images, Prospect, Clients, Marketing)",
          "Company(Messages, Calls, Email, Calendar)",
          "CRM(Lead Generation, Follow-up, Appointment, Deal)", "Work plan(Full work plan)",
          "Product Management(Maintenance, All clients)",
          "Documents(Worksheets, Work orders, Cancellations, Agreements, SOPs)", "Brevane"}},
    };
    // The last row shows what the owner flag adds on top of the areas: without it Operations, the
    // Invoices page of Documents and the whole Bookkeeping item are gone.
    for (const auto& c : cases) EXPECT_EQ(sidebarOutline(c.access), c.outline) << c.what;

    // The company item goes where its first communication goes and counts on all of theirs.
    const auto signedOutItems = sidebarItems(signedOut());
    // The checks below index the list, so the size has to be asserted first.
    ASSERT_EQ(signedOutItems.size(), 1);
    EXPECT_EQ(signedOutItems[0].key, "admin");
    EXPECT_EQ(signedOutItems[0].destination, dest(S::calls));
    // An item's screens follow what the account may see. Messages needs Home, so chat is missing
    // from the set here and present for the full owner on the next line.
    EXPECT_EQ(signedOutItems[0].screens, (QSet<PlazaScreen>{S::calls, S::mail, S::schedule}));
    EXPECT_EQ(sidebarItems(fullOwner())[1].screens, (QSet<PlazaScreen>{S::chat, S::calls, S::mail, S::schedule}));
    EXPECT_EQ(sidebarItems(fullOwner())[1].childGroups.size(), 1);
    // The item covers websites and portals although its outline lists only "Maintenance" and "All
    // clients". That is how those two screens light up this item without having a page of their
    // own in it.
    EXPECT_EQ(sidebarItems(fullOwner())[4].screens, (QSet<PlazaScreen>{S::support, S::websites, S::portals}));
    // Documents claims the company screen too, because its SOPs page opens there. The admin item's
    // screens leave company out, yet active() still gives it the other company pages; see
    // ActiveItemAndChild.
    EXPECT_EQ(sidebarItems(fullOwner())[5].screens, (QSet<PlazaScreen>{S::documents, S::company}));
    const auto ownerItems = sidebarItems(fullOwner());
    EXPECT_EQ(ownerItems[1].destination, dest(S::chat));
    // The Messages page has the key "admin:home", not one built from its label or from the chat
    // screen. Keys are stable names of their own, so don't compute them from what is shown.
    EXPECT_EQ(ownerItems[1].children()[0].key, "admin:home");
    EXPECT_EQ(ownerItems[0].children()[1].destination, dest(S::agent, "Images"));
    EXPECT_EQ(ownerItems[0].children()[1].key, "quill:images");
    // The sidebar is a single group without a heading; the items indexed above all sit in it.
    EXPECT_EQ(PlazaShell::navGroups(fullOwner()).size(), 1);
    EXPECT_TRUE(PlazaShell::navGroups(fullOwner())[0].label.isEmpty());
}

TEST(ShellTables, ChildrenDestinations) {
    // The pages of one item may open different screens: this one leads to owner, payments and
    // people.
    const auto finance = PlazaShell::children("finance", S::owner, fullOwner());
    ASSERT_EQ(finance.size(), 1);
    // Keyed by label, so it relies on labels being distinct within the group; a repeated label
    // would replace the earlier entry.
    QHash<QString, PlazaDestination> byLabel;
    for (const auto& c : finance[0].items) byLabel.insert(c.label, c.destination);
    // The label isn't always the section: "Payments" opens the section "Overview", while "All
    // payments" opens the section of the same name on the same screen.
    EXPECT_EQ(byLabel["Payments"], dest(S::payments, "Overview"));
    EXPECT_EQ(byLabel["All payments"], dest(S::payments, "All payments"));
    EXPECT_EQ(byLabel["Payroll"], dest(S::people, "Payroll"));
    EXPECT_EQ(byLabel["HR"], dest(S::people, "HR"));
    EXPECT_EQ(byLabel["Dashboard"], dest(S::owner, "Dashboard"));
    // The third page, after Dashboard and Transactions. Its key starts with the item's id, which
    // keeps it apart from "docs:Invoices", a page with the same label.
    EXPECT_EQ(finance[0].items[2].key, "finance:Invoices");

    // Every area and booksOwner, but not owner: both pages that lead to the payments screen must
    // be left out.
    const auto nonOwner = PlazaShell::children("finance", S::owner, access(kAllAreas, false, true));
    for (const auto& c : nonOwner[0].items) EXPECT_NE(c.destination.screen, S::payments) << c.label.toStdString();

    const auto docs = PlazaShell::children("docs", S::documents, fullOwner());
    // The key keeps the prefix of the item that lists the page, although the page itself opens on
    // the company screen.
    EXPECT_EQ(docs[0].items.last().destination, dest(S::company, "SOPs"));
    EXPECT_EQ(docs[0].items.last().key, "docs:SOPs");
    EXPECT_FALSE(labels(PlazaShell::children("docs", S::documents, access(QStringList{"Docs"}))[0].items).contains("SOPs"));

    // An item without pages and an unknown id both give no groups at all. That differs from an
    // item whose pages were all refused, checked at the end of this test.
    EXPECT_TRUE(PlazaShell::children("brevane", S::brevane, fullOwner()).isEmpty());
    EXPECT_TRUE(PlazaShell::children("nope", S::chat, std::nullopt).isEmpty());
    // Passing no access is not the same as passing a signed-out one: with none given, the pages
    // are listed in full.
    EXPECT_EQ(labels(PlazaShell::children("support", S::support, std::nullopt)[0].items),
              QStringList({"Maintenance", "All clients"}));
    // All refused: one empty group, not no group.
    const auto refused = PlazaShell::children("payments", S::payments, signedOut());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].items.isEmpty());
}

TEST(ShellTables, WorkBoardAdminAreasAndHome) {
    // Generic, because the work board and the admin areas return lists that have only the key
    // member in common as far as this test needs.
    auto keys = [](const auto& list) {
        QStringList out;
        for (const auto& e : list) out << e.key;
        return out;
    };
    EXPECT_TRUE(PlazaShell::workBoard(signedOut()).isEmpty());
    EXPECT_EQ(keys(PlazaShell::workBoard(access(QStringList{"Home"}))), QStringList({"chat"}));
    // Entries are filtered one by one: CRM alone brings the two client entries, and chat appears
    // only with Home.
    EXPECT_EQ(keys(PlazaShell::workBoard(access(QStringList{"CRM"}))), QStringList({"prospect", "clients"}));
    EXPECT_EQ(keys(PlazaShell::workBoard(fullOwner())),
              QStringList({"chat", "images", "prospect", "clients", "operations", "marketing"}));

    EXPECT_EQ(keys(PlazaShell::adminAreas(fullOwner())),
              QStringList({"Team", "Connections", "SOPs", "Thought board", "HR", "Website", "Clients", "My account"}));
    // Every area but no owner flag: "Team" is the one entry that drops out compared with the full
    // owner above.
    EXPECT_EQ(keys(PlazaShell::adminAreas(access(kAllAreas))),
              QStringList({"Connections", "SOPs", "Thought board", "HR", "Website", "Clients", "My account"}));
    EXPECT_EQ(keys(PlazaShell::adminAreas(signedOut())), QStringList({"HR", "My account"}));

    // The home page isn't simply the first sidebar item. With only CRM the sidebar starts with
    // Company, yet home is the sales screen; Calls is where a signed-out account ends up. Since
    // equality compares stored sections, "Lead Generation" has to be spelled out here.
    struct Case {
        const char* what;
        PlazaAccess access;
        PlazaDestination home;
    } cases[] = {
        {"signed out", signedOut(), dest(S::calls)},
        {"Home", access(QStringList{"Home"}), dest(S::agent)},
        {"CRM without Home", access(QStringList{"CRM"}), dest(S::sales, "Lead Generation")},
        {"Brevane only", access(QStringList{"Brevane"}), dest(S::brevane)},
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaShell::home(c.access), c.home) << c.what;

    QList<PlazaNavChild> kids{{"quill:chat", "New chat", "", dest(S::agent, "New chat")},
                              {"quill:images", "Images", "", dest(S::agent, "Images")},
                              {"quill:prospect", "Prospect", "", dest(S::agent, "Prospect")}};
    // The "New chat" entry is left out, and the others keep their order.
    EXPECT_EQ(labels(PlazaChatSidebar::projects(kids)), QStringList({"Images", "Prospect"}));
    EXPECT_TRUE(PlazaChatSidebar::projects({}).isEmpty());

    // Runs over every screen with a section the screens don't know. Only the four communication
    // screens go without a column, so a screen added to all() is expected to have one unless it is
    // named in this condition.
    for (PlazaScreen s : PlazaScreens::all()) {
        const bool expected = !(s == S::chat || s == S::calls || s == S::schedule || s == S::mail);
        EXPECT_EQ(PlazaPaneLayout::showsSectionColumn(dest(s, "x")), expected) << PlazaScreens::rawValue(s).toStdString();
    }
}

// The page's room: first the sidebar folds to its rail, then the section column steps aside,
// while the page would get less than it needs; the user's own choices stay the user's.
TEST(ShellTables, ThePageIsGivenItsRoom) {
    using PlazaPaneLayout::Fit;
    constexpr int panel = 360;  // the agent panel
    // The widths follow from the rows: sidebar 220, section column 270, page 720, so 220 + 270 +
    // 720 = 1210 just fits. At 1054 the rail must take 1054 - 270 - 720 = 64. The agent panel
    // comes off first: 1440 - 360 = 1080, enough for 1054 but not for 1210, so only the sidebar
    // folds.
    struct Case {
        const char* what;
        int width, panel;
        bool column, collapsed, heldOpen;
        // The first flag folds the sidebar, the second puts the column aside. The first reports
        // only a fold made for lack of room: if the user has already collapsed the sidebar, or
        // holds it open, it stays false and the column alone can give way.
        Fit fit;
        // Rows that leave this out get 720. A larger need moves the limits: without a column, 220
        // + 991 = 1211 is the first width that keeps the sidebar open. At 1000 even the rail
        // leaves only 936 of 991, and the sidebar folds all the same.
        int room = PlazaPaneLayout::kPageRoom;  // what the page states it needs
    } cases[] = {
        {"1280 with a column", 1280, 0, true, false, false, {false, false}},
        {"1280 without a column", 1280, 0, false, false, false, {false, false}},
        {"1210: 220 + 270 + 720, room enough", 1210, 0, true, false, false, {false, false}},
        {"1209: the sidebar folds", 1209, 0, true, false, false, {true, false}},
        {"1054: the rail and the column leave 720", 1054, 0, true, false, false, {true, false}},
        {"1053: the column steps aside too", 1053, 0, true, false, false, {true, true}},
        {"1000 with a column", 1000, 0, true, false, false, {true, true}},
        {"1000 without a column: 780 beside the sidebar", 1000, 0, false, false, false, {false, false}},
        {"1000, the user's own rail", 1000, 0, true, true, false, {false, true}},
        {"1280, the user's own rail keeps the column", 1280, 0, true, true, false, {false, false}},
        {"1000, the sidebar held open: the column steps aside", 1000, 0, true, false, true, {false, true}},
        {"1000 held open without a column", 1000, 0, false, false, true, {false, false}},
        {"1280 with the agent panel", 1280, panel, true, false, false, {true, true}},
        {"1440 with the agent panel", 1440, panel, true, false, false, {true, false}},
        {"1000 with the panel, no column", 1000, panel, false, false, false, {true, false}},
        // A page that needs more than 720 folds by what it needs.
        {"1000, a page of 991 without a column: the rail", 1000, 0, false, false, false, {true, false}, 991},
        {"1211, a page of 991: 220 + 991 fit", 1211, 0, false, false, false, {false, false}, 991},
        {"1210, a page of 991: the rail", 1210, 0, false, false, false, {true, false}, 991},
        {"1280, a page of 991 with a column: the rail, then the column aside", 1280, 0, true, false, false,
         {true, true}, 991},
        {"1000, a page of 991 held open", 1000, 0, false, false, true, {false, false}, 991},
        {"a page that states less than 720 gets 720", 1000, 0, true, false, false, {true, true}, 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaPaneLayout::fit(c.width, c.panel, c.column, c.collapsed, c.heldOpen, c.room), c.fit) << c.what;

    // What a page states, read back (kPageRoom when it states nothing or less).
    QObject page, quiet;
    // The need is kept per object: page has one and quiet doesn't, and the two must not affect
    // each other.
    PlazaPaneLayout::statePageRoom(&page, 991);
    EXPECT_EQ(PlazaPaneLayout::pageRoom(&page), 991);
    EXPECT_EQ(PlazaPaneLayout::pageRoom(&quiet), PlazaPaneLayout::kPageRoom);
    EXPECT_EQ(PlazaPaneLayout::pageRoom(nullptr), PlazaPaneLayout::kPageRoom);
    // A second statement replaces the first. The 991 is gone, and 100 lies below the minimum, so
    // 720 is read back.
    PlazaPaneLayout::statePageRoom(&page, 100);
    EXPECT_EQ(PlazaPaneLayout::pageRoom(&page), PlazaPaneLayout::kPageRoom);
}

TEST(ShellActivePage, ActiveItemAndChild) {
    const auto owner = PlazaShell::navGroups(fullOwner());
    // An item with a null child means the sidebar entry lights up but none of its pages does.
    // Sections are resolved first, so a bare agent destination finds "quill:chat". The screen
    // counts as well as the section: "HR" on people belongs to finance, "HR" on company to admin.
    struct Case {
        PlazaDestination destination;
        const char* item;   // nullptr: none
        const char* child;  // nullptr: none
    } cases[] = {
        {dest(S::sales, "Deal"), "sales", "sales:Deal"},
        {dest(S::documents, "Templates"), "docs", "docs:Worksheets"},
        {dest(S::agent, "New chat"), "quill", "quill:chat"},
        {dest(S::agent), "quill", "quill:chat"},
        {dest(S::chat), "admin", "admin:home"},
        {dest(S::calls), "admin", "admin:calls"},
        {dest(S::payments, "Overview"), "finance", "finance:Payments"},
        {dest(S::people, "Payroll"), "finance", "finance:Payroll"},
        {dest(S::company, "SOPs"), "docs", "docs:SOPs"},
        // The company's own pages, which no item lists, are the company item's.
        {dest(S::company, "Thought board"), "admin", nullptr},
        {dest(S::company, "Team & access"), "admin", nullptr},
        {dest(S::company), "admin", nullptr},
        {dest(S::company, "HR"), "admin", nullptr},
        {dest(S::company, "Connections"), "admin", nullptr},
        // The support board's pages are Product Management's.
        {dest(S::portals), "support", nullptr},
        {dest(S::websites), "support", nullptr},
        {dest(S::people, "HR"), "finance", "finance:HR"},
        {dest(S::company, "Elsewhere"), "admin", nullptr},
        {dest(S::overview), nullptr, nullptr},
        {dest(S::marketScan), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto a = PlazaShell::active(owner, c.destination);
        const std::string what = PlazaScreens::rawValue(c.destination.screen).toStdString() + "/" +
                                 c.destination.section.value_or("(none)").toStdString();
        // Rows without an item must stop here, since the checks below dereference the result.
        if (!c.item) {
            EXPECT_FALSE(a) << what;
            continue;
        }
        ASSERT_TRUE(a) << what;
        EXPECT_EQ(a->item.key, c.item) << what;
        // An absent child is compared as an empty key, so one line covers both kinds of row.
        EXPECT_EQ(a->child ? a->child->key : QString(), c.child ? QString(c.child) : QString()) << what;
    }
    // The search covers only the groups passed in. An account with CRM alone has no quill item, so
    // the agent screen has no active entry.
    EXPECT_FALSE(PlazaShell::active(PlazaShell::navGroups(access(QStringList{"CRM"})), dest(S::agent)));

    // The pages listed beside a destination are those of its page's group.
    const auto company = sidebarItems(fullOwner())[1];
    ASSERT_EQ(company.key, "admin");
    EXPECT_EQ(labels(company.pagesShownFor(dest(S::calls)).children()),
              QStringList({"Messages", "Calls", "Email", "Calendar"}));
    // No page of this item matches, so the item comes back unchanged rather than with an empty
    // list.
    EXPECT_EQ(company.pagesShownFor(dest(S::company, "Team & access")), company);
    // The sidebar's own item has a single group, so a copy with a second one is built to show the
    // narrowing: a page found in the second group hides the pages of the first.
    PlazaNavItem twoGroups = company;
    twoGroups.screens.insert(S::company);
    twoGroups.childGroups.push_back({QString(), {{"admin:Team", "Team & access", "person.2", dest(S::company, "Team & access")}}});
    EXPECT_EQ(labels(twoGroups.pagesShownFor(dest(S::company, "Team & access")).children()), QStringList({"Team & access"}));
    EXPECT_EQ(twoGroups.pagesShownFor(dest(S::company, "Elsewhere")), twoGroups) << "no page of its own: every group";
    const auto docs = sidebarItems(fullOwner())[5];
    ASSERT_EQ(docs.key, "docs");
    // SOPs is in the only group there is, so narrowing to that group leaves the item equal to
    // itself.
    EXPECT_EQ(docs.pagesShownFor(dest(S::company, "SOPs")), docs);
    const auto crm = sidebarItems(fullOwner())[2];
    ASSERT_EQ(crm.key, "sales");
    EXPECT_FALSE(crm.activeChild(dest(S::documents, "Worksheets")));
    // A bare destination is matched by its resolved section, here "Lead Generation". The line
    // above shows that a page of another item gives no child.
    EXPECT_EQ(crm.activeChild(dest(S::sales))->key, "sales:Lead Generation");
}

// Titles by screen, whether or not the sidebar lists it: overview and marketScan have no active
// item but still need a title. On company the section itself is the title, and an empty one falls
// back to "My account".
TEST(ShellActivePage, Titles) {
    struct Case {
        PlazaDestination destination;
        const char* title;
    } cases[] = {
        {dest(S::chat), "Messages"},          {dest(S::agent), "Quill"},
        {dest(S::sales), "CRM"},              {dest(S::support), "Product Management"},
        {dest(S::workPlan), "Work plan"},     {dest(S::documents), "Documents"},
        {dest(S::payments), "Payments"},      {dest(S::brevane), "Brevane"},
        {dest(S::owner), "Bookkeeping"},      {dest(S::company), "My account"},
        {dest(S::company, "Connections"), "Connections"}, {dest(S::company, ""), "My account"},
        {dest(S::websites), "Websites"},      {dest(S::portals), "Portals"},
        {dest(S::calls), "Calls"},            {dest(S::marketScan), "Marketing"},
        {dest(S::overview), "Work overview"}, {dest(S::schedule), "Calendar"},
        {dest(S::mail), "Email"},             {dest(S::people), "Payroll & HR"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaShell::fallbackTitle(c.destination), c.title);
}

// The line under a page's name depends on the account as well as the page: Images has one for the
// full owner and an empty string for an account with only Home.
TEST(ShellActivePage, Subtitles) {
    const PlazaAccess owner = fullOwner();
    EXPECT_EQ(PlazaShell::subtitle({"quill:images", "Images", "", dest(S::agent, "Images")}, owner),
              "Make a social post graphic");
    EXPECT_EQ(PlazaShell::subtitle({"quill:images", "Images", "", dest(S::agent, "Images")}, access(QStringList{"Home"})),
              "");
    EXPECT_EQ(PlazaShell::subtitle({"finance:Payments", "Payments", "", dest(S::payments, "Overview")}, owner),
              "This month at a glance");
    // This page and the next share the label "Invoices" but not the text, so the label alone can't
    // select it.
    EXPECT_EQ(PlazaShell::subtitle({"docs:Invoices", "Invoices", "", dest(S::documents, "Invoices")}, owner),
              "Bill a client for finished work");
    EXPECT_EQ(PlazaShell::subtitle({"finance:Invoices", "Invoices", "", dest(S::owner, "Invoices")}, owner),
              "Open and paid invoices");
    // An unknown page gives an empty string rather than an error.
    EXPECT_EQ(PlazaShell::subtitle({"x:Nothing", "Nothing", "", dest(S::owner, "Nothing")}, owner), "");
}

TEST(ShellActivePage, PlacesAndMatching) {
    const PlazaAccess owner = fullOwner();
    const auto places = PlazaShell::places(PlazaShell::navGroups(owner), owner);
    QStringList keys;
    for (const auto& p : places) keys << p.key;
    // The order is fixed: eight sidebar items (0 to 7), four toolbar places (8 to 11), two work
    // board entries (12 and 13), then the eight admin areas (14 to 21). The indexes used below
    // depend on it, and an entry added early shifts them all.
    EXPECT_EQ(keys, QStringList({"quill", "admin", "sales", "workplan", "support", "docs", "brevane", "finance", "home",
                                 "calls", "mail", "schedule", "board:operations", "board:marketing", "admin:Team",
                                 "admin:Connections", "admin:SOPs", "admin:Thought board", "admin:HR", "admin:Website",
                                 "admin:Clients", "admin:My account"}));
    EXPECT_EQ(places[8].group, "Toolbar");
    EXPECT_EQ(places[12].group, "Quill");
    // Operations leads to the payments screen, which is why the account below loses it when
    // Payments is taken from its areas.
    EXPECT_EQ(places[12].destination, dest(S::payments));
    EXPECT_EQ(places[14].group, "Company");

    QStringList noPayments = kAllAreas;
    noPayments.removeAll("Payments");
    // Still owner and books owner, so only the missing area can be what removes the entry.
    const PlazaAccess a = access(noPayments, true, true);
    QStringList keys2;
    for (const auto& p : PlazaShell::places(PlazaShell::navGroups(a), a)) keys2 << p.key;
    EXPECT_FALSE(keys2.contains("board:operations"));
    EXPECT_TRUE(keys2.contains("board:marketing"));

    auto matchKeys = [&](const QString& q) {
        QStringList out;
        for (const auto& p : PlazaShell::matchingPlaces(places, q)) out << p.key;
        return out;
    };
    // The query is trimmed and capitals don't matter. Part of a word is enough: "SOP" finds
    // "SOPs".
    EXPECT_EQ(matchKeys("  SOP "), QStringList({"admin:SOPs"}));
    // The group name is searched too. "company" finds the item itself and then the eight admin
    // places, whose group is "Company"; the result keeps the order of places.
    EXPECT_EQ(matchKeys("company"), QStringList({"admin", "admin:Team", "admin:Connections", "admin:SOPs",
                                                 "admin:Thought board", "admin:HR", "admin:Website", "admin:Clients",
                                                 "admin:My account"}));
    // A query of nothing but white space counts as no filter and returns the full list in the same
    // order.
    EXPECT_EQ(PlazaShell::matchingPlaces(places, " \n\t "), places);
}

TEST(ShellActivePage, AgentPageNamesAndStatus) {
    // Several destinations can share a page name: sales and support both give "CRM". The section
    // matters on some screens: "Payroll" on owner or people gives "Payroll", while "HR" on people
    // gives "Tools". Chat and agent have none.
    struct Case {
        PlazaDestination destination;
        const char* page;  // nullptr: none
    } cases[] = {
        {dest(S::chat), nullptr},           {dest(S::agent, "Images"), nullptr},
        {dest(S::sales), "CRM"},            {dest(S::support), "CRM"},
        {dest(S::workPlan), "Sales"},       {dest(S::documents), "Docs"},
        {dest(S::payments), "Payments"},    {dest(S::brevane), "Brevane"},
        {dest(S::owner, "Dashboard"), "Books"}, {dest(S::owner, "Payroll"), "Payroll"},
        {dest(S::company), "Tools"},        {dest(S::company, "SOPs"), "SOPs"},
        {dest(S::websites), "Website"},     {dest(S::portals), "Clients"},
        {dest(S::calls), "Calls"},          {dest(S::marketScan), "Market Scan"},
        {dest(S::overview), "Overview"},    {dest(S::schedule), "Calendar"},
        {dest(S::mail), "Email"},           {dest(S::people, "HR"), "Tools"},
        {dest(S::people, "Payroll"), "Payroll"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaShell::quillPage(c.destination), opt(c.page));

    // An absent or empty page reads "Chat". Names without a label of their own pass through
    // unchanged, as "Books" does, and so does "tools", because the lookup minds capitals.
    struct Label {
        std::optional<QString> page;
        const char* label;
    } labelsCases[] = {{std::nullopt, "Chat"}, {QString(""), "Chat"},       {QString("Sales"), "Work plan"},
                       {QString("Docs"), "Documents"}, {QString("Tools"), "Company"}, {QString("Clients"), "Portals"},
                       {QString("Website"), "Websites"}, {QString("Books"), "Books"}, {QString("tools"), "tools"}};
    for (const auto& c : labelsCases) EXPECT_EQ(PlazaShell::pageLabel(c.page), c.label);
    // The two steps chained: people with "HR" gives the page "Tools", which is shown as "Company".
    EXPECT_EQ(PlazaShell::pageLabel(PlazaShell::quillPage(dest(S::people, "HR"))), "Company");

    // Anything other than the four listed states reads "Done", including an empty status and
    // "Queued" with a capital. A new status therefore needs its own label, or it will be shown as
    // finished.
    struct Status {
        const char* status;
        const char* label;
    } statuses[] = {{"queued", "Waiting to start"}, {"running", "Working on it"}, {"blocked", "Still working"},
                    {"failed", "Couldn't finish"},  {"done", "Done"},              {"", "Done"},
                    {"Queued", "Done"}};
    for (const auto& c : statuses) EXPECT_EQ(PlazaShell::agentStatusLabel(c.status), c.label);
}

