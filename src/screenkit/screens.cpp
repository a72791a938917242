/*
 * Keeps one table with each screen's name and default page, and answers the lookups between enum
 * values, names and pages from it. A destination is resolved in steps: documents aliases first,
 * then the section it names, then the table's default. Lookups by screen use the enum value as an
 * index, while lookups by name scan the rows.
 */
#include "screenkit/screens.h"

namespace {
struct ScreenRow {
    PlazaScreen screen;
    const char* raw;
    const char* defaultSection;  // nullptr: none
};

// Row order must equal the declaration order of PlazaScreen, because row() indexes by enum value.
// A screen inserted in only one of the two places would shift the names, default pages and hashes
// of those after it.
constexpr ScreenRow kScreens[] = {
    {PlazaScreen::chat, "chat", nullptr},
    {PlazaScreen::agent, "agent", "New chat"},
    {PlazaScreen::sales, "sales", "Lead Generation"},
    {PlazaScreen::support, "support", "Maintenance"},
    {PlazaScreen::workPlan, "workPlan", nullptr},
    {PlazaScreen::documents, "documents", "Worksheets"},
    {PlazaScreen::payments, "payments", nullptr},
    {PlazaScreen::brevane, "brevane", nullptr},
    {PlazaScreen::owner, "owner", "Dashboard"},
    {PlazaScreen::company, "company", "My account"},
    {PlazaScreen::websites, "websites", nullptr},
    {PlazaScreen::portals, "portals", nullptr},
    {PlazaScreen::calls, "calls", "Calls"},
    {PlazaScreen::marketScan, "marketScan", nullptr},
    {PlazaScreen::overview, "overview", nullptr},
    {PlazaScreen::schedule, "schedule", nullptr},
    {PlazaScreen::mail, "mail", nullptr},
    {PlazaScreen::people, "people", "HR"},
};

const ScreenRow& row(PlazaScreen screen) { return kScreens[static_cast<int>(screen)]; }
}  // namespace

const QList<PlazaScreen>& PlazaScreens::all() {
    static const QList<PlazaScreen> list = [] {
        QList<PlazaScreen> l;
        for (const auto& r : kScreens) l.push_back(r.screen);
        return l;
    }();
    return list;
}

QString PlazaScreens::rawValue(PlazaScreen screen) { return QString::fromLatin1(row(screen).raw); }

std::optional<PlazaScreen> PlazaScreens::fromRawValue(const QString& raw) {
    // The match is exact and case-sensitive: "workPlan" is found, "workplan" gives none.
    for (const auto& r : kScreens)
        if (raw == QLatin1String(r.raw)) return r.screen;
    return std::nullopt;
}

std::optional<QString> PlazaScreens::defaultSection(PlazaScreen screen) {
    const char* s = row(screen).defaultSection;
    if (!s) return std::nullopt;
    return QString::fromLatin1(s);
}

const QHash<QString, QString>& PlazaShell::documentsAliases() {
    static const QHash<QString, QString> aliases{
        {QStringLiteral("Templates"), QStringLiteral("Worksheets")},
        {QStringLiteral("All documents"), QStringLiteral("Agreements")},
    };
    return aliases;
}

// Documents with "Templates" resolves to "Worksheets", and support with no section to
// "Maintenance". A label that is neither empty nor an alias comes back unchanged, even if no such
// page exists.
std::optional<QString> PlazaDestination::resolvedSection() const {
    if (screen == PlazaScreen::documents) {
        if (!section) return QStringLiteral("Worksheets");
        const auto& aliases = PlazaShell::documentsAliases();
        const auto it = aliases.constFind(*section);
        if (it != aliases.constEnd()) return *it;
    }
    // An empty section counts as unnamed here, although equality and hashing keep it apart from an
    // absent one.
    if (section && !section->isEmpty()) return section;
    return PlazaScreens::defaultSection(screen);
}

size_t qHash(const PlazaDestination& d, size_t seed) {
    // Hashes the stored section, not the resolved one, in step with operator==: support with no
    // section and support with "Maintenance" are different keys, though both show the same page.
    seed = qHash(d.screen, seed);
    // An absent and an empty section hash apart.
    return d.section ? qHash(*d.section, seed ^ 0x9e3779b9u) : qHash(0, seed);
}

const QList<PlazaBackground>& PlazaBackgrounds::all() {
    static const QList<PlazaBackground> list{PlazaBackground::automatic, PlazaBackground::sky, PlazaBackground::night,
                                             PlazaBackground::slate};
    return list;
}

QString PlazaBackgrounds::rawValue(PlazaBackground background) { return plaza::appearance::rawValue(background); }

std::optional<PlazaBackground> PlazaBackgrounds::fromRawValue(const QString& raw) {
    return plaza::appearance::background(raw);
}
