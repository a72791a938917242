/*
 * Turns a badge label into a number and broadcasts it as a D-Bus signal, to which no answer is
 * awaited. The label is kept before the bus is tried, so label() is right even without a
 * connection.
 */
#include "platform/badge_launcher.h"

#include <QDBusMessage>
#include <QVariantMap>

PlazaLauncherBadge::PlazaLauncherBadge() = default;
PlazaLauncherBadge::PlazaLauncherBadge(const QDBusConnection& bus) : m_bus(bus) {}

std::optional<qint64> PlazaLauncherBadge::countOf(const QString& label) {
    const QString text = label.trimmed();
    qsizetype digits = 0;
    // Twelve digits always fit a qint64, so the conversion cannot overflow.
    while (digits < text.size() && digits < 12 && text.at(digits) >= QLatin1Char('0') &&
           text.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits == 0) return std::nullopt;
    const qint64 n = text.left(digits).toLongLong();
    // "0" gives none, which hides the badge instead of showing a zero.
    if (n <= 0) return std::nullopt;
    return n;
}

void PlazaLauncherBadge::setLabel(const QString& label) {
    m_label = label;
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected()) return;
    const std::optional<qint64> count = countOf(label);
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count.value_or(0)));
    // A label without a count is sent too, since that is what clears a number shown earlier.
    properties.insert(QStringLiteral("count-visible"), count.has_value());
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(objectPath), QLatin1String(interface),
                                                     QStringLiteral("Update"));
    signal << QString::fromLatin1(appUri) << properties;
    m_bus->send(signal);
}
