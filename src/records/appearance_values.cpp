/*
 * Converts the appearance and settings enums to and from raw text, and supplies their lists,
 * display texts and the mapping between modes and backgrounds. The raw text lives in one array per
 * enum, indexed by the enumerator's number: rawValue reads the array at that index, while the
 * parsers search it through match and cast the found index back. Enum order and array order must
 * therefore stay the same. The functions keep no state beyond constant tables and lists built on
 * first use.
 */
#include "records/appearance_values.h"

#include <array>

namespace plaza::appearance {
namespace {

// Returns the enumerator whose number is the index of the matching text. In kModes "dark" sits at
// index 1 and so gives PlazaAppearanceMode::dark. The cast is unchecked, so the array may hold no
// more entries than the enum has cases.
template <class E, std::size_t N>
std::optional<E> match(const std::array<const char*, N>& raws, const QString& raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(raws[i])) return static_cast<E>(i);
    return std::nullopt;
}

// Each array follows the declaration order of its enum. Swapping two entries would still compile,
// but would change the text written and the case read for both.
constexpr std::array<const char*, 4> kBackgrounds{"auto", "sky", "night", "slate"};
constexpr std::array<const char*, 7> kAccents{"blue", "purple", "pink", "red", "orange", "green", "graphite"};
constexpr std::array<const char*, 3> kSizes{"standard", "large", "larger"};
// "auto" is index 2 here but index 0 in kBackgrounds, so a text has a meaning only together with
// the table it is looked up in.
constexpr std::array<const char*, 3> kModes{"light", "dark", "auto"};
constexpr std::array<const char*, 6> kPanes{"appearance", "quill", "files", "photos", "general", "account"};

}  // namespace

// These lookups have no bounds check: the value must be a declared enumerator, and an enumerator
// added without a matching array entry would read past the end.
QString rawValue(PlazaBackground v) { return QLatin1String(kBackgrounds[static_cast<int>(v)]); }
QString rawValue(PlazaAccentColor v) { return QLatin1String(kAccents[static_cast<int>(v)]); }
QString rawValue(PlazaTextSize v) { return QLatin1String(kSizes[static_cast<int>(v)]); }
QString rawValue(PlazaAppearanceMode v) { return QLatin1String(kModes[static_cast<int>(v)]); }
QString rawValue(PlazaSettingsPane v) { return QLatin1String(kPanes[static_cast<int>(v)]); }

std::optional<PlazaBackground> background(const QString& raw) { return match<PlazaBackground>(kBackgrounds, raw); }
std::optional<PlazaAccentColor> accent(const QString& raw) { return match<PlazaAccentColor>(kAccents, raw); }
std::optional<PlazaTextSize> textSize(const QString& raw) { return match<PlazaTextSize>(kSizes, raw); }
std::optional<PlazaAppearanceMode> mode(const QString& raw) { return match<PlazaAppearanceMode>(kModes, raw); }
std::optional<PlazaSettingsPane> pane(const QString& raw) { return match<PlazaSettingsPane>(kPanes, raw); }

// Only the two larger sizes need a test; "standard" itself takes the final return, as do an empty
// text and "Large".
PlazaTextSize textSizeOrStandard(const QString& raw) {
    if (raw == QLatin1String("large")) return PlazaTextSize::large;
    if (raw == QLatin1String("larger")) return PlazaTextSize::larger;
    return PlazaTextSize::standard;
}

const QList<PlazaAccentColor>& allAccents() {
    static const QList<PlazaAccentColor> all{PlazaAccentColor::blue,   PlazaAccentColor::purple, PlazaAccentColor::pink,
                                             PlazaAccentColor::red,    PlazaAccentColor::orange, PlazaAccentColor::green,
                                             PlazaAccentColor::graphite};
    return all;
}
const QList<PlazaTextSize>& allTextSizes() {
    static const QList<PlazaTextSize> all{PlazaTextSize::standard, PlazaTextSize::large, PlazaTextSize::larger};
    return all;
}
const QList<PlazaAppearanceMode>& allModes() {
    static const QList<PlazaAppearanceMode> all{PlazaAppearanceMode::light, PlazaAppearanceMode::dark,
                                                PlazaAppearanceMode::automatic};
    return all;
}
const QList<PlazaSettingsPane>& allPanes() {
    static const QList<PlazaSettingsPane> all{PlazaSettingsPane::appearance, PlazaSettingsPane::quill,
                                              PlazaSettingsPane::files,      PlazaSettingsPane::photos,
                                              PlazaSettingsPane::general,    PlazaSettingsPane::account};
    return all;
}

// The name is derived from the wire text, so changing an entry of kAccents also changes what is
// displayed.
QString name(PlazaAccentColor accent) {
    QString raw = rawValue(accent);
    // Indexing the first character of an empty string is not allowed, hence the guard.
    if (!raw.isEmpty()) raw[0] = raw[0].toUpper();
    return raw;
}

QString label(PlazaTextSize size) {
    switch (size) {
    case PlazaTextSize::standard: return QStringLiteral("Standard");
    case PlazaTextSize::large: return QStringLiteral("Large");
    case PlazaTextSize::larger: return QStringLiteral("Larger");
    }
    return {};
}

QString label(PlazaAppearanceMode mode) {
    switch (mode) {
    case PlazaAppearanceMode::light: return QStringLiteral("Light");
    case PlazaAppearanceMode::dark: return QStringLiteral("Dark");
    case PlazaAppearanceMode::automatic: return QStringLiteral("Auto");
    }
    return {};
}

// Titles are written out rather than derived from the raw value, because they can differ: the pane
// sent as "account" is titled "My account".
QString title(PlazaSettingsPane pane) {
    switch (pane) {
    case PlazaSettingsPane::appearance: return QStringLiteral("Appearance");
    case PlazaSettingsPane::quill: return QStringLiteral("Quill");
    case PlazaSettingsPane::files: return QStringLiteral("Files");
    case PlazaSettingsPane::photos: return QStringLiteral("Photos");
    case PlazaSettingsPane::general: return QStringLiteral("General");
    case PlazaSettingsPane::account: return QStringLiteral("My account");
    }
    return {};
}

QString symbol(PlazaSettingsPane pane) {
    switch (pane) {
    case PlazaSettingsPane::appearance: return QStringLiteral("paintpalette.fill");
    case PlazaSettingsPane::quill: return QStringLiteral("sparkles");
    case PlazaSettingsPane::files: return QStringLiteral("folder.fill");
    case PlazaSettingsPane::photos: return QStringLiteral("photo.fill");
    case PlazaSettingsPane::general: return QStringLiteral("gearshape.fill");
    case PlazaSettingsPane::account: return QStringLiteral("person.crop.circle.fill");
    }
    return {};
}

// Slate is not produced by any mode, so sending back the mode shown for a slate account turns its
// background into night.
PlazaBackground backgroundFor(PlazaAppearanceMode mode) {
    switch (mode) {
    case PlazaAppearanceMode::light: return PlazaBackground::sky;
    case PlazaAppearanceMode::dark: return PlazaBackground::night;
    case PlazaAppearanceMode::automatic: return PlazaBackground::automatic;
    }
    return PlazaBackground::automatic;
}

// Undoes backgroundFor for all three modes: dark gives night, and night gives dark again. The
// reverse trip loses slate, since two backgrounds share one mode here.
PlazaAppearanceMode modeFor(PlazaBackground background) {
    switch (background) {
    case PlazaBackground::sky: return PlazaAppearanceMode::light;
    case PlazaBackground::night:
    case PlazaBackground::slate: return PlazaAppearanceMode::dark;
    case PlazaBackground::automatic: return PlazaAppearanceMode::automatic;
    }
    return PlazaAppearanceMode::automatic;
}

}  // namespace plaza::appearance
