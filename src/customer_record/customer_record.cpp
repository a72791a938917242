/*
 * Turns a client's raw activity events into month groups ready to show, and answers small
 * questions about the record around them. In months(), parse() reads each time into a Moment,
 * whose orderKey() sorts the events; filterFor() and title() then settle what each line is, and
 * monthKey() and whenLabel() where and how its time appears. The zone comes from the caller and
 * must be the same throughout one listing, since it decides both order and month. The remaining
 * functions are independent lookups and the reading and writing of the composer's draft.
 */
#include "customer_record/customer_record.h"

#include "design/time_text.h"
#include "records/service_time.h"

#include "crm/crm_edit.h"
#include "customer_record/customer_profile.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace PlazaCustomerRecord {

namespace {

// One table drives allFilters(), label() and filterNamed(), so they cannot disagree. A new Filter
// value needs a row here, or its label is empty and it is never offered; labels are read as
// Latin-1.
struct FilterRow {
    Filter filter;
    const char* label;
};
constexpr FilterRow kFilters[] = {
    {Filter::emails, "Emails"},     {Filter::calls, "Calls"},         {Filter::notes, "Notes"},
    {Filter::meetings, "Meetings"}, {Filter::texts, "Texts"},         {Filter::updates, "Status changes"},
    {Filter::records, "Files, quotes and payments"},
};

// The caller passes digits its pattern has already matched, so the conversion has no failure to
// report; "03" gives 3.
int number(const QStringView text) { return text.toInt(); }

// Code point order of two texts (UTF-16 order differs above the BMP).
int compareCodePoints(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    // Less in one direction gives -1, in the other 1, and neither means equal. A text that is the
    // beginning of a longer one comes first.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())   ? -1
           : std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1
                                                                                  : 0;
}

}  // namespace

const QList<Filter>& allFilters() {
    static const QList<Filter> all = [] {
        QList<Filter> list;
        for (const FilterRow& row : kFilters) list << row.filter;
        return list;
    }();
    return all;
}

QString label(Filter filter) {
    for (const FilterRow& row : kFilters)
        if (row.filter == filter) return QString::fromLatin1(row.label);
    return {};
}

std::optional<Filter> filterNamed(const QString& raw) {
    for (const FilterRow& row : kFilters)
        if (raw == QLatin1StringView(row.label)) return row.filter;
    return std::nullopt;
}

Filter filterFor(const QString& kind) {
    if (kind == u"email") return Filter::emails;
    if (kind == u"call") return Filter::calls;
    if (kind == u"note") return Filter::notes;
    if (kind == u"meeting") return Filter::meetings;
    if (kind == u"text") return Filter::texts;
    if (kind == u"update" || kind == u"task" || kind == u"portal") return Filter::updates;
    return Filter::records;
}

// An instant can fall on another day than its text shows: 02:00 UTC on 1 March is still the last
// day of February in a zone five hours behind.
QDate Moment::dayIn(const QTimeZone& zone) const { return isDay() ? day : instant.toTimeZone(zone).date(); }

qint64 Moment::orderKey(const QTimeZone& zone) const {
    // Counting from the start of the day puts a day-only event below the timed events later on
    // that day in a newest-first list.
    return isDay() ? day.startOfDay(zone).toMSecsSinceEpoch() : instant.toMSecsSinceEpoch();
}

std::optional<Moment> parse(const QString& text) {
    static const QRegularExpression dayOnly(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})")));

    if (const auto m = dayOnly.match(text); m.hasMatch()) {
        const QDate day(number(m.capturedView(1)), number(m.capturedView(2)), number(m.capturedView(3)));
        // The pattern checks the shape only: "2025-02-30" matches but is no real day, and it is
        // given up here without a try as a timestamp.
        if (!day.isValid()) return std::nullopt;
        // The invalid QDateTime is what isDay() goes by, so a Moment must have just one of its two
        // members valid.
        return Moment{QDateTime(), day};
    }
    const auto instant = plazaReadServiceTime(text, {.compactOffset = true});
    if (!instant) return std::nullopt;
    return Moment{*instant, QDate()};
}

QString monthKey(const Moment& moment, const QTimeZone& zone) {
    const QDate day = moment.dayIn(zone);
    // The padding gives March 2025 as "2025-03", a form that monthLabel() can read back.
    return QString::asprintf("%04d-%02d", day.year(), day.month());
}

QString dayLabel(const QString& text, const QLocale& locale) {
    // The day must be followed by the end or a "T", so "2026-11-02 10:00" comes back unchanged.
    // The day is taken as written, with no zone conversion.
    static const QRegularExpression dayPattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:$|T)"));
    const auto match = dayPattern.match(text);
    if (!match.hasMatch()) return text;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid()) return text;
    return plaza::ui::dayText(day, plaza::ui::DayForm::abbreviated, locale);
}

QString whenLabel(const Moment& moment, const QTimeZone& zone, const QLocale& locale) {
    const QString day = plaza::ui::dayText(moment.dayIn(zone), plaza::ui::DayForm::monthDay, locale);
    // A day-only moment has no valid instant, so it must leave before the time of day is read.
    if (moment.isDay()) return day;
    return day + QStringLiteral(" · ") + plaza::ui::shortTime(moment.instant.toTimeZone(zone).time(), locale);
}

QString title(const QString& kind, const QString& title, const QString& actor) {
    if (kind == u"update" && title == u"Record created")
        return actor.isEmpty() ? QStringLiteral("Item created") : QStringLiteral("Item created by ") + actor;
    return title;
}

QList<Month> months(const QList<PlazaRIR360Timeline::Event>& events, const Filters& filters, const QString& search,
                    const QTimeZone& zone) {
    // A search of blanks leaves no terms, which switches the text test below off.
    const QStringList terms = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);

    // Each time is parsed once here, not at every comparison. The pointer refers into the caller's
    // list, which stays in place for the whole call, and the key means something only when the
    // moment is set.
    struct Item {
        const PlazaRIR360Timeline::Event* event;
        std::optional<Moment> moment;
        qint64 key;
    };
    QList<Item> items;
    items.reserve(events.size());
    for (const auto& event : events) {
        const auto moment = parse(event.at);
        items.append({&event, moment, moment ? moment->orderKey(zone) : 0});
    }
    // Newest first: parsed times as instants, then the times that did not read by their text;
    // the greater id first among equals. A strict weak order, so the sort is defined.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.moment.has_value() != b.moment.has_value()) return a.moment.has_value();
        if (a.moment) {
            // Equal instants written in different zones have equal keys and go on to the id, not
            // to their texts.
            if (a.key != b.key) return a.key > b.key;
        } else if (const int c = compareCodePoints(a.event->at, b.event->at); c != 0) {
            return c > 0;
        }
        // Ids compare as text, so "9" comes before "10" in this descending order.
        return compareCodePoints(a.event->id, b.event->id) > 0;
    });

    QList<Month> groups;
    for (const Item& item : items) {
        const auto& event = *item.event;
        const Filter filter = filterFor(event.kind);
        if (!filters.contains(filter)) continue;
        // The search looks at the title as shown: a renamed line is found by "item created", not
        // by its stored title.
        const QString lineTitle = title(event.kind, event.title, event.actor);
        if (!terms.isEmpty()) {
            const QString haystack = QStringList{lineTitle, event.body, event.actor, event.subject.value_or(QString())}
                                         .join(QLatin1Char(' '))
                                         .toLower();
            // Words may match in different fields and as parts of words, so "inv" finds "invoice".
            // No term holds a space, so none can match across the joint between two fields.
            const bool all = std::all_of(terms.begin(), terms.end(),
                                         [&](const QString& term) { return haystack.contains(term); });
            if (!all) continue;
        }
        // A time that did not read lends the first seven characters of its text as the group id,
        // and its line shows the raw text.
        const QString monthID = item.moment ? monthKey(*item.moment, zone) : event.at.left(7);
        Entry entry{event.id,
                    event.kind,
                    filter,
                    lineTitle,
                    PlazaCRMEdit::trimSpacesAndLineBreaks(event.body),
                    event.actor,
                    item.moment ? whenLabel(*item.moment, zone) : event.at,
                    event.upcoming.value_or(false)};
        // Comparing with the last group is enough for times that read, because the sort has put
        // the lines of one month next to each other.
        if (groups.isEmpty() || groups.last().id != monthID)
            groups.append({monthID, PlazaCustomerProfile::monthLabel(monthID), {}});
        groups.last().entries.append(std::move(entry));
    }
    return groups;
}

std::optional<PlazaRIR360Profile::Field> editableField(const std::optional<PlazaRIR360Profile::Details>& details,
                                                       const QString& type) {
    if (!details) return std::nullopt;
    for (const auto& field : details->fields)
        if (field.type && *field.type == type) return field;
    return std::nullopt;
}

std::optional<QString> appointment(const std::optional<QList<PlazaRIR360Profile::Field>>& fields,
                                   const std::optional<QString>& fallback) {
    if (fields) {
        for (const auto& field : *fields) {
            const QString lowered = field.title.toLower();
            // A matching title with an empty value is passed over and the search goes on. The
            // value is returned as stored; only the fallback is trimmed.
            if ((lowered.contains(u"demo") || lowered.contains(u"appointment")) && !field.value.isEmpty())
                return field.value;
        }
    }
    if (!fallback) return std::nullopt;
    const QString trimmed = PlazaCRMEdit::trimSpaces(*fallback);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

Neighbors neighbors(const QString& id, const QList<QString>& ids) {
    const qsizetype at = ids.indexOf(id);
    // An id that is not in the list has no neighbours at all, while the first and last ids lack
    // just one. In a, b, c the neighbours of b are a and c.
    if (at < 0) return {};
    Neighbors n;
    if (at > 0) n.previous = ids.at(at - 1);
    if (at + 1 < ids.size()) n.next = ids.at(at + 1);
    return n;
}

bool Draft::isBlank() const {
    return PlazaCRMEdit::trimSpacesAndLineBreaks(subject).isEmpty() &&
           PlazaCRMEdit::trimSpacesAndLineBreaks(body).isEmpty();
}

QJsonObject Draft::toJson() const {
    return QJsonObject{{QStringLiteral("from"), from},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("subject"), subject},
                       {QStringLiteral("body"), body}};
}

std::optional<Draft> Draft::read(const QByteArray& stored) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &error);
    // Bytes that do not parse and a document whose top level is an array both give none.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    try {
        return Draft::fromJson(doc.object());
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

}  // namespace PlazaCustomerRecord
