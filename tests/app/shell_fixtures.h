// Accounts and helpers shared by the shell tests.
#pragma once

#include "screenkit/access.h"
#include "screenkit/active_page.h"
#include "screenkit/shell_tables.h"

#include <QStringList>

namespace shelltest {

inline const QStringList kAllAreas{"Home",  "CRM",  "Sales",     "Docs",    "Books",  "Payroll", "Payments",
                                   "Brevane", "Connections", "SOPs", "Website", "Clients", "Market Scan", "Overview"};

// With the defaults, only the app list needs naming: access(QStringList{"CRM"}) is a plain member
// with that one area, no role and an empty email.
inline PlazaAccess access(std::optional<QStringList> apps, bool owner = false, bool booksOwner = false,
                          std::optional<QString> role = std::nullopt, QString email = {}) {
    PlazaAccess a;
    // No list and an empty list stay distinct: std::nullopt leaves apps unset, while an empty
    // QStringList gives a list with nothing in it.
    if (apps) a.apps = QList<QString>(apps->begin(), apps->end());
    else a.apps = std::nullopt;
    a.owner = owner;
    a.booksOwner = booksOwner;
    a.role = role;
    a.email = email;
    return a;
}

inline PlazaAccess fullOwner() { return access(kAllAreas, true, true); }
// Goes through fromSession() rather than access(), so tests get what the real code makes of having
// no session.
inline PlazaAccess signedOut() { return PlazaAccess::fromSession(std::nullopt); }

inline PlazaDestination dest(PlazaScreen screen) { return PlazaDestination(screen); }
inline PlazaDestination dest(PlazaScreen screen, const char* section) {
    return PlazaDestination(screen, QString::fromUtf8(section));
}

inline QStringList labels(const QList<PlazaNavItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.label;
    return out;
}
inline QStringList labels(const QList<PlazaNavChild>& items) {
    QStringList out;
    for (const auto& i : items) out << i.label;
    return out;
}
// Flattens the navigation groups into one list, keeping group order and the order inside each
// group.
inline QList<PlazaNavItem> sidebarItems(const PlazaAccess& a) {
    QList<PlazaNavItem> out;
    for (const auto& g : PlazaShell::navGroups(a)) out += g.items;
    return out;
}
// "Item(child, child | child)" per item, the way the sidebar reads (" | " between child groups).
inline QStringList sidebarOutline(const PlazaAccess& a) {
    QStringList out;
    for (const auto& item : sidebarItems(a)) {
        QStringList groups;
        for (const auto& g : item.childGroups)
            if (!g.items.isEmpty()) groups << labels(g.items).join(", ");
        // An item X with child groups [A, B], [] and [C] reads "X(A, B | C)": the empty group was
        // skipped above, so it leaves no stray separator. With no children left, the label stands
        // without brackets.
        out << (groups.isEmpty() ? item.label : item.label + "(" + groups.join(" | ") + ")");
    }
    return out;
}

}  // namespace shelltest
