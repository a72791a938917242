// One client's activity as month groups of lines, the dates of those lines, the record's
// editable phone and e-mail fields, its appointment, previous and next clients in a list, and the
// e-mail draft the composer keeps. Pure functions of their arguments; nothing here fails except
// reading a stored draft.
//
// Activity times are read as instants (with or without fractional seconds, with a zone) or as
// calendar days ("YYYY-MM-DD"). A calendar day stays that day in every zone: it is never turned
// into midnight UTC, which would move the first of a month into the previous month west of UTC.
// Lines are ordered by time, newest first, never by the raw text of the time.
#pragma once

#include "records/decode.h"
#include "records/rir360.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace PlazaCustomerRecord {

// The activity filters, in the order they are offered.
enum class Filter { emails, calls, notes, meetings, texts, updates, records };
inline size_t qHash(Filter f, size_t seed = 0) noexcept { return ::qHash(int(f), seed); }
using Filters = QSet<Filter>;

const QList<Filter>& allFilters();
// "Emails", "Calls", "Notes", "Meetings", "Texts", "Status changes", "Files, quotes and payments".
QString label(Filter filter);
// The filter whose label is exactly `raw`.
std::optional<Filter> filterNamed(const QString& raw);
// The filter of an event kind (exact, case-sensitive): "email", "call", "note", "meeting", "text"
// have their own; "update", "task" and "portal" are status changes; every other kind is records.
Filter filterFor(const QString& kind);

// A parsed activity time: an instant, or a calendar day without a time.
struct Moment {
    QDateTime instant;  // UTC; valid for a timestamp
    QDate day;          // valid for a day-only text
    bool isDay() const { return !instant.isValid(); }
    // The day and time in `zone` (a day-only moment is its own day at any zone).
    QDate dayIn(const QTimeZone& zone) const;
    // For ordering: milliseconds since the epoch; a day counts from its start in `zone`.
    qint64 orderKey(const QTimeZone& zone) const;
    bool operator==(const Moment&) const = default;
};

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM|±HHMM)" or a real day "YYYY-MM-DD"; none otherwise
// (a time without a zone is not an instant).
std::optional<Moment> parse(const QString& text);
// "YYYY-MM" of the moment in `zone`.
QString monthKey(const Moment& moment, const QTimeZone& zone);
// The day and the time of day in `zone`, in the client's one day and time texts for `locale`:
// "Mar 5 · 3:07 PM" in US English, "5 Mar · 15:07" in British English; a day-only moment reads
// "Mar 5".
QString whenLabel(const Moment& moment, const QTimeZone& zone, const QLocale& locale = QLocale());
// The day a service text starts with ("2026-11-02", "2026-11-02T10:00:00Z") in the client's one
// day text ("Nov 2, 2026" in US English); the text unchanged when it does not start with a real
// "YYYY-MM-DD" day.
QString dayLabel(const QString& text, const QLocale& locale = QLocale());

// One activity line.
struct Entry {
    QString id;
    QString kind;
    Filter filter = Filter::records;
    QString title;
    QString detail;
    QString actor;
    QString when;
    bool upcoming = false;
    bool operator==(const Entry&) const = default;
    const QString& listID() const { return id; }
};

// The lines of one month, "YYYY-MM" (or the first seven characters of a time that did not read).
struct Month {
    QString id;
    QString label;
    QList<Entry> entries;
    bool operator==(const Month&) const = default;
    const QString& listID() const { return id; }
};

// The events of the chosen filters whose title, body, actor and subject hold every word of the
// search (ignoring case), newest first, in month groups. An empty filter set keeps nothing; a
// search of blanks keeps everything. Events with the same time are ordered by id, greater first;
// events whose time does not read follow all the others, by their raw time text.
QList<Month> months(const QList<PlazaRIR360Timeline::Event>& events, const Filters& filters, const QString& search,
                    const QTimeZone& zone);

// "Item created" (or "Item created by <actor>") for an update titled "Record created"; every
// other title unchanged.
QString title(const QString& kind, const QString& title, const QString& actor);

// The first detail field whose type is exactly `type`.
std::optional<PlazaRIR360Profile::Field> editableField(const std::optional<PlazaRIR360Profile::Details>& details,
                                                       const QString& type);

// The first field titled with "demo" or "appointment" (any case) that has a value; else the
// fallback trimmed of blanks when it is not empty.
std::optional<QString> appointment(const std::optional<QList<PlazaRIR360Profile::Field>>& fields,
                                   const std::optional<QString>& fallback);

struct Neighbors {
    std::optional<QString> previous;
    std::optional<QString> next;
    bool operator==(const Neighbors&) const = default;
};
// The ids around the first occurrence of `id` in `ids`.
Neighbors neighbors(const QString& id, const QList<QString>& ids);

// An e-mail draft as the composer stores it: a JSON object with exactly the four string keys.
struct Draft {
    QString from;
    QString to;
    QString subject;
    QString body;
    PLAZA_FIELDS(Draft, from, to, subject, body)
    bool operator==(const Draft&) const = default;

    // Subject and body are both blank (the addresses do not count).
    bool isBlank() const;
    QJsonObject toJson() const;
    // The stored text read back; none when it is not an object with all four strings.
    static std::optional<Draft> read(const QByteArray& stored);
};

}  // namespace PlazaCustomerRecord
