// Reading and labelling chat timestamps. The service sends ISO 8601 date-times (with "Z", an
// offset, or fractional seconds) or the SQL form "2024-05-01 10:20:30"; a time without a zone
// is UTC and a time with an offset keeps it. Anything else reads as no time.
#pragma once

#include <QDateTime>
#include <QString>

#include "records/service_time.h"
#include <optional>

namespace MessagesTime {

// The forms of a server timestamp that chat reads (plazaReadServiceTime); any other text (a
// date without a time of day, a word, an impossible day or hour) is no time.
inline constexpr PlazaServiceTimeForms forms{.spaceSeparator = true, .zoneless = true, .compactOffset = true, .hourOffset = true};

// The label of a day divider: "Today", "Yesterday", else the weekday, month and day
// ("Wednesday, May 1"), with the year when it is not the year of `now`. Local calendar.
QString dayLabel(const QDateTime& date, const QDateTime& now);

// The time of day alone in the short locale form, local time ("10:20 AM").
QString timeLabel(const QDateTime& date);

}  // namespace MessagesTime
