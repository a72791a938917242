// A client's activity by month, its times, the record's fields and neighbours, and the e-mail draft.
#include "customer_record/customer_record.h"
#include "design/time_text.h"

#include <gtest/gtest.h>

namespace {

using namespace PlazaCustomerRecord;
using Event = PlazaRIR360Timeline::Event;

// Kind and time go in as raw text, so tests can pass unknown kinds and unreadable times. Subject
// and the upcoming mark are left for a test to set itself.
Event event(const QString& id, const QString& kind, const QString& at, const QString& title = "Title",
            const QString& body = {}, const QString& actor = {}) {
    Event e;
    e.id = id;
    e.kind = kind;
    e.at = at;
    e.title = title;
    e.body = body;
    e.actor = actor;
    return e;
}

// With each filter on, an event can be missing from a result only because of the search text.
Filters everything() { return Filters(allFilters().begin(), allFilters().end()); }

// Flattens the groups in their order, so one list checks the sort across months; where a group
// begins has to be checked apart.
QStringList ids(const QList<Month>& months) {
    QStringList out;
    for (const auto& m : months)
        for (const auto& e : m.entries) out << e.id;
    return out;
}

const QTimeZone utc = QTimeZone::utc();
const QTimeZone losAngeles("America/Los_Angeles");

TEST(CustomerRecordTime, ParseForms) {
    struct Case {
        const char* text;
        const char* utc;  // ISO form of the instant, "day" for a day-only value, "" when it does not read
    };
    // An instant needs "T", seconds and a zone. The offset is taken off to reach UTC: 15:07 at
    // +02:00 is 13:07, and at -0500, read without its colon too, 20:07. Digits past the
    // millisecond are cut, .123456 to .123. A date the calendar lacks, an offset of 24 hours or a
    // leading blank makes the whole text unreadable.
    const Case cases[] = {
        {"2025-03-05T15:07:00Z", "2025-03-05T15:07:00.000Z"},
        {"2025-03-05T15:07:00.5Z", "2025-03-05T15:07:00.500Z"},
        {"2025-03-05T15:07:00.123456+02:00", "2025-03-05T13:07:00.123Z"},
        {"2025-03-05T15:07:00-0500", "2025-03-05T20:07:00.000Z"},
        {"2025-03-05", "day"},
        {"2025-02-30", ""},
        {"2025-03-05T15:07:00", ""},  // no zone: no instant
        {"2025-03-05T15:07Z", ""},
        {"2025-03-05 15:07:00Z", ""},
        {"2025-03-05T25:07:00Z", ""},
        {"2025-03-05T15:07:00+24:00", ""},
        {" 2025-03-05", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto m = parse(QString::fromUtf8(c.text));
        const QString expected = QString::fromUtf8(c.utc);
        if (expected.isEmpty()) {
            EXPECT_FALSE(m) << c.text;
        } else if (expected == u"day") {
            // Ends the test when nothing was read, since the next line dereferences the result.
            ASSERT_TRUE(m) << c.text;
            EXPECT_TRUE(m->isDay());
        } else {
            ASSERT_TRUE(m) << c.text;
            // Converted to UTC first, so forms with different offsets compare as the same kind of
            // text.
            EXPECT_EQ(m->instant.toUTC().toString(Qt::ISODateWithMs), expected) << c.text;
        }
    }
}

TEST(CustomerRecordTime, LabelsAndMonthsInTheViewersZone) {
    // Los Angeles is eight hours behind UTC in winter, so 03:30 on 1 March is 19:30 on 28 February
    // there, and the month key moves with it.
    const auto evening = *parse("2025-03-01T03:30:00Z");  // the last evening of February in Los Angeles
    EXPECT_EQ(monthKey(evening, utc), "2025-03");
    EXPECT_EQ(monthKey(evening, losAngeles), "2025-02");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(whenLabel(evening, losAngeles, us), QStringLiteral("Feb 28 · 7:30 PM"));
    // The two edges of the 12-hour clock: the hour after midnight reads 12 AM and noon reads 12
    // PM, never 0.
    EXPECT_EQ(whenLabel(*parse("2025-03-05T00:07:00Z"), utc, us), QStringLiteral("Mar 5 · 12:07 AM"));
    EXPECT_EQ(whenLabel(*parse("2025-03-05T12:00:00Z"), utc, us), QStringLiteral("Mar 5 · 12:00 PM"));
    // The client's one time text: a 24-hour locale reads 24-hour here too, as in chat and calls.
    EXPECT_EQ(whenLabel(evening, losAngeles, uk), plaza::ui::dayText(QDate(2025, 2, 28), plaza::ui::DayForm::monthDay, uk) +
                                                       QStringLiteral(" · 19:30"));

    // A calendar day is the same day everywhere: the first of a month stays in its month.
    const auto first = *parse("2025-03-01");
    // Taken as midnight UTC, this day would be 16:00 on 28 February in Los Angeles and land in the
    // wrong month. A day-only value is therefore not converted, and its label has no time.
    EXPECT_EQ(monthKey(first, losAngeles), "2025-03");
    EXPECT_EQ(whenLabel(first, losAngeles, us), "Mar 1");
}

TEST(CustomerRecordMonths, NewestFirstByInstant) {
    const QList<Event> events{
        event("a", "note", "2025-03-05T10:00:00+02:00"),  // 08:00 UTC
        event("b", "note", "2025-03-05T09:00:00Z"),       // later instant, smaller text
        event("c", "note", "2025-03-05T09:00:00.000Z"),   // same instant as b: greater id first
        event("d", "note", "2025-03-05T08:30:00.250Z"),  // fractional seconds: after a
        event("e", "note", "last Tuesday"),               // unreadable: after every readable time
        event("f", "note", "2025-04-01"),
    };
    // Sorting the texts would put "a" (10:00+02:00) ahead of "b" (09:00Z), though it is an hour
    // earlier. By instant, 09:00 (c, b) comes before 08:30:00.250 (d) and 08:00 (a).
    const auto groups = months(events, everything(), {}, utc);
    EXPECT_EQ(ids(groups), (QStringList{"f", "c", "b", "d", "a", "e"}));
    // Stops here if the grouping is off, before the groups are indexed.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].id, "2025-04");
    EXPECT_EQ(groups[0].label, "April 2025");
    EXPECT_EQ(groups[1].label, "March 2025");
    EXPECT_EQ(groups[2].id, "last Tu");  // the first seven characters, label unchanged
    EXPECT_EQ(groups[2].label, "last Tu");
    // The group is cut to seven characters, but the entry shows its unreadable time in full.
    EXPECT_EQ(groups[2].entries[0].when, "last Tuesday");
    // Built with the same helpers in the default locale, because months() is given none and a
    // fixed text would fail on a machine with another locale.
    EXPECT_EQ(groups[1].entries[0].when, plaza::ui::dayText(QDate(2025, 3, 5), plaza::ui::DayForm::monthDay) +
                                             QStringLiteral(" · ") + plaza::ui::shortTime(QTime(9, 0)));
}

TEST(CustomerRecordMonths, FiltersSearchAndTitles) {
    // Outer blanks of the body are trimmed for the detail, while the line break inside it stays.
    Event email = event("1", "email", "2025-03-05T10:00:00Z", "Quote sent", "  Pricing for the\nspring  \n",
                        "Mina Park");
    email.subject = "Spring campaign";
    email.upcoming = true;
    // The order is newest first already, so entries 0 to 4 of March are events 1 to 5, and
    // February holds 6 and 7.
    const QList<Event> events{
        email,
        event("2", "task", "2025-03-04T10:00:00Z", "Task done"),
        event("3", "portal", "2025-03-03T10:00:00Z", "Portal synced"),
        event("4", "Email", "2025-03-02T10:00:00Z", "Odd kind"),
        event("5", "update", "2025-03-01T10:00:00Z", "Record created", {}, "Theo"),
        event("6", "update", "2025-02-28T10:00:00Z", "Record created"),
        event("7", "note", "2025-02-27T10:00:00Z", "Record created", {}, "Theo"),
    };
    const auto all = months(events, everything(), {}, utc);
    ASSERT_EQ(all.size(), 2);
    const Entry& first = all[0].entries[0];
    EXPECT_EQ(first.filter, Filter::emails);
    EXPECT_EQ(first.detail, QStringLiteral("Pricing for the\nspring"));
    EXPECT_TRUE(first.upcoming);
    // Tasks and portal events share the updates filter with plain updates.
    EXPECT_EQ(all[0].entries[1].filter, Filter::updates);
    EXPECT_EQ(all[0].entries[2].filter, Filter::updates);
    // Kinds match in exact case: "Email" is not "email", so it falls to the records filter like an
    // unknown kind.
    EXPECT_EQ(all[0].entries[3].filter, Filter::records);
    // "Record created" is reworded only for an update, with the actor added when there is one.
    // Event 7 has the same title and actor but is a note, so it keeps its text.
    EXPECT_EQ(all[0].entries[4].title, "Item created by Theo");
    EXPECT_EQ(all[1].entries[0].title, "Item created");
    EXPECT_EQ(all[1].entries[1].title, "Record created");
    EXPECT_FALSE(all[1].entries[1].upcoming);

    EXPECT_EQ(ids(months(events, {Filter::updates}, {}, utc)), (QStringList{"2", "3", "5", "6"}));
    // An empty filter set means nothing is chosen, not that there is no limit.
    EXPECT_TRUE(months(events, {}, {}, utc).isEmpty());
    // Every word, any case and order, across title, body, actor and subject.
    EXPECT_EQ(ids(months(events, everything(), "CAMPAIGN mina", utc)), QStringList{"1"});
    // Both words occur in the list, but in no single event, and one event has to hold them all.
    EXPECT_EQ(ids(months(events, everything(), "campaign theo", utc)), QStringList{});
    // Event 5 matches "item" only through its reworded title. Event 6 has that word without Theo,
    // and event 7 has Theo without the word.
    EXPECT_EQ(ids(months(events, everything(), "item theo", utc)), QStringList{"5"});  // the shown title
    // A search of blanks alone has no words to match and keeps all the events.
    EXPECT_EQ(ids(months(events, everything(), "   ", utc)).size(), events.size());
}

TEST(CustomerRecordFilter, LabelsRoundTrip) {
    QStringList labels;
    for (Filter f : allFilters()) {
        labels << label(f);
        // A label must lead back to its own filter, so two filters may not share one.
        EXPECT_EQ(filterNamed(label(f)), f);
    }
    EXPECT_EQ(labels, (QStringList{"Emails", "Calls", "Notes", "Meetings", "Texts", "Status changes",
                                   "Files, quotes and payments"}));
    // The lookup is exact about case.
    EXPECT_FALSE(filterNamed("emails"));
}

// The type is optional, and a field without one cannot be found by type, whatever its title says.
PlazaRIR360Profile::Field field(const QString& id, const QString& title, const QString& value,
                                std::optional<QString> type = std::nullopt) {
    PlazaRIR360Profile::Field f;
    f.id = id;
    f.title = title;
    f.value = value;
    f.type = type;
    return f;
}

TEST(CustomerRecordFields, EditableFieldAndAppointment) {
    PlazaRIR360Profile::Details details;
    details.fields = {field("f1", "Phone", "1", std::nullopt), field("f2", "Main phone", "2", "phone"),
                      field("f3", "Other phone", "3", "phone"), field("f4", "Mail", "m", "Email")};
    // The type decides, not the title: f1 is called "Phone" but has no type. Of the two phone
    // fields, the first in the list wins.
    EXPECT_EQ(editableField(details, "phone")->id, "f2");
    // f4 has the type "Email", which does not match "email".
    EXPECT_FALSE(editableField(details, "email"));
    EXPECT_FALSE(editableField(std::nullopt, "phone"));

    const QList<PlazaRIR360Profile::Field> fields{field("a", "Demo call", ""), field("b", "Appointment", "Fri 3pm"),
                                                  field("c", "DEMO", "Mon")};
    // "Demo call" comes first but is empty, so the search goes on to the next field with a fitting
    // title and a value, ahead of both "DEMO" and the fallback.
    EXPECT_EQ(appointment(fields, "fallback"), "Fri 3pm");
    // A field's value comes back as stored, with its blanks, whereas the fallback below is
    // trimmed.
    EXPECT_EQ(appointment(QList<PlazaRIR360Profile::Field>{field("c", "DEMO", " Mon ")}, {}), " Mon ");
    EXPECT_EQ(appointment(std::nullopt, "  Tue 9am\t"), "Tue 9am");
    // A fallback of blanks counts as none, so a caller gets no value rather than an empty text.
    EXPECT_FALSE(appointment(std::nullopt, "   "));
    EXPECT_FALSE(appointment(QList<PlazaRIR360Profile::Field>{}, std::nullopt));
}

TEST(CustomerRecordNeighbors, AroundFirstOccurrence) {
    // "b" stands at positions 1 and 3. The first one counts and gives "a" and "c"; the second
    // would have "c" before it and nothing after.
    EXPECT_EQ(neighbors("b", {"a", "b", "c", "b"}), (Neighbors{"a", "c"}));
    EXPECT_EQ(neighbors("a", {"a", "b"}), (Neighbors{std::nullopt, "b"}));
    EXPECT_EQ(neighbors("b", {"a", "b"}), (Neighbors{"a", std::nullopt}));
    EXPECT_EQ(neighbors("a", {"a"}), Neighbors{});
    // An id that is not in the list gives the same empty pair as an id that stands alone, so the
    // result cannot tell the two apart.
    EXPECT_EQ(neighbors("z", {"a", "b"}), Neighbors{});
}

TEST(CustomerRecordDraft, BlankAndStored) {
    // Only subject and body count: a draft with both addresses filled in is still blank while
    // these hold nothing but white space.
    EXPECT_TRUE((Draft{"me@x.com", "you@y.com", " \n", "\t"}.isBlank()));
    EXPECT_FALSE((Draft{{}, {}, {}, "Hello"}.isBlank()));

    const Draft d{"me@x.com", "you@y.com", "Hi", "Line 1\nLine 2"};
    // The line break in the body has to survive the trip through JSON.
    EXPECT_EQ(Draft::read(QJsonDocument(d.toJson()).toJson()), d);
    // A draft is read whole or not at all: a missing body, a body that is a number and text that
    // is not JSON each give no draft, not one with gaps.
    EXPECT_FALSE(Draft::read(R"({"from":"a","to":"b","subject":"c"})"));
    EXPECT_FALSE(Draft::read(R"({"from":"a","to":"b","subject":"c","body":5})"));
    EXPECT_FALSE(Draft::read("not json"));
}

}  // namespace

// Days of service texts in the client's one day text; anything that is not a real day stays.
TEST(CustomerRecordTime, DayLabels) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(dayLabel("2026-11-02", us), QStringLiteral("Nov 2, 2026"));
    // No zone is passed in, and the label shows just the date that the text begins with.
    EXPECT_EQ(dayLabel("2026-11-02T10:00:00Z", us), QStringLiteral("Nov 2, 2026"));
    // Each of these comes close to a date: 30 February, a one-digit day, a blank in place of "T",
    // digits outside ASCII. They come back exactly as given, so no text is lost.
    for (const char* kept : {"", "2026-02-30", "2026-11-2", "soon", "2026-11-02 10:00", "٢٠٢٦-١١-٠٢"})
        EXPECT_EQ(dayLabel(QString::fromUtf8(kept), us), QString::fromUtf8(kept)) << kept;
}
