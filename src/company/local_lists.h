// The thought board's ideas and the time clock's shifts, kept in this computer's preferences
// as compact JSON text under one key per user, with dates as seconds since 2001-01-01 UTC.
//
// A stored text that cannot be read shows as an empty list; before a write replaces it, it is
// kept under its key + ".unreadable" (a later one under ".unreadable.2", ".3" …) so nothing is
// lost silently.
#pragma once

#include "design/tokens.h"
#include "plan/daily_plan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

struct PlazaThought {
    QString id;       // upper-case UUID
    QString text;     // trimmed, never empty when written
    qint64 color = 0; // the number of ideas stored when it was added
    QDateTime created;
    bool operator==(const PlazaThought&) const = default;
};

namespace PlazaLocalLists {

QString thoughtsKey(const QString& userID);
QString timeClockKey(const QString& userID);
// Where the `n`th unreadable text of a key is kept (1: key + ".unreadable").
QString keptKey(const QString& key, int n = 1);

// The stored text of a key ("" when nothing is stored), and its replacement. write() first
// keeps an unreadable current text under the first free keptKey() (a text kept already is not
// kept twice; earlier kept texts stay). Writers read the key afresh just before, so
// `currentReadable` describes the text being replaced.
QString read(const QString& key);
void write(const QString& key, const QString& text, bool currentReadable);

// Ideas: none for a text that cannot be read (not JSON, not an array, a missing or mistyped
// key, a date that is not finite or outside the range of a date-time); an empty text is an
// empty list.
std::optional<QList<PlazaThought>> decodeThoughts(const QString& text);
QString encodeThoughts(const QList<PlazaThought>& thoughts);
// The fill of an idea: entry `color` of the five fills, by a non-negative remainder.
int fillIndex(qint64 color);
const PlazaColor& fill(qint64 color);

// Shifts: none for a text that cannot be read; an empty text is an empty list.
std::optional<QList<PlazaDailyPlan::Shift>> decodeShifts(const QString& text);
QString encodeShifts(const QList<PlazaDailyPlan::Shift>& shifts);

// Seconds worked on the day of `now` in `zone`: each shift's part inside the day (an open
// shift counts up to `now`).
qint64 workedToday(const QList<PlazaDailyPlan::Shift>& shifts, const QDateTime& now, const QTimeZone& zone);
// The shifts to keep when saving: those whose end (an open shift: `now`) is at or after the
// start of today in `zone` moved back 60 calendar days.
QList<PlazaDailyPlan::Shift> pruned(const QList<PlazaDailyPlan::Shift>& shifts, const QDateTime& now, const QTimeZone& zone);

}  // namespace PlazaLocalLists
