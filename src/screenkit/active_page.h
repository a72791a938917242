// Naming where the user is and where the user can go: the active sidebar item and page,
// screen titles, page subtitles, the command palette's places and the agent's page names.
#pragma once

#include "screenkit/shell_tables.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of the command palette.
struct PlazaPlace {
    QString key;
    QString label;
    QString group;
    QString symbol;
    PlazaDestination destination;
    bool operator==(const PlazaPlace&) const = default;
};

// The active group, item and (when one matches) page of a destination.
struct PlazaActivePage {
    PlazaNavGroup group;
    PlazaNavItem item;
    std::optional<PlazaNavChild> child;
};

namespace PlazaShell {
// True when the page's destination shows the same page of the same screen.
bool childMatches(const PlazaNavChild& child, const PlazaDestination& destination);
std::optional<PlazaActivePage> active(const QList<PlazaNavGroup>& groups, const PlazaDestination& destination);
QString fallbackTitle(const PlazaDestination& destination);
QString subtitle(const PlazaNavChild& child, const PlazaAccess& access);
QList<PlazaPlace> places(const QList<PlazaNavGroup>& groups, const PlazaAccess& access);
QList<PlazaPlace> matchingPlaces(const QList<PlazaPlace>& places, const QString& query);
// The agent's page name for a screen ("CRM", "Books", ...), none for plain chat.
std::optional<QString> quillPage(const PlazaDestination& destination);
QString pageLabel(const std::optional<QString>& page);
QString agentStatusLabel(const QString& status);
}  // namespace PlazaShell
