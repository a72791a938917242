// The appearance values the account holds and the client keeps locally: background,
// accent colour, chat text size, the Settings window's appearance modes and panes.
// Each travels over the wire and in the preferences as its raw text.
#pragma once

#include <QList>
#include <QString>
#include <optional>

// The account's background. sky is light, night dark, slate the navy dark, auto follows
// the desktop.
enum class PlazaBackground { automatic, sky, night, slate };

// The accent colour. The case order indexes the accent table of the tokens and is the
// order of the swatches.
enum class PlazaAccentColor { blue, purple, pink, red, orange, green, graphite };

// The chat text size.
enum class PlazaTextSize { standard, large, larger };

// The three choices of the Appearance pane.
enum class PlazaAppearanceMode { light, dark, automatic };

// The panes of the Settings window, in sidebar order.
enum class PlazaSettingsPane { appearance, quill, files, photos, general, account };

namespace plaza::appearance {

QString rawValue(PlazaBackground value);
QString rawValue(PlazaAccentColor value);
QString rawValue(PlazaTextSize value);
QString rawValue(PlazaAppearanceMode value);
QString rawValue(PlazaSettingsPane value);

// Exact, case-sensitive matches of the raw values; anything else gives none.
std::optional<PlazaBackground> background(const QString& raw);
std::optional<PlazaAccentColor> accent(const QString& raw);
std::optional<PlazaTextSize> textSize(const QString& raw);
std::optional<PlazaAppearanceMode> mode(const QString& raw);
std::optional<PlazaSettingsPane> pane(const QString& raw);

// "large" and "larger" give their sizes; every other text is standard.
PlazaTextSize textSizeOrStandard(const QString& raw);

const QList<PlazaAccentColor>& allAccents();
const QList<PlazaTextSize>& allTextSizes();
const QList<PlazaAppearanceMode>& allModes();
const QList<PlazaSettingsPane>& allPanes();

// The accent's raw value with its first character upper-cased ("Graphite").
QString name(PlazaAccentColor accent);
// "Standard", "Large", "Larger".
QString label(PlazaTextSize size);
// "Light", "Dark", "Auto".
QString label(PlazaAppearanceMode mode);
// The pane's sidebar title and symbol.
QString title(PlazaSettingsPane pane);
QString symbol(PlazaSettingsPane pane);

// The background a mode sends to the account, and the mode shown for a background
// (night and slate both show Dark).
PlazaBackground backgroundFor(PlazaAppearanceMode mode);
PlazaAppearanceMode modeFor(PlazaBackground background);

}  // namespace plaza::appearance
