// CRM records: strict decoding (required, optional, absent versus empty lists), row identity,
// the list filter's query items and the timeline join.
#include "records/rir360.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Keeps the decoded record for later checks instead of a plain yes or no. Only PlazaDecodeError
// becomes an empty optional; another exception goes on to the test.
template <class T> std::optional<T> decodeOrNone(const QByteArray& json) {
    try {
        return plaza::decode::fromBytes<T>(json);
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

const QByteArray kRIR360Row = R"({"id":"c1","name":"Acme","stage":"leads","stage_label":"Lead"})";

// A comma is always written before extra, so extra must hold at least one member; an empty string
// would leave a trailing comma and invalid JSON.
QByteArray rowWith(const char* extra) {
    return QByteArray(R"({"id":"c1","name":"Acme","stage":"leads","stage_label":"Lead",)") + extra + "}";
}

const QByteArray kMinimalProfile = R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
  "deal":{"stage":"leads","stage_label":"Lead","stage_options":[]},"contacts":[]})";

QByteArray profileWith(const char* extra) {
    // Works on a copy and takes off the last byte, which must be the closing brace of
    // kMinimalProfile. A space or newline added after that brace would be cut instead, and the
    // texts built here would be invalid.
    QByteArray p = kMinimalProfile;
    p.chop(1);
    return p + "," + extra + "}";
}

TEST(RIR360Records, RowRequiredFieldsAndKinds) {
    // The bare row must decode first, otherwise the refusals below could come from the row itself
    // and not from the member added to it.
    ASSERT_TRUE(decodeOrNone<PlazaRIR360Row>(kRIR360Row));
    struct Case {
        QByteArray json;
        bool decodes;
    };
    // A wrong kind in an optional member refuses the row; the member isn't dropped or converted,
    // so the text "3" is no number and 1 is no flag. One bad entry is enough to refuse tags. The
    // last row shows that a null phone and a count of 0 are both accepted.
    const Case cases[] = {
        {R"({"name":"Acme","stage":"leads","stage_label":"Lead"})", false},
        {R"({"id":"c1","name":"Acme","stage":null,"stage_label":"Lead"})", false},
        {R"({"id":"c1","name":"Acme","stage":"leads"})", false},
        {rowWith(R"("days_since":"3")"), false},
        {rowWith(R"("days_since":1.5)"), false},
        {rowWith(R"("value":"1500")"), false},
        {rowWith(R"("tags":["a",1])"), false},
        {rowWith(R"("tags":"a")"), false},
        {rowWith(R"("temperature_derived":1)"), false},
        {rowWith(R"("value":1500.25,"days_since":0,"phone":null)"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeOrNone<PlazaRIR360Row>(c.json).has_value(), c.decodes) << c.json.constData();
}

TEST(RIR360Records, RowEqualityCoversEveryField) {
    const auto a = *decodeOrNone<PlazaRIR360Row>(rowWith(R"("updated_at":"x","value":1500)"));
    const auto b = *decodeOrNone<PlazaRIR360Row>(rowWith(R"("updated_at":"y","value":1500.0)"));
    const auto c = *decodeOrNone<PlazaRIR360Row>(rowWith(R"("updated_at":"x","value":1500.0)"));
    EXPECT_NE(a, b);   // same id, different row
    EXPECT_EQ(a, c);   // 1500 and 1500.0 are one number
    EXPECT_EQ(qHash(a), qHash(c));
    EXPECT_DOUBLE_EQ(*a.value, 1500.0);

    // A list that was not sent and a list sent empty are kept apart in the comparison. The same
    // goes for a missing days_since and a 0 just below.
    const auto noTags = *decodeOrNone<PlazaRIR360Row>(kRIR360Row);
    const auto emptyTags = *decodeOrNone<PlazaRIR360Row>(rowWith(R"("tags":[])"));
    EXPECT_NE(noTags, emptyTags);
    const auto never = *decodeOrNone<PlazaRIR360Row>(kRIR360Row);
    const auto today = *decodeOrNone<PlazaRIR360Row>(rowWith(R"("days_since":0)"));
    EXPECT_NE(never, today);
    // Only a and c are equal, so three rows leave two entries; the hash and the comparison have to
    // agree for that.
    EXPECT_EQ(QSet<PlazaRIR360Row>({a, b, c}).size(), 2);
}

TEST(RIR360Records, ListEnvelopeNeedsClientsTotalAndTruncated) {
    EXPECT_TRUE(decodeOrNone<PlazaRIR360ClientList>(QByteArray(R"({"clients":[)") + kRIR360Row + R"(],"total":1,"truncated":false})"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360ClientList>(R"({"clients":[],"total":1})"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360ClientList>(R"({"clients":[],"truncated":false})"));
    // A client with only an id refuses the whole list; the bad row isn't skipped.
    EXPECT_FALSE(decodeOrNone<PlazaRIR360ClientList>(R"({"clients":[{"id":"c1"}],"total":1,"truncated":false})"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360ClientList>(R"({"clients":[],"total":0,"truncated":false,"stage_counts":{"a":"1"}})"));
}

TEST(RIR360Records, FilterQueryItems) {
    using Items = QList<QPair<QString, QString>>;
    EXPECT_TRUE(PlazaRIR360Filter{}.queryItems().isEmpty());

    PlazaRIR360Filter f;
    f.stages = {"follow_up", "appointment"};
    f.owner = "u7";
    f.query = QStringLiteral("  Acme Roofing\n");
    // Items come out sorted by name, not in the order the fields were set, and unset fields add
    // none. Stages keep their own order and share one item. The spaces and the newline around the
    // query are trimmed.
    EXPECT_EQ(f.queryItems(), (Items{{"owner", "u7"}, {"q", "Acme Roofing"}, {"stage", "follow_up,appointment"}}));

    // List values pass through as they are: an empty stage gives ",won" and a repeated temperature
    // gives "won,won". The query is trimmed but the owner is not, so an owner of one space is sent
    // while a query of white space adds no q item at all.
    PlazaRIR360Filter all;
    all.stages = {"", "won"};
    all.temperatures = {"won", "won"};
    all.health = {"good"};
    all.owner = " ";
    all.tag = "vip";
    all.lastContact = "30d";
    all.sort = "recent";
    all.query = QStringLiteral(" \n\t ");
    EXPECT_EQ(all.queryItems(), (Items{{"health", "good"}, {"last_contact", "30d"}, {"owner", " "}, {"sort", "recent"},
                                       {"stage", ",won"}, {"tag", "vip"}, {"temperature", "won,won"}}));

    PlazaRIR360Filter longQuery;
    // The text has 139 characters and is cut to its first 120. On an empty list value(0) gives an
    // empty pair, so a lost q item would fail the check without a crash.
    longQuery.query = QString(130, QLatin1Char('a')) + QStringLiteral("  inner  ");
    EXPECT_EQ(longQuery.queryItems().value(0).second, QString(120, QLatin1Char('a')));
    // Graphemes, not UTF-16 units: a family emoji counts once.
    PlazaRIR360Filter emoji;
    // One family is three emoji of two units each and two joiners, eight UTF-16 units in all. The
    // limit of 120 thus keeps 960 of the 968 units; a cut by units would keep only 15 families.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    emoji.query = family.repeated(121);
    EXPECT_EQ(emoji.queryItems().value(0).second, family.repeated(120));
    PlazaRIR360Filter inner;
    inner.query = QStringLiteral("a  b");
    EXPECT_EQ(inner.queryItems().value(0).second, QStringLiteral("a  b"));
}

TEST(RIR360Records, ProfileMinimalAndStrictParts) {
    const auto minimal = decodeOrNone<PlazaRIR360Profile>(kMinimalProfile);
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->tasks);
    EXPECT_FALSE(minimal->money);
    EXPECT_FALSE(minimal->can);
    // An empty list that was sent stays present, unlike the missing tasks of the minimal profile,
    // so a caller can tell "no tasks" from "not sent".
    const auto emptyTasks = decodeOrNone<PlazaRIR360Profile>(profileWith(R"("tasks":[])"));
    ASSERT_TRUE(emptyTasks && emptyTasks->tasks);
    EXPECT_TRUE(emptyTasks->tasks->isEmpty());

    struct Case {
        const char* extra;
        bool decodes;
    };
    // Payment amounts are whole numbers and paid_total may be fractional: 12.5 is refused as an
    // amount, while 12345 beside a total of 123.45 decodes. A draft needs its channel but not its
    // subject, and can may be empty.
    const Case cases[] = {
        {R"("tasks":[{"id":"t","name":"n","status":"Done","assignee":"","overdue":false}])", false},  // no due_date
        {R"("files":[{"id":"f","name":"n"}])", false},                                                   // no size
        {R"("money":{"payments":[{"id":"p","amount":12.5,"status":"paid"}],"paid_total":1,"schedules":[]})", false},
        {R"("money":{"payments":[],"paid_total":123.45})", false},                                        // no schedules
        {R"("money":{"payments":[{"id":"p","amount":12345,"status":"paid"}],"paid_total":123.45,"schedules":[]})", true},
        {R"("can":{})", true},
        {R"("details":{"name":"n","version":2,"fields":[{"id":"f","title":"t","value":"v"}]})", true},
        {R"("suggestions":[{"id":"s","title":"t","action":"draft","draft":{"channel":"text"}}])", true},
        {R"("suggestions":[{"id":"s","title":"t","action":"draft","draft":{"subject":"x"}}])", false},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeOrNone<PlazaRIR360Profile>(profileWith(c.extra)).has_value(), c.decodes) << c.extra;

    // These texts are written out in full because profileWith can add members but not leave any
    // out.
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Profile>(R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
      "deal":{"stage":"leads","stage_label":"Lead","stage_options":[]}})"));  // no contacts
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Profile>(R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
      "deal":{"stage":"leads","stage_label":"Lead"},"contacts":[]})"));  // no stage_options
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Profile>(R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
      "deal":{"stage":"leads","stage_label":"Lead","stage_options":[{"label":"x"}]},"contacts":[]})"));
    // A stage option needs its stage_label but may lack stage, which then stays empty.
    const auto value = decodeOrNone<PlazaRIR360Profile>(R"({"client":{"id":"c1","name":"Acme","value":2500},"record":{"id":"r1","can_edit":true},
      "deal":{"stage":"leads","stage_label":"Lead","stage_options":[{"label":"x","stage_label":"L"}],"value":2500},"contacts":[]})");
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(*value->deal.value, 2500.0);
    EXPECT_FALSE(value->deal.stage_options.value(0).stage);
}

TEST(RIR360Records, TaskDoneRule) {
    PlazaRIR360Profile::Task t;
    // An unset done leaves the decision to the status, so "Done" counts as done. Once done is set
    // it wins both ways: false overrules "Done", and true overrules "Open".
    t.status = "Done";
    EXPECT_TRUE(t.isDone());
    t.done = false;
    EXPECT_FALSE(t.isDone());
    t.status = "Open";
    t.done = true;
    EXPECT_TRUE(t.isDone());
}

TEST(RIR360Records, MetaRequiredLists) {
    const QByteArray minimal = R"({"stages":[],"users":[],"views":[],"tags":[],"status_labels":[]})";
    const auto meta = decodeOrNone<PlazaRIR360Meta>(minimal);
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->health);
    EXPECT_FALSE(meta->me);
    // With no health list there is no label to find, and the lookup gives an empty result instead
    // of failing.
    EXPECT_FALSE(meta->healthLabel("good"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Meta>(R"({"stages":[],"users":[],"views":[],"status_labels":[]})"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Meta>(R"({"stages":[],"users":[],"views":[],"tags":[],"status_labels":[{"label":"x"}]})"));
    const auto full = decodeOrNone<PlazaRIR360Meta>(R"({"me":{"id":"u1","name":"M","admin":true},"stages":[{"key":"leads","label":"Lead"}],
      "health":[{"key":"good","label":"Healthy"}],"users":[{"id":"u1","name":"M"}],"views":[{"id":"all","name":"All","custom":false}],
      "tags":["vip"],"boards":[{"id":"b","name":"Pipeline"}],"status_labels":[{"label":"New","stage_label":"Lead"}],"can":{}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->healthLabel("good"), QStringLiteral("Healthy"));
    EXPECT_FALSE(full->healthLabel("Good"));
    EXPECT_FALSE(full->status_labels.value(0).stage);
    EXPECT_FALSE(full->can->owner);
}

PlazaRIR360Timeline::Event event(const QString& id, const QString& title = QString()) {
    PlazaRIR360Timeline::Event e;
    e.id = id;
    e.title = title;
    return e;
}

TEST(RIR360Records, TimelineDecodesAndJoins) {
    const auto page = decodeOrNone<PlazaRIR360Timeline>(R"({"events":[{"id":"e1","kind":"call","at":"t","title":"T","body":"",
      "actor":"","signed":true,"missed":false}],"more":true})");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->events.value(0).signed_.value_or(false));
    EXPECT_FALSE(page->next_before);
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Timeline>(R"({"events":[{"id":"e1","kind":"call","at":"t","title":"T","actor":""}],"more":true})"));
    EXPECT_FALSE(decodeOrNone<PlazaRIR360Timeline>(R"({"events":[]})"));

    PlazaRIR360Timeline loaded;
    loaded.events = {event("a", "old a"), event("b")};
    loaded.counts = QMap<QString, qint64>{{"call", 2}};
    loaded.more = true;
    loaded.next_before = "x";

    PlazaRIR360Timeline earlier;
    // Event a is already loaded and must not come in twice. The two events c are new and repeat
    // within the page itself, which the join leaves as it is.
    earlier.events = {event("a", "new a"), event("c"), event("c"), event("d")};
    earlier.more = false;
    earlier.counts = QMap<QString, qint64>{{"call", 9}};
    // The loaded events come first and keep their own version of a shared one, so a stays "old a".
    // The values of more and next_before are taken from the earlier page, which clears "x", while
    // the count of calls stays at 2 and doesn't become 9.
    const auto joined = loaded.appending(earlier);
    QStringList ids;
    for (const auto& e : joined.events) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"a", "b", "c", "c", "d"}));
    EXPECT_EQ(joined.events[0].title, QStringLiteral("old a"));
    EXPECT_FALSE(joined.more);
    EXPECT_FALSE(joined.next_before);
    EXPECT_EQ(joined.counts, loaded.counts);

    // Joining to an empty timeline takes over all four events, both c included, but no counts:
    // those come from the left side even when it has none.
    const auto none = PlazaRIR360Timeline{}.appending(earlier);
    EXPECT_EQ(none.events.size(), 4);
    EXPECT_FALSE(none.counts);
    EXPECT_EQ(loaded.events.size(), 2);  // inputs unchanged
}

TEST(RIR360Records, SalesRecordAndSmallReplies) {
    const auto bare = decodeOrNone<PlazaSalesRecordActions>(R"({"id":"r","name":"n","board":"b","version":3,"can_edit":true})");
    ASSERT_TRUE(bare);
    // A record without a status gives an empty list of options, so callers need not look for the
    // status first.
    EXPECT_TRUE(bare->statusOptions().isEmpty());
    const auto twoSame = decodeOrNone<PlazaSalesRecordActions>(R"({"id":"r","name":"n","board":"b","version":3,"can_edit":true,
      "status":{"column_id":"s","options":[{"label":"A","stage":"won"},{"label":"B","stage":"won"}]},
      "follow_up":{"column_id":"f","title":"Next call"}})");
    ASSERT_TRUE(twoSame);
    EXPECT_EQ(twoSame->statusOptions().value(0).label, QStringLiteral("A"));
    EXPECT_EQ(twoSame->follow_up->title, QStringLiteral("Next call"));
    EXPECT_FALSE(decodeOrNone<PlazaSalesRecordActions>(R"({"id":"r","name":"n","board":"b","can_edit":true})"));
    EXPECT_FALSE(decodeOrNone<PlazaSalesRecordActions>(R"({"id":"r","name":"n","board":"b","version":3,"can_edit":true,
      "follow_up":{"column_id":"f"}})"));
    EXPECT_FALSE(decodeOrNone<PlazaSalesRecordActions>(R"({"id":"r","name":"n","board":"b","version":3,"can_edit":true,
      "status":{"options":[]}})"));

    EXPECT_TRUE(decodeOrNone<PlazaArchived>(R"({"updated":0})"));
    EXPECT_FALSE(decodeOrNone<PlazaArchived>(R"({"updated":1.5})"));
    EXPECT_FALSE(decodeOrNone<PlazaItemSaved>(R"({"id":"x"})"));
    const auto draft = decodeOrNone<PlazaRIR360DraftSaved>(R"({"id":"d"})");
    ASSERT_TRUE(draft);
    // A reply for a saved draft may lack sent, which then reads as false.
    EXPECT_FALSE(draft->sent);
    EXPECT_FALSE(decodeOrNone<PlazaRIR360StageResult>(R"({})"));
}

}  // namespace
