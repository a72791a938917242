// The one source of colour and type for every view of the client.
//
// A colour token is a PlazaColor: a description (light value, dark value, optional slate
// value, opacities, or "follow the accent") that is resolved against the current
// appearance each time something is painted. The current appearance (light or dark, the
// slate flag and the accent choice) lives in PlazaTheme (design/theme.h), which emits one
// signal whenever any of it changes so every window repaints with the new values.
#pragma once

#include "records/appearance_values.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <optional>

using PlazaRGB = quint32;  // 0xRRGGBB, sRGB

// What a colour is resolved against.
struct PlazaResolution {
    bool dark = false;
    bool slate = false;  // acts only when dark
    PlazaAccentColor accent = PlazaAccentColor::blue;
    bool operator==(const PlazaResolution&) const = default;
};

// A colour that is worked out again for every appearance.
class PlazaColor {
public:
    // A light and dark pair with an optional slate value (used instead of the dark value
    // while the slate background is on; it takes the dark opacity).
    static constexpr PlazaColor dynamic(PlazaRGB light, PlazaRGB dark, std::optional<PlazaRGB> slate = std::nullopt,
                                        double lightAlpha = 1, double darkAlpha = 1) {
        PlazaColor c;
        c.m_light = light;
        c.m_dark = dark;
        c.m_slate = slate;
        c.m_lightAlpha = lightAlpha;
        c.m_darkAlpha = darkAlpha;
        return c;
    }
    // The accent colour's base (hover false) or hover shade.
    static constexpr PlazaColor accentDynamic(bool hover, double lightAlpha = 1, double darkAlpha = 1) {
        PlazaColor c;
        c.m_accent = hover ? AccentShade::hover : AccentShade::base;
        c.m_lightAlpha = lightAlpha;
        c.m_darkAlpha = darkAlpha;
        return c;
    }
    // One value in every appearance.
    static constexpr PlazaColor fixed(PlazaRGB rgb, double alpha = 1) { return dynamic(rgb, rgb, std::nullopt, alpha, alpha); }
    static constexpr PlazaColor clear() { return fixed(0x000000, 0); }
    static constexpr PlazaColor white() { return fixed(0xFFFFFF); }

    // The same colour with its opacity multiplied by `factor`.
    constexpr PlazaColor opacity(double factor) const {
        PlazaColor c = *this;
        c.m_factor *= factor;
        return c;
    }

    QColor resolve(const PlazaResolution& resolution) const;
    // Resolved against the current appearance of PlazaTheme.
    QColor current() const;

    constexpr bool followsAccent() const { return m_accent != AccentShade::none; }
    constexpr bool operator==(const PlazaColor&) const = default;

private:
    enum class AccentShade { none, base, hover };
    PlazaRGB m_light = 0;
    PlazaRGB m_dark = 0;
    std::optional<PlazaRGB> m_slate;
    double m_lightAlpha = 1;
    double m_darkAlpha = 1;
    double m_factor = 1;
    AccentShade m_accent = AccentShade::none;
};

// The colour tokens, in declaration order.
enum class PlazaToken {
    background, foreground, card, popover, primary, primaryForeground, primaryHover, secondary,
    secondaryForeground, muted, mutedForeground, faint, accent, accentForeground, border, borderSubtle,
    input, selectedRow, brand, brandSoft, brandSoftForeground, brandTint, destructive, destructiveSoft,
    success, successSoft, info, infoSoft, warning, warningSoft, purple, purpleSoft, sidebar,
    sidebarForeground, sidebarMutedForeground, sidebarFaint, sidebarAccent, sidebarPrimary,
    sidebarPrimaryForeground, sidebarBorder, shadowCard, shadowPopover, cardRing,
};
inline constexpr int kPlazaTokenCount = 43;

// One row of the accent table.
struct PlazaAccentShades {
    PlazaRGB baseLight, baseDark, hoverLight, hoverDark;
};

class PlazaTokens {
public:
    // Fixed tokens: light, dark, slate, opacity light / dark.
    static constexpr PlazaColor background = PlazaColor::dynamic(0xF6FAFE, 0x1E1E20, 0x13202B);
    static constexpr PlazaColor foreground = PlazaColor::dynamic(0x12294D, 0xF6F7F9);
    static constexpr PlazaColor card = PlazaColor::dynamic(0xFFFFFF, 0x2A2A2D, 0x172633);
    static constexpr PlazaColor popover = PlazaColor::dynamic(0xFFFFFF, 0x2A2A2D, 0x172633);
    static constexpr PlazaColor primaryForeground = PlazaColor::dynamic(0xFFFFFF, 0xFFFFFF);
    static constexpr PlazaColor secondary = PlazaColor::dynamic(0xE8EFF7, 0x3A3A3C, 0x20313E);
    static constexpr PlazaColor secondaryForeground = PlazaColor::dynamic(0x12294D, 0xE6E9EE);
    static constexpr PlazaColor muted = PlazaColor::dynamic(0xE8EFF7, 0x2C2C2E, 0x20313E);
    static constexpr PlazaColor mutedForeground = PlazaColor::dynamic(0x53647C, 0xB0B7C2);
    static constexpr PlazaColor faint = PlazaColor::dynamic(0x8A98AD, 0x89919E);
    static constexpr PlazaColor border = PlazaColor::dynamic(0xDCE6F5, 0x3A3A3C, 0x39505F);
    static constexpr PlazaColor borderSubtle = PlazaColor::dynamic(0xE8EFF7, 0x2C2C2E, 0x243644);
    static constexpr PlazaColor input = PlazaColor::dynamic(0xC9D6EA, 0x48484A, 0x526B7A);
    static constexpr PlazaColor selectedRow = PlazaColor::dynamic(0xFFF0DB, 0x3D3324, 0x2E4050);
    static constexpr PlazaColor destructive = PlazaColor::dynamic(0xD92C2C, 0xF18D98);
    static constexpr PlazaColor destructiveSoft = PlazaColor::dynamic(0xFDEAEA, 0x3E252B);
    static constexpr PlazaColor success = PlazaColor::dynamic(0x1F9D55, 0x63DBA4);
    static constexpr PlazaColor successSoft = PlazaColor::dynamic(0xE6F6EC, 0x16382D);
    static constexpr PlazaColor info = PlazaColor::dynamic(0x1F61E0, 0x9ED7F2);
    static constexpr PlazaColor infoSoft = PlazaColor::dynamic(0xE8F0FD, 0x193344);
    static constexpr PlazaColor warning = PlazaColor::dynamic(0xB86E00, 0xF2BF79);
    static constexpr PlazaColor warningSoft = PlazaColor::dynamic(0xFFF3DF, 0x3E3020);
    static constexpr PlazaColor purple = PlazaColor::dynamic(0x7A4FD6, 0xC4A6FA);
    static constexpr PlazaColor purpleSoft = PlazaColor::dynamic(0xF0EAFC, 0x312642);
    static constexpr PlazaColor sidebar = PlazaColor::dynamic(0xF3F6FA, 0x1E1E20, 0x13202B);
    static constexpr PlazaColor sidebarForeground = PlazaColor::dynamic(0x12294D, 0xF6F7F9);
    static constexpr PlazaColor sidebarMutedForeground = PlazaColor::dynamic(0x53647C, 0xB0B7C2);
    static constexpr PlazaColor sidebarFaint = PlazaColor::dynamic(0x8A98AD, 0x89919E);
    static constexpr PlazaColor sidebarAccent = PlazaColor::dynamic(0x12294D, 0xF6F7F9, std::nullopt, 0.07, 0.08);
    static constexpr PlazaColor sidebarPrimaryForeground = PlazaColor::dynamic(0xFFFFFF, 0xFFFFFF);
    static constexpr PlazaColor sidebarBorder = PlazaColor::dynamic(0x12294D, 0x000000, std::nullopt, 0.1, 0.5);
    static constexpr PlazaColor shadowCard = PlazaColor::dynamic(0x12294D, 0x000000, std::nullopt, 0.04, 0.22);
    static constexpr PlazaColor shadowPopover = PlazaColor::dynamic(0x12294D, 0x000000, std::nullopt, 0.1, 0.38);
    static constexpr PlazaColor cardRing = PlazaColor::dynamic(0x12294D, 0xF6F7F9, std::nullopt, 0.1, 0.1);

    // Accent-driven tokens (the slate flag does not touch them).
    static constexpr PlazaColor primary = PlazaColor::accentDynamic(false);
    static constexpr PlazaColor primaryHover = PlazaColor::accentDynamic(true);
    static constexpr PlazaColor accent = PlazaColor::accentDynamic(false, 0.1, 0.2);
    static constexpr PlazaColor accentForeground = PlazaColor::accentDynamic(false);
    static constexpr PlazaColor brand = PlazaColor::accentDynamic(false);
    static constexpr PlazaColor brandSoft = PlazaColor::accentDynamic(false, 0.12, 0.24);
    static constexpr PlazaColor brandSoftForeground = PlazaColor::accentDynamic(false);
    static constexpr PlazaColor brandTint = PlazaColor::accentDynamic(false, 0.06, 0.14);
    static constexpr PlazaColor sidebarPrimary = PlazaColor::accentDynamic(false);

    // A view's own light/dark pair, resolved like the fixed tokens.
    static constexpr PlazaColor dynamic(PlazaRGB light, PlazaRGB dark, std::optional<PlazaRGB> slate = std::nullopt,
                                        double lightAlpha = 1, double darkAlpha = 1) {
        return PlazaColor::dynamic(light, dark, slate, lightAlpha, darkAlpha);
    }
    static constexpr PlazaColor accentDynamic(bool hover, double lightAlpha = 1, double darkAlpha = 1) {
        return PlazaColor::accentDynamic(hover, lightAlpha, darkAlpha);
    }

    // Every token by its enumeration, and its name ("mutedForeground").
    static const PlazaColor& token(PlazaToken token);
    static QString tokenName(PlazaToken token);
    // The token resolved for an appearance, from a cache of resolved palettes (one per
    // light/dark × slate × accent).
    static QColor resolved(PlazaToken token, const PlazaResolution& resolution);

    // The accent table, indexed by the accent's case order.
    static const PlazaAccentShades& accentShades(PlazaAccentColor accent);

    // 0xRRGGBB at an opacity, in sRGB.
    static QColor rgb(PlazaRGB value, double alpha = 1);

    // Typefaces: the system font at the given size in device-independent pixels (the
    // point sizes of the design are logical pixels on screen).
    struct Typeface {
        static const QFont& pageTitle();     // 26 bold
        static const QFont& sectionTitle();  // 16 medium
        static const QFont& dialogTitle();   // 18 semibold
        static const QFont& body();          // 14
        static const QFont& bodyStrong();    // 14 medium
        static const QFont& small();         // 12
        static const QFont& metric();        // 24 semibold
        static const QFont& badge();         // 12 medium
        static const QFont& mono();          // 13 monospaced, the face named by monoFamilies()
        // The monospace faces asked for, in order of preference.
        static QStringList monoFamilies();
        // The system font at any size and weight (symbols, one-off texts).
        static QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    };
};
