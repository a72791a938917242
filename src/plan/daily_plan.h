// Shifts of a personal time clock: clock in, clock out, whether a shift is open, a short label
// for a duration, and the JSON form in which the company time clock keeps its list. Pure: each
// operation gives a new list and never changes its input.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

namespace PlazaDailyPlan {

// One shift: opened by clocking in, closed by clocking out (no end while it is open).
struct Shift {
    QDateTime start;
    std::optional<QDateTime> end;
    bool operator==(const Shift&) const = default;
};

// True exactly when the list is not empty and its last shift has no end.
bool isClockedIn(const QList<Shift>& shifts);
// The list with a new open shift starting at `at`; unchanged when already clocked in.
QList<Shift> clockIn(const QList<Shift>& shifts, const QDateTime& at);
// The list with its open last shift closed at the later of its start and `at`; unchanged when
// not clocked in.
QList<Shift> clockOut(const QList<Shift>& shifts, const QDateTime& at);
// "<hours>h <minutes, two digits>m" of the whole minutes in `seconds` (cut toward zero; any
// negative duration, and any number that is not finite or beyond a signed 64-bit count of
// seconds, gives "0h 00m").
QString durationLabel(double seconds);

// Seconds since 2001-01-01 00:00:00 UTC, the unit of the stored form.
double referenceSeconds(const QDateTime& at);

// The stored form: an array of {"start": seconds, "end": seconds} objects in list order, "end"
// left out for an open shift.
QJsonArray toJson(const QList<Shift>& shifts);
// The list from its stored form; none when any element is not an object, lacks a numeric
// "start", has an "end" that is neither a number nor null, or holds a number that is not finite
// or lies outside the range of a date-time. Other keys are ignored.
std::optional<QList<Shift>> fromJson(const QJsonArray& array);

}  // namespace PlazaDailyPlan
