/*
 * Holds the appearance state (system darkness, an optional override, slate and accent) and tells
 * the widgets when the resulting look changes. The setters go through mutate, which compares the
 * resolution before and after and calls announce only on a difference. System darkness comes from
 * the desktop portal over D-Bus, through one asynchronous read and then change signals. The
 * PlazaAppearance functions turn the user's choices into theme state and keep accent and text size
 * in the settings.
 */
#include "design/theme.h"

#include "platform/text_size_setting.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // Peels one wrapper per round and stops at the first plain value: a uint inside two variants
    // is reached after two rounds, and the third breaks out. The limit keeps the loop finite.
    for (int i = 0; i < 3; ++i) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
            QDBusVariant inner;
            arg >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

}  // namespace

PlazaTheme& PlazaTheme::instance() {
    static QPointer<PlazaTheme> theme;
    // The application owns the theme and deletes it as a child. The QPointer then turns null, so a
    // later call builds a fresh theme instead of returning a dangling reference.
    if (!theme) theme = new PlazaTheme(QCoreApplication::instance());
    return *theme;
}

PlazaTheme::PlazaTheme(QObject* parent) : QObject(parent) {}

PlazaResolution PlazaTheme::resolution() const {
    // An override wins over the system value; without one the system decides.
    return PlazaResolution{m_override.value_or(m_systemDark), m_slate, m_accent};
}

// Setters store their value even when nothing is announced. With the override at dark, a system
// switch from light to dark leaves the resolution equal and emits nothing, but the new system
// value counts once the override is cleared.
template <class F> void PlazaTheme::mutate(F&& change) {
    const PlazaResolution before = resolution();
    change();
    if (resolution() != before) announce();
}

void PlazaTheme::announce() {
    // The palette is replaced before the signal, so slots already find the new application
    // palette. Only a QApplication has a widget palette to set.
    if (m_managesPalette && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(paletteFor(resolution()));
    emit changed();
}

void PlazaTheme::setSlateEnabled(bool on) {
    mutate([&] { m_slate = on; });
}

void PlazaTheme::setAccentChoice(PlazaAccentColor accent) {
    mutate([&] { m_accent = accent; });
}

void PlazaTheme::setAppearanceOverride(std::optional<bool> dark) {
    mutate([&] { m_override = dark; });
}

void PlazaTheme::setAppearance(bool slate, std::optional<bool> dark) {
    // Both fields change within one mutate, so listeners get at most one signal. Going from slate
    // to sky in two steps would first announce a dark look without slate.
    mutate([&] {
        m_slate = slate;
        m_override = dark;
    });
}

void PlazaTheme::setSystemDark(bool dark) {
    mutate([&] { m_systemDark = dark; });
}

// Skips the comparison in mutate, so listeners update even when the resolution is the same.
void PlazaTheme::refresh() { announce(); }

// Switching on installs the palette at once and also emits changed; switching off leaves the last
// palette in place.
void PlazaTheme::setManagesApplicationPalette(bool on) {
    m_managesPalette = on;
    if (on) announce();
}

QPalette PlazaTheme::paletteFor(const PlazaResolution& r) {
    auto c = [&](PlazaToken t) { return PlazaTokens::resolved(t, r); };
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(PlazaToken::background));
        p.setColor(group, QPalette::WindowText, c(PlazaToken::foreground));
        p.setColor(group, QPalette::Base, c(PlazaToken::card));
        p.setColor(group, QPalette::AlternateBase, c(PlazaToken::muted));
        p.setColor(group, QPalette::Text, c(PlazaToken::foreground));
        p.setColor(group, QPalette::Button, c(PlazaToken::card));
        p.setColor(group, QPalette::ButtonText, c(PlazaToken::foreground));
        p.setColor(group, QPalette::BrightText, c(PlazaToken::primaryForeground));
        p.setColor(group, QPalette::Highlight, c(PlazaToken::primary));
        p.setColor(group, QPalette::HighlightedText, c(PlazaToken::primaryForeground));
        p.setColor(group, QPalette::Link, c(PlazaToken::primary));
        p.setColor(group, QPalette::LinkVisited, c(PlazaToken::primary));
        p.setColor(group, QPalette::PlaceholderText, c(PlazaToken::faint));
        p.setColor(group, QPalette::ToolTipBase, c(PlazaToken::popover));
        p.setColor(group, QPalette::ToolTipText, c(PlazaToken::foreground));
        p.setColor(group, QPalette::Light, c(PlazaToken::card));
        p.setColor(group, QPalette::Midlight, c(PlazaToken::borderSubtle));
        p.setColor(group, QPalette::Mid, c(PlazaToken::border));
        p.setColor(group, QPalette::Dark, c(PlazaToken::input));
        p.setColor(group, QPalette::Shadow, c(PlazaToken::shadowPopover));
    }
    // Must follow the loop, which gives the disabled group the normal text colours too.
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(PlazaToken::faint));
    p.setColor(QPalette::Disabled, QPalette::Text, c(PlazaToken::faint));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(PlazaToken::faint));
    return p;
}

bool PlazaTheme::portalValueMeansDark(const QVariant& value) {
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // In the portal's colour scheme 1 means prefer dark, so 0 (no preference), 2 (prefer light)
    // and values that are not numbers all give false.
    return ok && scheme == 1;
}

void PlazaTheme::watchSystemColorScheme() {
    if (m_watching) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Set only once the bus is connected, so a call made without a session bus can be repeated
    // later, while a second successful call adds no second subscription.
    m_watching = true;
    // Subscribes before reading, so a change made while the read is under way is not missed. The
    // string-based slot must keep matching the signature of portalSettingChanged.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    call << kAppearanceNamespace << kColorSchemeKey;
    // The call is asynchronous, so a slow portal does not block the interface; after 3000 ms it
    // ends as an error, and the handler returns without touching the system value.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // No portal, or no such setting: the desktop counts as light.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        setSystemDark(portalValueMeansDark(reply.arguments().constFirst()));
    });
}

void PlazaTheme::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    // The portal sends this signal for other settings as well.
    if (nameSpace != kAppearanceNamespace || key != kColorSchemeKey) return;
    setSystemDark(portalValueMeansDark(value.variant()));
}

namespace PlazaAppearance {

void apply(PlazaBackground background) {
    PlazaTheme& theme = PlazaTheme::instance();
    // Stays empty for automatic, which clears the override and lets the system decide. Night and
    // slate are both dark and differ only in the slate flag.
    std::optional<bool> dark;
    switch (background) {
    case PlazaBackground::sky: dark = false; break;
    case PlazaBackground::night:
    case PlazaBackground::slate: dark = true; break;
    case PlazaBackground::automatic: break;
    }
    theme.setAppearance(background == PlazaBackground::slate, dark);
}

void refresh() { PlazaTheme::instance().refresh(); }

PlazaAccentColor storedAccent(const QSettings& settings) {
    // A missing or unrecognised entry gives blue.
    return plaza::appearance::accent(settings.value(QLatin1String(kAccentKey)).toString()).value_or(PlazaAccentColor::blue);
}

void saveAccent(PlazaAccentColor accent, QSettings& settings) {
    settings.setValue(QLatin1String(kAccentKey), plaza::appearance::rawValue(accent));
}

void saveAccent(PlazaAccentColor accent) {
    QSettings settings;
    saveAccent(accent, settings);
}

// Returns the stored text unparsed; storedTextSize turns it into a size.
QString storedTextSizeText(const QSettings& settings) {
    return settings.value(QLatin1String(kTextSizeKey), QStringLiteral("standard")).toString();
}

PlazaTextSize storedTextSize(const QSettings& settings) {
    return plaza::appearance::textSizeOrStandard(storedTextSizeText(settings));
}

void saveTextSizeText(const QString& raw) {
    // Through the one writer, so open screens hear of the change.
    PlazaTextSizeSetting::instance().store(raw);
}

// With store false the accent changes only in the running theme, and storedAccent keeps returning
// the earlier choice. With store true it is written even if the theme already uses it.
void useAccent(PlazaAccentColor accent, bool store) {
    if (store) saveAccent(accent);
    PlazaTheme& theme = PlazaTheme::instance();
    if (theme.accentChoice() != accent) {
        theme.setAccentChoice(accent);
    }
}

}  // namespace PlazaAppearance
