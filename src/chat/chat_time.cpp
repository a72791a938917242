/*
 * Turns a timestamp into the chat's day and clock labels, after converting it to local time, so a
 * message from late evening UTC can fall on the reader's next day.
 */
#include "chat/chat_time.h"

#include "design/time_text.h"

#include <QTimeZone>

namespace MessagesTime {

QString dayLabel(const QDateTime& date, const QDateTime& now) {
    const QDate d = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (d == today) return QStringLiteral("Today");
    if (d == today.addDays(-1)) return QStringLiteral("Yesterday");
    return plaza::ui::dayText(d, d.year() == today.year() ? plaza::ui::DayForm::weekdayMonthDay : plaza::ui::DayForm::full);
}

QString timeLabel(const QDateTime& date) { return plaza::ui::shortTime(date.toLocalTime().time()); }

}  // namespace MessagesTime
