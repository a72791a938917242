#include "chat/chat_time.h"

#include "design/time_text.h"

#include <QLocale>
#include <QTimeZone>

namespace MessagesTime {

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
