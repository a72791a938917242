/*
 * Holds the fixed tables behind the navigation (sidebar rows, pages, subtitles, assistant groups,
 * administration areas) and cuts them down to what an access value allows. The destination checks
 * meet in canOpen, which judges the resolved page; the work board, the sidebar rows and their
 * child pages are filtered through it. navGroups assembles the filtered pieces into the sidebar,
 * and home picks the landing page from that result. The tables are linked by plain strings, so a
 * changed key or label must be changed wherever it is compared. The last part is separate: it
 * works out which side columns fit beside a page of a given width.
 */
#include "screenkit/shell_tables.h"

#include "screenkit/active_page.h"

#include <QVariant>
#include <algorithm>

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }

// The key does double duty: it finds the row's pages in sectionBoards and prefixes the keys of its
// children. The set lists the screens that belong to the row, which can be more than the one it
// opens.
struct SidebarRow {
    const char* key;
    const char* label;
    const char* symbol;
    PlazaDestination destination;
    QSet<PlazaScreen> screens;
};

// Table order is sidebar order. Documents also claims the company screen because its SOPs page
// lives there, and Bookkeeping claims people and payments because children() sends some of its
// pages to them. "brevane" has no entry in sectionBoards, so that row gets no children.
QList<SidebarRow> sidebarRows() {
    return {
        {"sales", "CRM", "person.2", {PlazaScreen::sales, s("Lead Generation")}, {PlazaScreen::sales}},
        {"workplan", "Work plan", "phone.arrow.up.right", {PlazaScreen::workPlan}, {PlazaScreen::workPlan}},
        {"support", "Product Management", "shippingbox", {PlazaScreen::support, s("Maintenance")},
         {PlazaScreen::support, PlazaScreen::websites, PlazaScreen::portals}},
        {"docs", "Documents", "doc.text", {PlazaScreen::documents, s("Worksheets")},
         {PlazaScreen::documents, PlazaScreen::company}},
        {"brevane", "Brevane", "paintpalette", {PlazaScreen::brevane}, {PlazaScreen::brevane}},
        {"finance", "Bookkeeping", "building.columns", {PlazaScreen::owner, s("Dashboard")},
         {PlazaScreen::owner, PlazaScreen::people, PlazaScreen::payments}},
    };
}

// The optional destination decides who sees a group, as workBoard tests it with canOpen; a group
// without one needs "Home" instead. In the sidebar a group opens the agent screen with its label
// as the section, not this destination. The label "New chat" is also what
// PlazaChatSidebar::projects filters on.
QList<PlazaBoardGroup> boardCatalog() {
    auto prompts = [](std::initializer_list<const char*> l) {
        QList<QString> out;
        for (const char* p : l) out.push_back(QString::fromUtf8(p));
        return out;
    };
    return {
        {s("chat"), s("New chat"), s("square.and.pencil"), std::nullopt,
         prompts({"What needs my attention today?", "Catch me up on the team chat", "Draft a reply to the newest lead",
                  "Summarize today's calls and texts"})},
        {s("images"), s("Images"), s("photo.on.rectangle.angled"), PlazaDestination(PlazaScreen::brevane),
         prompts({"Make a social post graphic", "Create a before-and-after image", "Design a promo flyer",
                  "Generate a header image for a blog post"})},
        {s("prospect"), s("Prospect"), s("person.badge.plus"), PlazaDestination(PlazaScreen::sales),
         prompts({"Which new leads came in today, by source?", "Who's due for follow-up this week?",
                  "List this week's appointments", "Which deals are hot right now?"})},
        {s("clients"), s("Clients"), s("person.2"), PlazaDestination(PlazaScreen::support, s("Work")),
         prompts({"Which clients are onboarding?", "What's late on the maintenance board?",
                  "Which clients have late tasks?", "What's due today?"})},
        {s("operations"), s("Operations"), s("gearshape.2"), PlazaDestination(PlazaScreen::payments),
         prompts({"Who is past due?", "What's scheduled to charge this month?", "This month's income and expenses",
                  "Profit and loss for this month"})},
        {s("marketing"), s("Marketing"), s("chart.line.uptrend.xyaxis"), PlazaDestination(PlazaScreen::marketScan),
         prompts({"How did my paid ads do this week?", "Website traffic and leads report",
                  "Ideas for next week's posts", "What should I change on my website?"})},
    };
}
}  // namespace

// Joins the groups in order into one flat list; the group boundaries are lost.
QList<PlazaNavChild> PlazaNavItem::children() const {
    QList<PlazaNavChild> out;
    for (const auto& g : childGroups) out += g.items;
    return out;
}

// Keyed by sidebar row key, not by screen name: "docs" and "finance" stand for the documents and
// owner screens. The "people" and "payments" keys match no sidebar row; their pages reach the
// sidebar through "finance", where the payments "Overview" page goes by the label "Payments".
const QHash<QString, QList<PlazaShell::PageRow>>& PlazaShell::sectionBoards() {
    static const QHash<QString, QList<PageRow>> boards{
        {s("sales"),
         {{s("Lead Generation"), s("person.badge.plus")},
          {s("Follow-up"), s("arrow.uturn.forward")},
          {s("Appointment"), s("calendar.badge.clock")},
          {s("Deal"), s("doc.text.magnifyingglass")}}},
        {s("support"), {{s("Maintenance"), s("wrench.and.screwdriver")}, {s("All clients"), s("person.2")}}},
        {s("people"), {{s("HR"), s("person.badge.clock")}, {s("Payroll"), s("wallet.pass")}}},
        {s("payments"), {{s("Overview"), s("square.grid.2x2")}, {s("All payments"), s("list.bullet.rectangle")}}},
        {s("docs"),
         {{s("Worksheets"), s("tablecells")},
          {s("Invoices"), s("doc.text")},
          {s("Work orders"), s("arrow.up.arrow.down")},
          {s("Cancellations"), s("xmark.octagon")},
          {s("Agreements"), s("signature")},
          {s("SOPs"), s("book")}}},
        {s("finance"),
         {{s("Dashboard"), s("chart.bar.xaxis")},
          {s("Transactions"), s("list.bullet.rectangle.portrait")},
          {s("Invoices"), s("doc.text")},
          {s("Expenses"), s("cart")},
          {s("Chart of Accounts"), s("list.number")},
          {s("Reports"), s("chart.bar.doc.horizontal")},
          {s("Payments"), s("creditcard")},
          {s("All payments"), s("list.bullet.rectangle")},
          {s("Payroll"), s("wallet.pass")},
          {s("HR"), s("person.badge.clock")}}},
        {s("workplan"), {{s("Full work plan"), s("list.bullet.clipboard")}}},
    };
    return boards;
}

// Keys are page labels, except where one label names two pages. "Invoices" exists under both docs
// and finance, so the documents one is stored as "docs:Invoices", the same form as the child key
// built in children(), and the plain label keeps the bookkeeping text. "Payments" and "Overview"
// share a text because they lead to the same page.
const QHash<QString, QString>& PlazaShell::pageSubtitles() {
    static const QHash<QString, QString> subtitles{
        {s("Lead Generation"), s("Inbound, outbound and other leads")},
        {s("Follow-up"), s("Week one to week four")},
        {s("Appointment"), s("Appointments, reschedules, no shows")},
        {s("Deal"), s("Worksheets, invoices, hot deals")},
        {s("Maintenance"), s("Ongoing client work by status")},
        {s("All clients"), s("Portals, assets and open tasks")},
        {s("Overview"), s("This month at a glance")},
        {s("Payments"), s("This month at a glance")},
        {s("All payments"), s("Invoices, schedules and history")},
        {s("Worksheets"), s("Price out the work for a client")},
        {s("docs:Invoices"), s("Bill a client for finished work")},
        {s("Work orders"), s("Change or add to agreed work")},
        {s("Cancellations"), s("End a client's service in writing")},
        {s("Agreements"), s("Everything sent for signature")},
        {s("Dashboard"), s("Profit and loss, money in and out")},
        {s("Transactions"), s("Journal entries and payments")},
        {s("Invoices"), s("Open and paid invoices")},
        {s("Expenses"), s("Spending and unpaid bills")},
        {s("Chart of Accounts"), s("Every account and its balance")},
        {s("Reports"), s("Profit and loss by month, payroll")},
        {s("Full work plan"), s("Follow-ups, reminders and calls")},
        {s("SOPs"), s("How we do things")},
        {s("Thought board"), s("Ideas worth keeping")},
        {s("HR"), s("Team and time clock")},
        {s("Payroll"), s("Pay runs and approvals")},
    };
    return subtitles;
}

// An area's key can differ from its label: "Clients" is shown as "Portals" and opens the portals
// screen. SOPs and the thought board share the access name "SOPs", which matches the test canOpen
// makes for both pages.
const QList<PlazaAdminArea>& PlazaShell::adminAreaCatalog() {
    static const QList<PlazaAdminArea> catalog{
        {s("Team"), s("Team & access"), std::nullopt, true, true, s("person.2"),
         {PlazaScreen::company, s("Team & access")}},
        {s("Connections"), s("Connections"), s("Connections"), false, true, s("powerplug"),
         {PlazaScreen::company, s("Connections")}},
        {s("SOPs"), s("SOPs"), s("SOPs"), false, false, s("checklist.checked"), {PlazaScreen::company, s("SOPs")}},
        {s("Thought board"), s("Thought board"), s("SOPs"), false, false, s("lightbulb"),
         {PlazaScreen::company, s("Thought board")}},
        {s("HR"), s("HR"), std::nullopt, false, false, s("person.badge.clock"), {PlazaScreen::company, s("HR")}},
        {s("Website"), s("Websites"), s("Website"), false, false, s("globe"), {PlazaScreen::websites}},
        {s("Clients"), s("Portals"), s("Clients"), false, false, s("gauge.with.dots.needle.33percent"),
         {PlazaScreen::portals}},
        {s("My account"), s("My account"), std::nullopt, false, true, s("person.crop.circle"),
         {PlazaScreen::company, s("My account")}},
    };
    return catalog;
}

// Decides by the resolved page, so a missing section or an alias gets the rule of the page that
// would really be shown. Documents with "All documents" is judged as "Agreements" and needs just
// "Docs"; people with no section is judged as "HR" and needs both owner flags but not "Payroll".
bool PlazaShell::canOpen(const PlazaDestination& destination, const PlazaAccess& access) {
    const std::optional<QString> resolved = destination.resolvedSection();
    auto is = [&](const char* page) { return resolved && *resolved == QLatin1String(page); };
    switch (destination.screen) {
    case PlazaScreen::chat:
    case PlazaScreen::agent: return access.has("Home");
    case PlazaScreen::sales:
    case PlazaScreen::support: return access.has("CRM");
    // Access names do not follow screen names: the work plan asks for "Sales", while the sales
    // screen asks for "CRM".
    case PlazaScreen::workPlan: return access.has("Sales");
    case PlazaScreen::documents:
        if (!access.has("Docs")) return false;
        // Invoices are stricter than the other documents pages: "Docs" alone is not enough, the
        // person must also be an owner with "Books".
        if (is("Invoices")) return access.owner && access.has("Books");
        return true;
    case PlazaScreen::payments: return access.has("Payments");
    case PlazaScreen::brevane: return access.has("Brevane");
    case PlazaScreen::owner: return access.owner && access.booksOwner;
    case PlazaScreen::company:
        if (is("Team & access")) return access.owner;
        if (is("Connections")) return access.has("Connections");
        if (is("SOPs") || is("Thought board")) return access.has("SOPs");
        // Reached for "My account", "HR" and any label not tested above, so a new restricted
        // company page needs its own test before this line.
        return true;
    case PlazaScreen::websites: return access.has("Website");
    case PlazaScreen::portals: return access.has("Clients");
    case PlazaScreen::calls:
    case PlazaScreen::schedule:
    // These three need no access at all, which is why communications() adds them unconditionally.
    case PlazaScreen::mail: return true;
    case PlazaScreen::marketScan: return access.has("Market Scan");
    case PlazaScreen::overview: return access.has("Overview");
    case PlazaScreen::people:
        if (!(access.owner && access.booksOwner)) return false;
        if (is("Payroll")) return access.has("Payroll");
        return true;
    }
    // The switch has a case for each screen and no default, so compilers can warn when a new
    // screen is left out. A value outside the enum is refused here.
    return false;
}

// Keeps the catalogue's order. If "CRM" is the only access granted, the result is Prospect and
// Clients, since sales and support both ask for it.
QList<PlazaBoardGroup> PlazaShell::workBoard(const PlazaAccess& access) {
    QList<PlazaBoardGroup> out;
    for (const auto& g : boardCatalog()) {
        const bool keep = g.open ? canOpen(*g.open, access) : access.has("Home");
        if (keep) out.push_back(g);
    }
    return out;
}

// The result is never empty, and navGroups relies on that when it takes the first item. Messages
// leads when "Home" is granted, otherwise Calls does.
QList<PlazaNavItem> PlazaShell::communications(const PlazaAccess& access) {
    QList<PlazaNavItem> out;
    auto add = [&](const char* key, const char* label, const char* symbol, PlazaScreen screen) {
        out.push_back({s(key), s(label), s(symbol), PlazaDestination(screen), {screen}, {}});
    };
    if (access.has("Home")) add("home", "Messages", "message", PlazaScreen::chat);
    add("calls", "Calls", "phone", PlazaScreen::calls);
    add("mail", "Email", "envelope", PlazaScreen::mail);
    add("schedule", "Calendar", "calendar", PlazaScreen::schedule);
    return out;
}

// Builds a row's pages from sectionBoards, sending some of them to a screen other than the row's
// own. An absent access value means no filtering. An unknown key gives no group, whereas a known
// key whose pages are all refused still gives one empty group.
QList<PlazaNavChildGroup> PlazaShell::children(const QString& key, PlazaScreen screen,
                                               const std::optional<PlazaAccess>& access) {
    const auto& boards = sectionBoards();
    const auto it = boards.constFind(key);
    if (it == boards.constEnd()) return {};
    PlazaNavChildGroup group;
    for (const auto& [label, symbol] : *it) {
        PlazaScreen target = screen;
        QString section = label;
        // Bookkeeping gathers pages from three screens. "Dashboard" stays on the owner screen
        // passed in, "Payroll" goes to people, and "Payments" goes to payments with the section
        // renamed to "Overview", the label that screen's own board uses.
        if (key == QLatin1String("finance")) {
            if (label == QLatin1String("Payroll") || label == QLatin1String("HR")) target = PlazaScreen::people;
            else if (label == QLatin1String("Payments") || label == QLatin1String("All payments"))
                target = PlazaScreen::payments;
            if (label == QLatin1String("Payments")) section = s("Overview");
        } else if (key == QLatin1String("docs") && label == QLatin1String("SOPs")) {
            target = PlazaScreen::company;
        }
        // The key is made from the label shown, not the rewritten section, so the payments
        // overview is "finance:Payments" here. The prefix also keeps "docs:Invoices" and
        // "finance:Invoices" apart.
        PlazaNavChild child{key + QLatin1Char(':') + label, label, symbol, PlazaDestination(target, section)};
        // Must come after the retargeting: "docs:SOPs" is then tested as a company page needing
        // "SOPs", not as a documents page needing "Docs".
        if (access && !canOpen(child.destination, *access)) continue;
        group.items.push_back(child);
    }
    return {group};
}

// Puts the assistant first, the company item second and the permitted sidebar rows last, all in
// one group with an empty title. home() depends on this order and on the "admin" key.
QList<PlazaNavGroup> PlazaShell::navGroups(const PlazaAccess& access) {
    QList<PlazaNavItem> items;
    if (access.has("Home")) {
        PlazaNavChildGroup board;
        for (const auto& g : workBoard(access))
            board.items.push_back({s("quill:") + g.key, g.label, g.symbol, PlazaDestination(PlazaScreen::agent, g.label)});
        items.push_back({s("quill"), s("Work with Quill"), s("sparkles"), PlazaDestination(PlazaScreen::agent, s("New chat")),
                         {PlazaScreen::agent}, {board}});
    }
    QList<PlazaNavItem> rows;
    for (const auto& row : sidebarRows()) {
        // A row is tested by its own destination, and a refused row takes its children with it.
        // Someone with "Payments" who is not an owner gets no Bookkeeping row, and so no payments
        // link under it.
        if (!canOpen(row.destination, access)) continue;
        rows.push_back({s(row.key), s(row.label), s(row.symbol), row.destination, row.screens,
                        children(s(row.key), row.destination.screen, access)});
    }
    {
        // The company item: the conversations (Messages, Calls, Email, Calendar) and nothing
        // else. The administration areas are reached from the palette and the company's own
        // screens; the item is still the active one on those (PlazaShell::active).
        const QList<PlazaNavItem> comms = communications(access);
        // Opens the first conversation the person has: Messages with "Home", otherwise Calls.
        // Screens and child groups start empty and are filled from the same list below, so the
        // item covers exactly the screens it links to.
        PlazaNavItem company{s("admin"), s("Company"), s("building.2"), comms.first().destination, {}, {}};
        PlazaNavChildGroup pages;
        for (const auto& c : comms) {
            company.screens |= c.screens;
            pages.items.push_back({s("admin:") + c.key, c.label, c.symbol, c.destination});
        }
        company.childGroups = {pages};
        items.push_back(company);
    }
    // The rows were collected separately so that they can be added after the company item.
    items += rows;
    if (items.isEmpty()) return {};
    return {PlazaNavGroup{QString(), items}};
}

QList<PlazaAdminArea> PlazaShell::adminAreas(const PlazaAccess& access) {
    QList<PlazaAdminArea> out;
    for (const auto& a : adminAreaCatalog()) {
        // For an owner-only area the owner flag alone decides and the area's app is not consulted;
        // for the rest the app decides and the flag is not read here.
        const bool keep = a.ownerOnly ? access.owner : access.has(a.app);
        if (keep) out.push_back(a);
    }
    return out;
}

// With "Home" the landing page is the agent screen, whose absent section resolves to "New chat".
// Otherwise it is the first sidebar row the person may open: with "CRM" that is Lead Generation,
// with only "Sales" the work plan.
PlazaDestination PlazaShell::home(const PlazaAccess& access) {
    if (access.has("Home")) return PlazaDestination(PlazaScreen::agent);
    QList<PlazaNavItem> items;
    for (const auto& g : navGroups(access)) items += g.items;
    // The company item stands before the sidebar rows, so without this skip everyone lacking
    // "Home" would land on Calls. It is used only when no other item exists.
    for (const auto& item : items)
        if (item.key != QLatin1String("admin")) return item.destination;
    if (!items.isEmpty()) return items.first().destination;
    return PlazaDestination(PlazaScreen::calls);
}

// Drops the entry that starts a new chat and keeps the others in order. The comparison is on the
// label, so it must match the text in boardCatalog exactly.
QList<PlazaNavChild> PlazaChatSidebar::projects(const QList<PlazaNavChild>& children) {
    QList<PlazaNavChild> out;
    for (const auto& c : children)
        if (c.label != QLatin1String("New chat")) out.push_back(c);
    return out;
}

// Gives up space in a fixed order: first the sidebar shrinks to the rail, then the section column
// is put aside. With made-up widths of 240 for the sidebar, 60 for the rail, 200 for the column,
// no panel and 600 needed, a width of 1000 leaves 560, and folding raises that to 740, so the
// column stays. A width of 800 leaves 360, then 540, so the column goes too.
PlazaPaneLayout::Fit PlazaPaneLayout::fit(int width, int panel, bool sectionColumn, bool collapsed, bool heldOpen,
                                          int needed) {
    Fit fit;
    // A caller may ask for more than the standard page room but never for less.
    needed = std::max(needed, kPageRoom);
    const int column = sectionColumn ? kSectionColumnWidth : 0;
    int room = width - (collapsed ? kRailWidth : kSidebarWidth) - column - panel;
    // A sidebar that is already collapsed has nothing left to give, and one held open must not be
    // folded; in both cases the section column is the only thing that can yield.
    if (room < needed && !collapsed && !heldOpen) {
        fit.sidebarFolded = true;
        room += kSidebarWidth - kRailWidth;
    }
    // Uses the room left after any folding. Without a section column this stays false however
    // narrow the window is.
    fit.sectionColumnAside = sectionColumn && room < needed;
    return fit;
}

namespace {
// Shared by statePageRoom and pageRoom, which must use the same property name to find each other's
// value.
constexpr char kPageRoomProperty[] = "plazaPageRoom";
}

// Records the width on the page object itself as a Qt property, so a page needs no special base
// class and the value goes away with the page.
void PlazaPaneLayout::statePageRoom(QObject* page, int room) {
    if (page) page->setProperty(kPageRoomProperty, room);
}

int PlazaPaneLayout::pageRoom(const QObject* page) {
    // A page that stated nothing yields an invalid QVariant, which converts to 0, so the standard
    // room applies. The same happens for a null page or a stated value below the standard.
    const int stated = page ? page->property(kPageRoomProperty).toInt() : 0;
    return std::max(stated, kPageRoom);
}

// Only the four conversation screens go without the column; a newly added screen gets it unless it
// is listed here.
bool PlazaPaneLayout::showsSectionColumn(const PlazaDestination& destination) {
    switch (destination.screen) {
    case PlazaScreen::chat:
    case PlazaScreen::calls:
    case PlazaScreen::schedule:
    case PlazaScreen::mail: return false;
    default: return true;
    }
}
