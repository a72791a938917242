// The workspace's screens and destinations (a screen and an optional page).
#pragma once

#include "records/appearance_values.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The eighteen screens of the workspace, in their fixed order.
enum class PlazaScreen {
    chat,
    agent,
    sales,
    support,
    workPlan,
    documents,
    payments,
    brevane,
    owner,
    company,
    websites,
    portals,
    calls,
    marketScan,
    overview,
    schedule,
    mail,
    people,
};

namespace PlazaScreens {
// Every screen in declaration order.
const QList<PlazaScreen>& all();
// The screen's stable name ("chat", "workPlan", ...).
QString rawValue(PlazaScreen screen);
// The screen whose name is exactly `raw`, or none.
std::optional<PlazaScreen> fromRawValue(const QString& raw);
// The page a screen opens on when none is named, or none.
std::optional<QString> defaultSection(PlazaScreen screen);
}  // namespace PlazaScreens

inline size_t qHash(PlazaScreen screen, size_t seed = 0) { return qHash(PlazaScreens::rawValue(screen), seed); }

// A screen and the page within it, named by the page's label. An absent page means the
// screen's default page; an absent and an empty page are different values.
struct PlazaDestination {
    PlazaScreen screen = PlazaScreen::chat;
    std::optional<QString> section;

    PlazaDestination() = default;
    PlazaDestination(PlazaScreen s, std::optional<QString> sec = std::nullopt) : screen(s), section(std::move(sec)) {}

    // The page actually shown: the section, an alias of it, or the screen's default page.
    std::optional<QString> resolvedSection() const;

    bool operator==(const PlazaDestination&) const = default;
};
size_t qHash(const PlazaDestination& d, size_t seed = 0);
Q_DECLARE_METATYPE(PlazaDestination)

namespace PlazaShell {
// Other names of documents pages and the page they show.
const QHash<QString, QString>& documentsAliases();
}

// The account's appearance background (PlazaBackground, records/appearance_values.h).
namespace PlazaBackgrounds {
const QList<PlazaBackground>& all();
QString rawValue(PlazaBackground background);  // "auto", "sky", "night", "slate"
std::optional<PlazaBackground> fromRawValue(const QString& raw);
}  // namespace PlazaBackgrounds
