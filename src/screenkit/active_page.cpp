/*
 * Maps a destination to the sidebar entry, titles and agent page name that belong to it, and
 * builds and filters the palette's places. Page matching rests on one comparison, childMatches, so
 * the highlighted page and the page group shown agree on what counts as the same page. The
 * functions keep no state between calls: navigation groups and access are passed in, and the other
 * tables are looked up on each call.
 */
#include "screenkit/active_page.h"

#include <QSet>

// Compares resolved sections rather than raw ones, so two destinations that resolve to the same
// section count as one page.
bool PlazaShell::childMatches(const PlazaNavChild& child, const PlazaDestination& destination) {
    return child.destination.screen == destination.screen &&
           child.destination.resolvedSection() == destination.resolvedSection();
}

std::optional<PlazaNavChild> PlazaNavItem::activeChild(const PlazaDestination& destination) const {
    // A page match alone is not enough here: an item that does not list the screen gets no active
    // page, even if one of its children points there.
    if (!screens.contains(destination.screen)) return std::nullopt;
    for (const auto& c : children())
        if (PlazaShell::childMatches(c, destination)) return c;
    return std::nullopt;
}

// Returns a copy of the item cut down to the one page group that holds the destination. When the
// screen is not the item's, or no page matches, the copy keeps all its groups.
PlazaNavItem PlazaNavItem::pagesShownFor(const PlazaDestination& destination) const {
    PlazaNavItem shown = *this;
    if (!screens.contains(destination.screen)) return shown;
    for (const auto& g : childGroups)
        for (const auto& c : g.items)
            if (PlazaShell::childMatches(c, destination)) {
                // The first matching group wins, so a page listed in two groups shows the earlier
                // one.
                shown.childGroups = {g};
                return shown;
            }
    return shown;
}

// Searches from the strictest match to the loosest, each time through all groups. An exact page in
// a late group therefore beats an item in an early group that merely lists the screen; merging the
// loops would lose that.
std::optional<PlazaActivePage> PlazaShell::active(const QList<PlazaNavGroup>& groups,
                                                  const PlazaDestination& destination) {
    for (const auto& g : groups)
        for (const auto& item : g.items)
            for (const auto& c : item.children())
                if (childMatches(c, destination)) return PlazaActivePage{g, item, c};
    // The company's own pages (Team & access, My account, HR ...) that no item lists are the
    // company item's, although it lists only the conversations and the Documents item counts on
    // the company screen for its procedures.
    if (destination.screen == PlazaScreen::company)
        for (const auto& g : groups)
            for (const auto& item : g.items)
                if (item.key == QLatin1String("admin")) return PlazaActivePage{g, item, std::nullopt};
    // Last resort: the first item in sidebar order that counts the screen as its own, returned
    // without a page because none matched.
    for (const auto& g : groups)
        for (const auto& item : g.items)
            if (item.screens.contains(destination.screen)) return PlazaActivePage{g, item, std::nullopt};
    return std::nullopt;
}

QString PlazaShell::fallbackTitle(const PlazaDestination& destination) {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new screen. A value outside the cases falls through to the empty string below.
    switch (destination.screen) {
    case PlazaScreen::chat: return QStringLiteral("Messages");
    case PlazaScreen::agent: return QStringLiteral("Quill");
    case PlazaScreen::sales: return QStringLiteral("CRM");
    case PlazaScreen::support: return QStringLiteral("Product Management");
    case PlazaScreen::workPlan: return QStringLiteral("Work plan");
    case PlazaScreen::documents: return QStringLiteral("Documents");
    case PlazaScreen::payments: return QStringLiteral("Payments");
    case PlazaScreen::brevane: return QStringLiteral("Brevane");
    case PlazaScreen::owner: return QStringLiteral("Bookkeeping");
    // The company screen holds many pages, so its section serves as the title: section "HR" gives
    // "HR", no section gives "My account".
    case PlazaScreen::company: return destination.resolvedSection().value_or(QStringLiteral("My account"));
    case PlazaScreen::websites: return QStringLiteral("Websites");
    case PlazaScreen::portals: return QStringLiteral("Portals");
    case PlazaScreen::calls: return QStringLiteral("Calls");
    case PlazaScreen::marketScan: return QStringLiteral("Marketing");
    case PlazaScreen::overview: return QStringLiteral("Work overview");
    case PlazaScreen::schedule: return QStringLiteral("Calendar");
    case PlazaScreen::mail: return QStringLiteral("Email");
    case PlazaScreen::people: return QStringLiteral("Payroll & HR");
    }
    return {};
}

QString PlazaShell::subtitle(const PlazaNavChild& child, const PlazaAccess& access) {
    // Agent pages take their subtitle from the work board: the first prompt of the group whose
    // label equals the page's. The match is by label, so renaming only one side leaves the
    // subtitle empty.
    if (child.destination.screen == PlazaScreen::agent) {
        for (const auto& g : workBoard(access))
            if (g.label == child.label) return g.prompts.isEmpty() ? QString() : g.prompts.first();
        return {};
    }
    const auto& subtitles = pageSubtitles();
    // The key is tried before the label, so an entry for a particular key overrides one for a
    // label that several pages may share.
    if (const auto it = subtitles.constFind(child.key); it != subtitles.constEnd()) return *it;
    if (const auto it = subtitles.constFind(child.label); it != subtitles.constEnd()) return *it;
    return {};
}

// Collects the places in a fixed order: sidebar items, toolbar items, work board groups, then
// company areas. matchingPlaces() keeps this order.
QList<PlazaPlace> PlazaShell::places(const QList<PlazaNavGroup>& groups, const PlazaAccess& access) {
    QList<PlazaPlace> out;
    // The first four values of a place are all strings, so swapping two of them still compiles;
    // they must follow the field order of PlazaPlace.
    for (const auto& g : groups)
        for (const auto& item : g.items) out.push_back({item.key, item.label, g.label, item.symbol, item.destination});
    for (const auto& item : communications(access))
        out.push_back({item.key, item.label, QStringLiteral("Toolbar"), item.symbol, item.destination});
    QSet<PlazaScreen> reachable;
    // Taken once, before board groups are added. A group is skipped when the sidebar or toolbar
    // already reaches its screen, but two groups that open the same new screen both stay.
    for (const auto& p : out) reachable.insert(p.destination.screen);
    for (const auto& g : workBoard(access)) {
        // The test for a missing destination comes first because the rest reads through it.
        if (!g.open || reachable.contains(g.open->screen)) continue;
        out.push_back({QStringLiteral("board:") + g.key, g.label, QStringLiteral("Quill"), g.symbol, *g.open});
    }
    // Not checked against the reachable screens: these areas are added even when their screen is
    // already listed. The prefix sets their keys apart from the bare sidebar keys.
    for (const auto& a : adminAreas(access))
        out.push_back({QStringLiteral("admin:") + a.key, a.label, QStringLiteral("Company"), a.symbol, a.destination});
    return out;
}

QList<PlazaPlace> PlazaShell::matchingPlaces(const QList<PlazaPlace>& places, const QString& query) {
    const QString q = query.trimmed().toLower();
    // A query of blanks alone counts as no query and returns the whole list.
    if (q.isEmpty()) return places;
    QList<PlazaPlace> out;
    // Group names match too: "toolbar" keeps all toolbar places. The query " PAY " becomes "pay"
    // and finds "Payments" by its label.
    for (const auto& p : places)
        if (p.label.toLower().contains(q) || p.group.toLower().contains(q)) out.push_back(p);
    return out;
}

std::optional<QString> PlazaShell::quillPage(const PlazaDestination& destination) {
    const std::optional<QString> resolved = destination.resolvedSection();
    // False when the destination has no section, so the screens that use it then take their
    // general name.
    auto is = [&](const char* page) { return resolved && *resolved == QLatin1String(page); };
    switch (destination.screen) {
    case PlazaScreen::chat:
    case PlazaScreen::agent: return std::nullopt;
    case PlazaScreen::sales:
    case PlazaScreen::support: return QStringLiteral("CRM");
    case PlazaScreen::workPlan: return QStringLiteral("Sales");
    case PlazaScreen::documents: return QStringLiteral("Docs");
    case PlazaScreen::payments: return QStringLiteral("Payments");
    case PlazaScreen::brevane: return QStringLiteral("Brevane");
    // Section "Payroll" gives "Payroll"; another section, or none, gives "Books".
    case PlazaScreen::owner: return is("Payroll") ? QStringLiteral("Payroll") : QStringLiteral("Books");
    case PlazaScreen::company: return is("SOPs") ? QStringLiteral("SOPs") : QStringLiteral("Tools");
    case PlazaScreen::websites: return QStringLiteral("Website");
    case PlazaScreen::portals: return QStringLiteral("Clients");
    case PlazaScreen::calls: return QStringLiteral("Calls");
    case PlazaScreen::marketScan: return QStringLiteral("Market Scan");
    case PlazaScreen::overview: return QStringLiteral("Overview");
    case PlazaScreen::schedule: return QStringLiteral("Calendar");
    case PlazaScreen::mail: return QStringLiteral("Email");
    case PlazaScreen::people: return is("Payroll") ? QStringLiteral("Payroll") : QStringLiteral("Tools");
    }
    return std::nullopt;
}

// Turns an agent page name into the wording shown to the user. No page, as quillPage() gives for
// chat, becomes "Chat".
QString PlazaShell::pageLabel(const std::optional<QString>& page) {
    if (!page || page->isEmpty()) return QStringLiteral("Chat");
    // The keys have to match the names quillPage() returns: documents give "Docs", shown as
    // "Documents".
    static const QHash<QString, QString> labels{
        {QStringLiteral("Sales"), QStringLiteral("Work plan")},  {QStringLiteral("Docs"), QStringLiteral("Documents")},
        {QStringLiteral("Tools"), QStringLiteral("Company")},    {QStringLiteral("Clients"), QStringLiteral("Portals")},
        {QStringLiteral("Website"), QStringLiteral("Websites")},
    };
    // Names without an entry are shown unchanged, so "CRM" stays "CRM".
    return labels.value(*page, *page);
}

QString PlazaShell::agentStatusLabel(const QString& status) {
    if (status == QLatin1String("queued")) return QStringLiteral("Waiting to start");
    if (status == QLatin1String("running")) return QStringLiteral("Working on it");
    // A blocked run is worded as still in progress, not as a failure.
    if (status == QLatin1String("blocked")) return QStringLiteral("Still working");
    if (status == QLatin1String("failed")) return QStringLiteral("Couldn't finish");
    // Also the answer for an empty or unknown status, so a new status reads as "Done" until it
    // gets a line above.
    return QStringLiteral("Done");
}
