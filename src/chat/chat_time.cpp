#include "chat/chat_time.h"

#include "design/time_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace MessagesTime {

std::optional<QDateTime> date(const QString& text) {
    // Date, "T" or one space, time, optional fraction, optional zone ("Z", +hh, +hhmm, +hh:mm).
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,9}))?"
        "(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (!day.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int msec = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty()) msec = (fraction + QStringLiteral("00")).left(3).toInt();
    int offset = 0;
    if (const QString zone = m.captured(8); !zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    QDateTime utc(day, QTime(hour, minute, second, msec), Qt::UTC);
    return utc.addSecs(-offset);
}

QString dayLabel(const QDateTime& date, const QDateTime& now) {
    const QDate d = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (d == today) return QStringLiteral("Today");
    if (d == today.addDays(-1)) return QStringLiteral("Yesterday");
    const QLocale locale;
    if (d.year() == today.year()) return locale.toString(d, QStringLiteral("dddd, MMMM d"));
    return locale.toString(d, QStringLiteral("dddd, MMMM d, yyyy"));
}

QString timeLabel(const QDateTime& date) { return plaza::ui::shortTime(date.toLocalTime().time()); }

}  // namespace MessagesTime
