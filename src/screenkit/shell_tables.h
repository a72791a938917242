// The navigation tables of the workspace (sidebar items and their pages, the agent's work
// board, the company administration areas, page subtitles) and the pure rules that filter
// them by an account's access. Everything is recomputed from the inputs on each call.
#pragma once

#include "screenkit/access.h"
#include "screenkit/screens.h"

#include <QHash>
#include <QList>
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
}
