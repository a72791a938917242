// The navigation tables of the workspace (sidebar items and their pages, the agent's work
// board, the company administration areas, page subtitles) and the pure rules that filter
// them by an account's access. Everything is recomputed from the inputs on each call.
#pragma once

#include "screenkit/access.h"
#include "screenkit/screens.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

// One page of a sidebar item. Its key is the item's key, a colon and the page's label.
struct PlazaNavChild {
    QString key;
    QString label;
    QString symbol;
    PlazaDestination destination;
    bool operator==(const PlazaNavChild&) const = default;
};

struct PlazaNavChildGroup {
    QString label;
    QList<PlazaNavChild> items;
    bool operator==(const PlazaNavChildGroup&) const = default;
};

struct PlazaNavItem {
    QString key;
    QString label;
    QString symbol;
    PlazaDestination destination;
    QSet<PlazaScreen> screens;  // where the item counts as the active one
    QList<PlazaNavChildGroup> childGroups;

    // The pages of all child groups, in group order.
    QList<PlazaNavChild> children() const;
    // The first page matching the destination, when the item's screens hold its screen.
    std::optional<PlazaNavChild> activeChild(const PlazaDestination& destination) const;
    // The item with the pages listed beside a destination: only the child group that holds
    // the destination's page, or every group when none does. (The company item keeps its
    // conversations and its administration areas in two groups; the others have one.)
    PlazaNavItem pagesShownFor(const PlazaDestination& destination) const;

    bool operator==(const PlazaNavItem&) const = default;
};

struct PlazaNavGroup {
    QString label;  // empty for the sidebar's one group
    QList<PlazaNavItem> items;
    bool operator==(const PlazaNavGroup&) const = default;
};

// One topic of the agent's work board. The label is also the agent page's section.
struct PlazaBoardGroup {
    QString key;
    QString label;
    QString symbol;
    std::optional<PlazaDestination> open;  // the topic's screen; none for plain chat
    QList<QString> prompts;
    bool operator==(const PlazaBoardGroup&) const = default;
};

// One area of company administration.
struct PlazaAdminArea {
    QString key;
    QString label;
    std::optional<QString> app;  // the area name that gates it
    bool ownerOnly = false;
    bool settings = false;
    QString symbol;
    PlazaDestination destination;
    bool operator==(const PlazaAdminArea&) const = default;
};

namespace PlazaShell {
using PageRow = QPair<QString, QString>;  // label, symbol

// Pages of the sidebar items, by item key.
const QHash<QString, QList<PageRow>>& sectionBoards();
// Subtitles of pages, by page key or page label.
const QHash<QString, QString>& pageSubtitles();
// The six company administration areas, in order.
const QList<PlazaAdminArea>& adminAreaCatalog();

bool canOpen(const PlazaDestination& destination, const PlazaAccess& access);
QList<PlazaBoardGroup> workBoard(const PlazaAccess& access);
// Messages (with "Home"), Calls, Email, Calendar.
QList<PlazaNavItem> communications(const PlazaAccess& access);
// The pages of a sidebar key on a screen; filtered by canOpen when an access is given.
QList<PlazaNavChildGroup> children(const QString& key, PlazaScreen screen, const std::optional<PlazaAccess>& access);
QList<PlazaNavGroup> navGroups(const PlazaAccess& access);
QList<PlazaAdminArea> adminAreas(const PlazaAccess& access);
// Where the user lands after sign-in.
PlazaDestination home(const PlazaAccess& access);
}  // namespace PlazaShell

namespace PlazaChatSidebar {
// The agent's project pages: every child except "New chat", in order.
QList<PlazaNavChild> projects(const QList<PlazaNavChild>& children);
}

namespace PlazaPaneLayout {
// Whether the workspace shows the section column for a destination.
bool showsSectionColumn(const PlazaDestination& destination);

// The widths the workspace lays its columns out with.
inline constexpr int kSidebarWidth = 220;
inline constexpr int kRailWidth = 64;
inline constexpr int kSectionColumnWidth = 270;
// The room a page is given before the columns beside it make way for it.
inline constexpr int kPageRoom = 720;

// How the workspace makes room for the page.
struct Fit {
    // The expanded sidebar shows as its rail (the user's own choice stays as it is).
    bool sidebarFolded = false;
    // The section column is put away; an expanded sidebar lists its pages instead.
    bool sectionColumnAside = false;
    bool operator==(const Fit&) const = default;
};
// The one rule of the page's room: while the page would get less than `room` (the width the
// page states it needs, kPageRoom unless it states more), first the
// sidebar folds to its rail, then the section column steps aside; as the window grows they
// come back in the reverse order. `width` is the workspace's, `panel` the width of the agent
// panel beside the page (0 while it is closed), `sectionColumn` whether the destination has a
// section column, `collapsed` the user's own choice of the rail, `heldOpen` whether the user
// asked for the sidebar at this width (then it does not fold and the column steps aside).
Fit fit(int width, int panel, bool sectionColumn, bool collapsed, bool heldOpen, int room = kPageRoom);

// A page states the width it needs to show its columns whole (Calls' call book, recents and
// card side by side); the workspace folds the columns beside it by that. A page that states
// nothing, or less than kPageRoom, gets kPageRoom.
void statePageRoom(QObject* page, int room);
int pageRoom(const QObject* page);
}
