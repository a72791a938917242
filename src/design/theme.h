// The current appearance of the client and the routines that change it.
//
// PlazaTheme holds the three process-wide switches colours are resolved against (dark or
// light, the slate flag, the accent choice) and emits changed() once whenever any of them
// moves, so every themed widget repaints. It also keeps the application palette in step
// with the tokens so plain Qt widgets (fields, scroll bars, check boxes) match.
//
// Dark or light: the account's background picks it (sky light, night and slate dark); the
// automatic background follows the desktop's colour scheme, read from the desktop portal
// (org.freedesktop.appearance color-scheme) and followed while it changes; light when
// there is no portal.
#pragma once

#include "design/tokens.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QSettings>
#include <optional>

class PlazaTheme : public QObject {
    Q_OBJECT
public:
    // The one theme of the process, created on first use and owned by the application
    // object.
    static PlazaTheme& instance();

    PlazaResolution resolution() const;
    bool isDark() const { return resolution().dark; }
    QColor color(PlazaToken token) const { return PlazaTokens::resolved(token, resolution()); }

    bool slateEnabled() const { return m_slate; }
    void setSlateEnabled(bool on);
    PlazaAccentColor accentChoice() const { return m_accent; }
    void setAccentChoice(PlazaAccentColor accent);
    // The application's own appearance: dark true/false, or none to follow the desktop.
    std::optional<bool> appearanceOverride() const { return m_override; }
    void setAppearanceOverride(std::optional<bool> dark);
    // Both of the account background's switches at once (one repaint).
    void setAppearance(bool slate, std::optional<bool> dark);
    // The desktop's colour scheme (true for "prefer dark").
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);

    // Makes every themed view resolve its colours again.
    void refresh();

    // Starts reading and following the desktop portal's colour scheme. Without a session
    // bus or a portal the scheme stays light.
    void watchSystemColorScheme();

    // The Qt palette built from the tokens for a resolution.
    static QPalette paletteFor(const PlazaResolution& resolution);
    // Whether changes are pushed into QApplication's palette (on by default).
    void setManagesApplicationPalette(bool on);

    // Maps the portal's color-scheme value (0 none, 1 prefer dark, 2 prefer light).
    static bool portalValueMeansDark(const QVariant& value);

signals:
    // Any of the switches changed, or refresh() was called.
    void changed();

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    explicit PlazaTheme(QObject* parent);
    template <class F> void mutate(F&& change);
    void announce();

    bool m_slate = false;
    PlazaAccentColor m_accent = PlazaAccentColor::blue;
    std::optional<bool> m_override;
    bool m_systemDark = false;
    bool m_managesPalette = true;
    bool m_watching = false;
};

// The routines that apply the account's appearance to the whole application.
namespace PlazaAppearance {

// Sets the slate flag (on exactly for slate) and the application's appearance (sky light,
// night and slate dark, automatic follows the desktop); views repaint once.
void apply(PlazaBackground background);
// Makes every view resolve its colours again; called after each change of the accent
// choice.
void refresh();

// The preferences of the appearance. The settings object is the application's QSettings
// unless a caller passes its own.
inline constexpr const char* kAccentKey = "plaza.accent";
inline constexpr const char* kTextSizeKey = "plaza.textSize";
// A missing or unknown stored accent is blue.
PlazaAccentColor storedAccent(const QSettings& settings = QSettings());
void saveAccent(PlazaAccentColor accent, QSettings& settings);
void saveAccent(PlazaAccentColor accent);
// The stored text-size text ("standard" when none).
QString storedTextSizeText(const QSettings& settings = QSettings());
PlazaTextSize storedTextSize(const QSettings& settings = QSettings());
void saveTextSizeText(const QString& raw);

// The one sequence every accent change follows: store it (unless `store` is false, as at
// start where it was just read), then, only when it differs from the theme's accent
// choice, set the choice and refresh.
void useAccent(PlazaAccentColor accent, bool store = true);

}  // namespace PlazaAppearance
