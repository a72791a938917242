#include "agent/quill_time.h"

#include "design/time_text.h"

#include <QLocale>
#include <QRegularExpression>


namespace NativeQuillTime {

std::optional<QDateTime> parse(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?(Z|[+-][0-9]{2}:[0-9]{2})")));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int ms = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty()) ms = (fraction + QStringLiteral("00")).left(3).toInt();
    int offsetSeconds = 0;
    if (const QString zone = m.captured(8); zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt(), minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    QDateTime local(date, QTime(hour, minute, second, ms), Qt::UTC);
    return local.addSecs(-offsetSeconds);
}

QString label(const QString& text, const QDateTime& now) {
    const auto instant = parse(text);
    if (!instant) return {};
    const QDateTime here = instant->toLocalTime();
    const QLocale locale;
    const QString time = plaza::ui::shortTime(here.time(), locale);
    if (here.date() == now.toLocalTime().date()) return time;
    return locale.toString(here.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") + time;
}

QString label(const QString& text) { return label(text, QDateTime::currentDateTime()); }

QString format(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

}  // namespace NativeQuillTime
