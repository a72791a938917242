/*
 * Turns colour tokens and font roles into the QColor and QFont values that views paint with. A
 * token's enumeration value indexes a table of descriptions; each description is resolved for one
 * appearance, and the results are kept as a whole palette per appearance, so later lookups are
 * array reads. PlazaColor::current() takes another path: it asks PlazaTheme for the present
 * appearance and resolves directly, without the cache. Fonts derive from the application font, and
 * the named ones are built once, on first call.
 */
#include "design/tokens.h"

#include "design/theme.h"

#include <QGuiApplication>
#include <mutex>

namespace {

// Rows are picked by casting PlazaAccentColor to an index, so their order has to follow that
// enumeration. The columns are base light, base dark, hover light, hover dark.
constexpr std::array<PlazaAccentShades, 7> kAccentTable{{
    {0x1F61E0, 0x0A84FF, 0x1A53C2, 0x409CFF},  // blue
    {0x7A4FD6, 0xBF5AF2, 0x6842BC, 0xD07BFF},  // purple
    {0xD6337E, 0xFF6AC1, 0xB82A6B, 0xFF8AD0},  // pink
    {0xD92C2C, 0xFF6B6B, 0xB82424, 0xFF8A8A},  // red
    {0xD9651C, 0xFF9F0A, 0xB85416, 0xFFB340},  // orange
    {0x1F9D55, 0x30D158, 0x198447, 0x5CDC7C},  // green
    {0x5B6470, 0x98A2B3, 0x4A525C, 0xAEB7C5},  // graphite
}};

// Points at the constexpr token instead of copying it. Entries are found by position alone: a
// swapped pair would still compile and show the wrong colours, and a missing last row would leave
// a null pointer for paletteFor to dereference.
struct TokenEntry {
    const char* name;
    const PlazaColor* color;
};

// Declaration order of PlazaToken.
const std::array<TokenEntry, kPlazaTokenCount> kTokens{{
    {"background", &PlazaTokens::background},
    {"foreground", &PlazaTokens::foreground},
    {"card", &PlazaTokens::card},
    {"popover", &PlazaTokens::popover},
    {"primary", &PlazaTokens::primary},
    {"primaryForeground", &PlazaTokens::primaryForeground},
    {"primaryHover", &PlazaTokens::primaryHover},
    {"secondary", &PlazaTokens::secondary},
    {"secondaryForeground", &PlazaTokens::secondaryForeground},
    {"muted", &PlazaTokens::muted},
    {"mutedForeground", &PlazaTokens::mutedForeground},
    {"faint", &PlazaTokens::faint},
    {"accent", &PlazaTokens::accent},
    {"accentForeground", &PlazaTokens::accentForeground},
    {"border", &PlazaTokens::border},
    {"borderSubtle", &PlazaTokens::borderSubtle},
    {"input", &PlazaTokens::input},
    {"selectedRow", &PlazaTokens::selectedRow},
    {"brand", &PlazaTokens::brand},
    {"brandSoft", &PlazaTokens::brandSoft},
    {"brandSoftForeground", &PlazaTokens::brandSoftForeground},
    {"brandTint", &PlazaTokens::brandTint},
    {"destructive", &PlazaTokens::destructive},
    {"destructiveSoft", &PlazaTokens::destructiveSoft},
    {"success", &PlazaTokens::success},
    {"successSoft", &PlazaTokens::successSoft},
    {"info", &PlazaTokens::info},
    {"infoSoft", &PlazaTokens::infoSoft},
    {"warning", &PlazaTokens::warning},
    {"warningSoft", &PlazaTokens::warningSoft},
    {"purple", &PlazaTokens::purple},
    {"purpleSoft", &PlazaTokens::purpleSoft},
    {"sidebar", &PlazaTokens::sidebar},
    {"sidebarForeground", &PlazaTokens::sidebarForeground},
    {"sidebarMutedForeground", &PlazaTokens::sidebarMutedForeground},
    {"sidebarFaint", &PlazaTokens::sidebarFaint},
    {"sidebarAccent", &PlazaTokens::sidebarAccent},
    {"sidebarPrimary", &PlazaTokens::sidebarPrimary},
    {"sidebarPrimaryForeground", &PlazaTokens::sidebarPrimaryForeground},
    {"sidebarBorder", &PlazaTokens::sidebarBorder},
    {"shadowCard", &PlazaTokens::shadowCard},
    {"shadowPopover", &PlazaTokens::shadowPopover},
    {"cardRing", &PlazaTokens::cardRing},
}};

using Palette = std::array<QColor, kPlazaTokenCount>;

// One resolved palette per light/dark × slate × accent, built on first use. Resolution
// happens on the GUI thread only, so a plain cache is enough.
int paletteIndex(const PlazaResolution& r) {
    const bool slate = r.dark && r.slate;  // the slate flag only acts in the dark appearance
    // With accent index 2, dark and slate give (2 * 2 + 1) * 2 + 1 = 11, while light gives 8
    // whether or not slate is set. The highest index, for accent 6, is 27, the last of the cache's
    // 28 slots.
    return (static_cast<int>(r.accent) * 2 + (r.dark ? 1 : 0)) * 2 + (slate ? 1 : 0);
}

// The first request for an appearance resolves all tokens at once. A filled slot is never cleared,
// which is sound because the tokens are constants, and the returned reference stays valid.
const Palette& paletteFor(const PlazaResolution& r) {
    // The 7 is the number of accents and has to grow together with kAccentTable.
    static std::array<std::optional<Palette>, 7 * 2 * 2> cache;
    auto& slot = cache[static_cast<std::size_t>(paletteIndex(r))];
    if (!slot) {
        Palette p;
        for (int i = 0; i < kPlazaTokenCount; ++i) p[static_cast<std::size_t>(i)] = kTokens[static_cast<std::size_t>(i)].color->resolve(r);
        slot = p;
    }
    return *slot;
}

QFont makeFont(qreal pixelSize, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    // Pixel sizes are whole numbers in QFont, so 13.5 becomes 14.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

}  // namespace

QColor PlazaTokens::rgb(PlazaRGB value, double alpha) {
    // 0x1F61E0 splits into 31, 97 and 224, each divided by 255. The opacity is clamped because a
    // factor above 1 can push the product out of range, and fromRgbF answers that with an invalid
    // colour.
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0), static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0), static_cast<float>(qBound(0.0, alpha, 1.0)));
}

QColor PlazaColor::resolve(const PlazaResolution& r) const {
    // Tested first because accent colours leave m_light and m_dark at 0 and would otherwise come
    // out black. An accent with light opacity 0.12 and a factor of 0.5 is painted at 0.06.
    if (m_accent != AccentShade::none) {
        const PlazaAccentShades& row = PlazaTokens::accentShades(r.accent);
        const bool hover = m_accent == AccentShade::hover;
        if (r.dark) return PlazaTokens::rgb(hover ? row.hoverDark : row.baseDark, m_darkAlpha * m_factor);
        return PlazaTokens::rgb(hover ? row.hoverLight : row.baseLight, m_lightAlpha * m_factor);
    }
    if (!r.dark) return PlazaTokens::rgb(m_light, m_lightAlpha * m_factor);
    // A token without a slate value falls through to its dark one.
    if (r.slate && m_slate) return PlazaTokens::rgb(*m_slate, m_darkAlpha * m_factor);
    return PlazaTokens::rgb(m_dark, m_darkAlpha * m_factor);
}

QColor PlazaColor::current() const { return resolve(PlazaTheme::instance().resolution()); }

const PlazaColor& PlazaTokens::token(PlazaToken token) { return *kTokens[static_cast<std::size_t>(token)].color; }

QString PlazaTokens::tokenName(PlazaToken token) { return QLatin1String(kTokens[static_cast<std::size_t>(token)].name); }

QColor PlazaTokens::resolved(PlazaToken token, const PlazaResolution& resolution) {
    return paletteFor(resolution)[static_cast<std::size_t>(token)];
}

const PlazaAccentShades& PlazaTokens::accentShades(PlazaAccentColor accent) {
    return kAccentTable[static_cast<std::size_t>(accent)];
}

QFont PlazaTokens::Typeface::system(qreal pixelSize, QFont::Weight weight) { return makeFont(pixelSize, weight); }

// The function-local static keeps the font from the first call, so the returned reference stays
// valid and a later change of the application font does not reach it. system() builds a new font
// each time.
#define PLAZA_TYPEFACE(fn, size, weight)                  \
    const QFont& PlazaTokens::Typeface::fn() {            \
        static const QFont font = makeFont(size, weight); \
        return font;                                      \
    }
PLAZA_TYPEFACE(pageTitle, 26, QFont::Bold)
PLAZA_TYPEFACE(sectionTitle, 16, QFont::Medium)
PLAZA_TYPEFACE(dialogTitle, 18, QFont::DemiBold)
PLAZA_TYPEFACE(body, 14, QFont::Normal)
PLAZA_TYPEFACE(bodyStrong, 14, QFont::Medium)
PLAZA_TYPEFACE(small, 12, QFont::Normal)
PLAZA_TYPEFACE(metric, 24, QFont::DemiBold)
PLAZA_TYPEFACE(badge, 12, QFont::Medium)
#undef PLAZA_TYPEFACE

QStringList PlazaTokens::Typeface::monoFamilies() {
    return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono"),
            QStringLiteral("monospace")};
}

const QFont& PlazaTokens::Typeface::mono() {
    // The face is named rather than left to the desktop's "monospace" alias, so shortcut
    // keys and codes look the same whatever other monospace fonts are installed; fontconfig
    // falls back along the list, and to any fixed-pitch face, where none of them is.
    static const QFont font = [] {
        QFont f = QGuiApplication::font();
        f.setFamilies(monoFamilies());
        // The hint and the fixed pitch guide Qt's matching when none of the listed families is
        // found.
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        f.setPixelSize(13);
        return f;
    }();
    return font;
}
