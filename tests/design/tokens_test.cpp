/*
 * Checks how colour tokens turn into concrete colours, and how the appearance settings, the live
 * theme and the fonts behave around them. The value tests pass a PlazaResolution (dark, slate,
 * accent) straight to resolve() and compare the result with a literal RGB and alpha, so they need
 * no theme state. The PlazaTheme tests instead change the shared theme instance and the stored
 * settings, then read colours back through current(), color() and the application palette. Because
 * that state outlives a test, they set their starting point first and put changed values back or
 * remove them.
 */
#include "design/theme.h"
#include "design/tones.h"

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// One row of the resolution table: the colour to resolve, the setting to resolve it in, and the
// RGB and alpha that must come out.
struct Expect {
    PlazaColor color;
    PlazaResolution resolution;
    PlazaRGB rgb;
    double alpha;
};

// Builds the wanted colour through the tokens' own rgb() helper. QColor equality compares the
// stored components exactly, so a fractional alpha such as 0.45 has to be rounded the same way on
// both sides.
QColor expected(PlazaRGB rgb, double alpha) { return PlazaTokens::rgb(rgb, alpha); }

// The fields are dark, slate and accent, in that order.
constexpr PlazaResolution light{false, false, PlazaAccentColor::blue};
constexpr PlazaResolution dark{true, false, PlazaAccentColor::blue};
constexpr PlazaResolution slate{true, true, PlazaAccentColor::blue};
// Slate switched on without dark, a pair that must give the plain light colours.
constexpr PlazaResolution lightSlate{false, true, PlazaAccentColor::blue};

// Takes its argument by value, so the shared constants above keep their blue accent.
PlazaResolution with(PlazaResolution r, PlazaAccentColor a) {
    r.accent = a;
    return r;
}

TEST(PlazaTokens, ResolveByAppearanceSlateAndAccent) {
    // The rows cover each way a value is picked. For example, muted is 0x2C2C2E in dark and
    // 0x20313E once slate is added, while accent with green in dark is the green base 0x30D158 at
    // alpha 0.2.
    const Expect cases[] = {
        {PlazaTokens::muted, light, 0xE8EFF7, 1},
        {PlazaTokens::muted, dark, 0x2C2C2E, 1},
        {PlazaTokens::muted, slate, 0x20313E, 1},
        {PlazaTokens::foreground, dark, 0xF6F7F9, 1},
        {PlazaTokens::foreground, slate, 0xF6F7F9, 1},  // no slate value: keeps dark
        {PlazaTokens::card, lightSlate, 0xFFFFFF, 1},   // slate acts only in dark
        {PlazaTokens::background, lightSlate, 0xF6FAFE, 1},
        {PlazaTokens::input, slate, 0x526B7A, 1},
        {PlazaTokens::card, slate, 0x172633, 1},
        {PlazaTokens::accent, with(dark, PlazaAccentColor::green), 0x30D158, 0.2},
        {PlazaTokens::primaryHover, with(light, PlazaAccentColor::graphite), 0x4A525C, 1},
        {PlazaTokens::primary, with(slate, PlazaAccentColor::orange), 0xFF9F0A, 1},  // accent ignores slate
        {PlazaTokens::brandTint, with(light, PlazaAccentColor::purple), 0x7A4FD6, 0.06},
        {PlazaTokens::sidebarBorder, dark, 0x000000, 0.5},
        {PlazaTokens::shadowCard, light, 0x12294D, 0.04},
        {PlazaTokens::sidebarAccent, dark, 0xF6F7F9, 0.08},
        {PlazaCardWell::fill, light, 0xE8EFF7, 0.45},
        {PlazaTokens::primary.opacity(0.6), with(light, PlazaAccentColor::red), 0xD92C2C, 0.6},
        {PlazaColor::clear(), dark, 0x000000, 0},
    };
    for (const Expect& c : cases) {
        // The message names the row by its RGB in hex and its two flags, since every row fails at
        // this same line.
        EXPECT_EQ(c.color.resolve(c.resolution), expected(c.rgb, c.alpha))
            << "rgb " << std::hex << c.rgb << " dark " << c.resolution.dark << " slate " << c.resolution.slate;
    }
}

TEST(PlazaTokens, AccentTableEveryAccentBothShades) {
    struct Row {
        PlazaAccentColor accent;
        PlazaRGB baseLight, baseDark, hoverLight, hoverDark;
    };
    const Row rows[] = {
        {PlazaAccentColor::blue, 0x1F61E0, 0x0A84FF, 0x1A53C2, 0x409CFF},
        {PlazaAccentColor::purple, 0x7A4FD6, 0xBF5AF2, 0x6842BC, 0xD07BFF},
        {PlazaAccentColor::pink, 0xD6337E, 0xFF6AC1, 0xB82A6B, 0xFF8AD0},
        {PlazaAccentColor::red, 0xD92C2C, 0xFF6B6B, 0xB82424, 0xFF8A8A},
        {PlazaAccentColor::orange, 0xD9651C, 0xFF9F0A, 0xB85416, 0xFFB340},
        {PlazaAccentColor::green, 0x1F9D55, 0x30D158, 0x198447, 0x5CDC7C},
        {PlazaAccentColor::graphite, 0x5B6470, 0x98A2B3, 0x4A525C, 0xAEB7C5},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PlazaTokens::primary.resolve(with(light, r.accent)), expected(r.baseLight, 1));
        EXPECT_EQ(PlazaTokens::primary.resolve(with(dark, r.accent)), expected(r.baseDark, 1));
        EXPECT_EQ(PlazaTokens::primaryHover.resolve(with(light, r.accent)), expected(r.hoverLight, 1));
        // Uses slate where the base colour above used dark, so it also shows that slate takes the
        // accent's dark shade: blue hover is 0x409CFF here.
        EXPECT_EQ(PlazaTokens::primaryHover.resolve(with(slate, r.accent)), expected(r.hoverDark, 1));
    }
}

TEST(PlazaTokens, CachedPaletteMatchesDirectResolutionEverywhere) {
    // Includes slate without dark, so the cache must hold an entry for that pair too.
    for (bool d : {false, true})
        for (bool s : {false, true})
            for (PlazaAccentColor a : plaza::appearance::allAccents()) {
                const PlazaResolution r{d, s, a};
                // Walks the tokens by number, which needs the PlazaToken values to run from 0 to
                // kPlazaTokenCount - 1 without gaps.
                for (int i = 0; i < kPlazaTokenCount; ++i) {
                    const auto t = static_cast<PlazaToken>(i);
                    // Stops at the first mismatch, because one wrong cache entry could otherwise
                    // repeat across many combinations.
                    ASSERT_EQ(PlazaTokens::resolved(t, r), PlazaTokens::token(t).resolve(r)) << PlazaTokens::tokenName(t).toStdString();
                }
            }
    EXPECT_EQ(PlazaTokens::tokenName(PlazaToken::cardRing), QStringLiteral("cardRing"));
    EXPECT_EQ(PlazaTokens::tokenName(PlazaToken::background), QStringLiteral("background"));
}

TEST(PlazaTone, ColoursFollowTokens) {
    const PlazaResolution pinkLight = with(light, PlazaAccentColor::pink);
    const PlazaResolution pinkDark = with(dark, PlazaAccentColor::pink);
    // The brand background is the accent's base colour made translucent, at 0.12 in light and
    // twice that in dark. The brand foreground is the same base at full strength.
    EXPECT_EQ(plaza::tone::background(PlazaTone::brand).resolve(pinkLight), expected(0xD6337E, 0.12));
    EXPECT_EQ(plaza::tone::background(PlazaTone::brand).resolve(pinkDark), expected(0xFF6AC1, 0.24));
    EXPECT_EQ(plaza::tone::foreground(PlazaTone::brand).resolve(pinkDark), expected(0xFF6AC1, 1));
    EXPECT_EQ(plaza::tone::background(PlazaTone::neutral).resolve(slate), expected(0x20313E, 1));
    EXPECT_EQ(plaza::tone::foreground(PlazaTone::neutral).resolve(slate), expected(0xE6E9EE, 1));
    EXPECT_EQ(plaza::tone::background(PlazaTone::outline).resolve(light).alpha(), 0);
    // Compares the unresolved colours, so the match does not depend on any one appearance.
    EXPECT_EQ(plaza::tone::foreground(PlazaTone::outline), PlazaTokens::foreground);
    for (PlazaTone t : plaza::tone::all())
        if (t != PlazaTone::outline) {
            // Outline is left out because its background is fully transparent. Brand passes with
            // its 0.12.
            EXPECT_GT(plaza::tone::background(t).resolve(light).alphaF(), 0.1);
        }
    EXPECT_EQ(plaza::tone::fromPill(PlazaPillTone::warn), PlazaTone::warning);
    EXPECT_EQ(plaza::tone::fromPill(PlazaPillTone::good), PlazaTone::success);
    // Aliases are the tokens themselves.
    for (const auto& r : {light, dark, slate}) EXPECT_EQ(PlazaVisualStyle::surface.resolve(r), PlazaTokens::card.resolve(r));
    EXPECT_EQ(PlazaVisualStyle::blue, PlazaTokens::primary);
    EXPECT_EQ(PlazaVisualStyle::subtle, PlazaTokens::muted);
    // The word "muted" differs between the two sets: in PlazaVisualStyle it is the muted
    // foreground, and the token called muted goes by subtle there.
    EXPECT_EQ(PlazaVisualStyle::muted, PlazaTokens::mutedForeground);
}

TEST(PlazaAppearanceValues, RawValuesAndNames) {
    using namespace plaza::appearance;
    EXPECT_EQ(name(PlazaAccentColor::graphite), QStringLiteral("Graphite"));
    EXPECT_EQ(name(PlazaAccentColor::red), QStringLiteral("Red"));
    // Parsing takes the exact lower-case raw value, so the display name "Green" is refused just
    // like an unknown or empty string.
    EXPECT_EQ(accent(QStringLiteral("Green")), std::nullopt);
    EXPECT_EQ(accent(QStringLiteral("teal")), std::nullopt);
    EXPECT_EQ(accent(QString()), std::nullopt);
    EXPECT_EQ(accent(QStringLiteral("green")), PlazaAccentColor::green);
    // Unlike accent(), this falls back to a usable value instead of returning nothing, and case
    // matters here as well.
    EXPECT_EQ(textSizeOrStandard(QStringLiteral("Large")), PlazaTextSize::standard);
    EXPECT_EQ(textSizeOrStandard(QStringLiteral("larger")), PlazaTextSize::larger);
    EXPECT_EQ(background(QStringLiteral("auto")), PlazaBackground::automatic);
    // The raw text is "auto" although the enumerator is automatic, so it cannot be derived from
    // the enumerator's name.
    EXPECT_EQ(rawValue(PlazaBackground::automatic), QStringLiteral("auto"));
    EXPECT_EQ(modeFor(PlazaBackground::slate), PlazaAppearanceMode::dark);
    // The two mappings are not inverses: slate maps to dark, and dark maps back to night.
    EXPECT_EQ(backgroundFor(PlazaAppearanceMode::dark), PlazaBackground::night);
    EXPECT_EQ(backgroundFor(PlazaAppearanceMode::automatic), PlazaBackground::automatic);
    EXPECT_EQ(title(PlazaSettingsPane::account), QStringLiteral("My account"));
    EXPECT_EQ(pane(QStringLiteral("Account")), std::nullopt);
}

TEST(PlazaTheme, ApplyAndAccentAnnounceOnceAndResolve) {
    PlazaTheme& theme = PlazaTheme::instance();
    // The theme is one instance for the whole program, so a known state is set before the spy is
    // attached and these first changes are not counted.
    theme.setSystemDark(false);
    PlazaAppearance::apply(PlazaBackground::night);
    QSignalSpy spy(&theme, &PlazaTheme::changed);

    PlazaAppearance::apply(PlazaBackground::night);  // same again: nothing to repaint
    EXPECT_EQ(spy.count(), 0);

    // Night and slate are both dark, yet the switch still has to announce itself because the
    // colours differ.
    PlazaAppearance::apply(PlazaBackground::slate);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(theme.slateEnabled());
    EXPECT_EQ(PlazaTokens::muted.current(), expected(0x20313E, 1));
    EXPECT_EQ(theme.color(PlazaToken::border), expected(0x39505F, 1));

    PlazaAppearance::apply(PlazaBackground::night);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(theme.slateEnabled());
    EXPECT_EQ(PlazaTokens::muted.current(), expected(0x2C2C2E, 1));

    // Automatic follows the desktop scheme.
    PlazaAppearance::apply(PlazaBackground::automatic);
    EXPECT_FALSE(theme.isDark());
    // The desktop turning dark is enough; no further apply() is needed under automatic.
    theme.setSystemDark(true);
    EXPECT_TRUE(theme.isDark());
    PlazaAppearance::apply(PlazaBackground::sky);
    // Sky is a fixed light choice, so it stays light while the desktop is still dark.
    EXPECT_FALSE(theme.isDark());
    theme.setSystemDark(false);

    // Restarts the count after the desktop and background changes above, so only accent signals
    // are measured.
    spy.clear();
    PlazaAppearance::useAccent(PlazaAccentColor::pink);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::pink);
    EXPECT_EQ(PlazaTokens::primary.current(), expected(0xD6337E, 1));
    PlazaAppearance::useAccent(PlazaAccentColor::pink);
    EXPECT_EQ(spy.count(), 1);
    // Refresh announces even though nothing changed, unlike choosing the same accent again, which
    // left the count at 1.
    PlazaAppearance::refresh();
    EXPECT_EQ(spy.count(), 2);
    // The application palette follows.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), expected(0xD6337E, 1));
    // The accent is stored and the theme is shared, so leaving pink would carry over into later
    // tests.
    PlazaAppearance::useAccent(PlazaAccentColor::blue);
}

TEST(PlazaTheme, StoredPreferencesReadStrictly) {
    // Writes the keys directly to reach values the typed setters would not store.
    QSettings s;
    s.setValue("plaza.accent", "Green");
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::blue);
    s.setValue("plaza.accent", "green");
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    // With no key at all the result is blue, the same as for an unreadable value.
    s.remove("plaza.accent");
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::blue);
    s.setValue("plaza.textSize", "Larger");
    EXPECT_EQ(PlazaAppearance::storedTextSize(), PlazaTextSize::standard);
    s.remove("plaza.textSize");
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("standard"));
}

TEST(PlazaTheme, PortalValue) {
    // The value may arrive wrapped in a D-Bus variant or bare, and both are accepted. Only the
    // number 1 means dark in these cases; 0, 2 and the text "dark" do not.
    EXPECT_TRUE(PlazaTheme::portalValueMeansDark(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    EXPECT_FALSE(PlazaTheme::portalValueMeansDark(QVariant::fromValue(QDBusVariant(QVariant(uint(2))))));
    EXPECT_FALSE(PlazaTheme::portalValueMeansDark(QVariant(uint(0))));
    EXPECT_TRUE(PlazaTheme::portalValueMeansDark(QVariant(uint(1))));
    EXPECT_FALSE(PlazaTheme::portalValueMeansDark(QVariant(QStringLiteral("dark"))));
}

}  // namespace

// The test programs draw with their own font set (support/fonts.conf); the client names its
// monospace face instead of taking whatever the "monospace" alias points at, so another
// monospace package on the machine changes nothing.
TEST(PlazaTypeface, TestFontsAndTheNamedMonospaceFace) {
    // Checked first, because the family names below depend on this font set being in use.
    EXPECT_TRUE(qgetenv("FONTCONFIG_FILE").endsWith("support/fonts.conf"));
    const QFont& mono = PlazaTokens::Typeface::mono();
    EXPECT_EQ(mono.families().value(0), QStringLiteral("DejaVu Sans Mono"));
    // The size is set in pixels; a font sized in points would report -1 here.
    EXPECT_EQ(mono.pixelSize(), 13);
    // QFont holds the family that was asked for, while QFontInfo reports the one actually matched,
    // so both are checked.
    const QFontInfo monoInfo(mono);
    EXPECT_EQ(monoInfo.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(monoInfo.fixedPitch());
    EXPECT_EQ(QFontInfo(PlazaTokens::Typeface::body()).family(), QStringLiteral("DejaVu Sans"));
    // A family the test set does not hold falls back within it.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Noto Sans Mono"))).family(), QStringLiteral("DejaVu Sans"));
}
