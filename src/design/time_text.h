// Times of day, days, phone numbers and file sizes as the screens show them: one form for the
// whole client, from the user's locale.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace plaza::ui {
// A time of day in the locale's short form, always without seconds ("10:20 AM", "10:20").
QString shortTime(const QTime& time, const QLocale& locale = QLocale());

enum class DayForm {
    abbreviated,  // "Dec 16, 2025"
    monthDay,     // "Dec 16"
    weekday,      // "Tue"
    full,         // "Tuesday, December 16, 2025"
    weekdayMonthDay,  // "Tuesday, December 16"
    shortWeekdayMonthDay,  // "Tue, Dec 16"
};
// A calendar day in the locale's pattern for the form (the C locale reads as US English). The
// day is written as it is, whatever the time zone.
QString dayText(const QDate& day, DayForm form, const QLocale& locale = QLocale());
// A day in a list: month and day within `today`'s year, with the year otherwise.
QString listDay(const QDate& day, const QDate& today, const QLocale& locale = QLocale());
// A phone number as people read it: US numbers of ten digits (or eleven starting with 1) as
// "(512) 555-0126"; anything else as it was given.
QString phoneText(const QString& number);
// A file's size in decimal units to one decimal, as people read sizes ("2.4 MB", "1.5 kB",
// "999 bytes").
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale());
}  // namespace plaza::ui
