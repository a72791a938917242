// The parts of the company pages that need no service: the procedure catalog's decoder and
// search, the thought board and the time clock over this computer's preferences (a fixed clock,
// a time zone with daylight saving).
#include "company/company_home.h"
#include "company/company_text.h"
#include "company/hr_page.h"
#include "company/local_lists.h"
#include "company/sop_catalog.h"
#include "company/thought_board.h"

#include "platform/fake_seams.h"
#include "support/private_preferences.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include "design/buttons.h"
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Checks the parts of the company pages that work without a server. Procedures are decoded from
// bytes and searched, while ideas and shifts go through QSettings: several tests plant raw text
// under a key, make a change through the model or card and read the keys back. The preferences are
// shared by the whole process, so tests that store something use user ids of their own; a reused
// id would bring in another test's list or kept text. Where a result depends on the time, it comes
// from a FakeClock or a fixed moment. GoogleTest owns the environment registered here and sets it
// up before the tests run.
const auto* const kLocalEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);

// The object stays open after the evidence so that an override, a whole key and value pair, can be
// added before the closing brace. Cases that need a changed or missing value replace text in the
// result, so their search text must match this literal to the space; a replace that finds nothing
// leaves a valid procedure.
QByteArray sop(const QByteArray& override = {}) {
    QByteArray o = R"({"id": "a", "title": "Onboard", "category": "Delivery", "owner": "AM", "cadence": "Weekly", "time": "1 hour",
                       "outcome": "Done", "control": "Checked", "steps": [["Do", "it", "well"]], "evidence": ["Notes"])";
    if (!override.isEmpty()) o += ", " + override;
    return o + "}";
}

TEST(SOPCatalog, DecoderTable) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // No count means the bytes must be refused as a whole, which differs from 0, an array that
        // was read and holds nothing. In "missing evidence" the valid second procedure does not
        // save the list.
        std::optional<int> count;
    } cases[] = {
        {"empty array", "[]", 0},
        {"one", "[" + sop() + "]", 1},
        {"extra key ignored", "[" + sop(R"("extra": 1)") + "]", 1},
        {"empty steps and an empty step", "[" + sop().replace(R"([["Do", "it", "well"]])", R"([])") + "," +
                                              sop().replace(R"([["Do", "it", "well"]])", R"([[]])") + "]", 2},
        {"missing evidence", "[" + sop().replace(R"(, "evidence": ["Notes"])", "") + "," + sop() + "]", std::nullopt},
        {"null evidence", "[" + sop().replace(R"(["Notes"])", "null") + "]", std::nullopt},
        {"number for time", "[" + sop().replace(R"("1 hour")", "60") + "]", std::nullopt},
        {"object, not array", sop(), std::nullopt},
        {"not JSON", "[{", std::nullopt},
    };
    for (const Case& k : cases) {
        const auto sops = PlazaSOPCatalog::decode(k.bytes);
        EXPECT_EQ(sops.has_value(), k.count.has_value()) << k.name;
        // The sizes are compared when both sides have a value; a mismatch is already reported
        // above, and an empty optional must not be dereferenced.
        if (sops && k.count) {
            EXPECT_EQ(sops->size(), *k.count) << k.name;
        }
    }
    // The compiled-in catalog: one procedure of twelve steps, one without evidence.
    const QList<PlazaSOP>& catalog = PlazaSOPCatalog::catalog();
    ASSERT_FALSE(catalog.isEmpty());
    // Compares addresses, not contents: both calls must return the same list object.
    EXPECT_EQ(&catalog, &PlazaSOPCatalog::catalog());  // decoded once
    EXPECT_TRUE(std::any_of(catalog.begin(), catalog.end(), [](const PlazaSOP& s) { return s.steps.size() == 12; }));
    // Such a procedure carries an empty evidence list; the table above refuses a missing or null
    // one.
    EXPECT_TRUE(std::any_of(catalog.begin(), catalog.end(), [](const PlazaSOP& s) { return s.evidence.isEmpty(); }));
}

TEST(SOPCatalog, SearchAndSteps) {
    const QList<PlazaSOP> sops = PlazaSOPCatalog::catalog();
    // Collects the ids in the order the search returns them, so the comparisons below check order
    // as well as membership.
    auto ids = [&](const QString& q) {
        QStringList out;
        for (const PlazaSOP& s : PlazaSOPCatalog::matches(sops, q)) out << s.id;
        return out;
    };
    // An empty and a null QString must act alike: both mean no filter and give the whole catalog.
    EXPECT_EQ(ids(""), ids(QString()));
    EXPECT_EQ(ids("").size(), sops.size());
    EXPECT_EQ(ids("FINANCE"), ids("finance"));          // by category, any case
    // Depends on the catalog's contents: another procedure that matches "finance" would have to be
    // added here.
    EXPECT_EQ(ids("finance"), QStringList{"monthly-close"});
    EXPECT_TRUE(ids("Bookkeeper").isEmpty());           // the owner is not searched
    EXPECT_TRUE(ids("zzz").isEmpty());
    // A step is a list of strings: the first is the heading and the rest, joined by spaces, are
    // the detail. One entry therefore gives an empty detail.
    EXPECT_EQ(PlazaSOPCatalog::stepHeading({"Only"}), "Only");
    EXPECT_EQ(PlazaSOPCatalog::stepDetail({"Only"}), "");
    EXPECT_EQ(PlazaSOPCatalog::stepDetail({"A", "b", "c"}), "b c");
    // The decoder accepts a step with no entries, so the heading must cope with an empty list
    // instead of reading its first element.
    EXPECT_EQ(PlazaSOPCatalog::stepHeading({}), "");
    EXPECT_EQ(PlazaSOPCatalog::find(sops, std::nullopt), nullptr);
}

// The procedure and people searches ignore letter case as the user's language does: "ß" is
// found by "SS", accents keep their case pairs; nothing is trimmed.
TEST(CompanySearch, IgnoresLetterCaseByTheLocale) {
    // "LY C" matches across the space in "Monthly close", while " close " fails because the text
    // has no space after the word; trimming the search would wrongly find it.
    struct Case {
        const char* text;
        const char* search;
        bool found;
    } cases[] = {
        {"Straßenplan", "STRASSE", true}, {"ÉQUIPE", "équipe", true}, {"Monthly close", "LY C", true},
        {"Monthly close", " close ", false}, {"Onboarding", "", true}, {"Onboarding", "x", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PlazaCompanyText::containsIgnoringCase(QString::fromUtf8(k.text), QString::fromUtf8(k.search)), k.found)
            << k.text << " / " << k.search;
        PlazaSOP sop;
        // The id is not searched either: with "x" as the id, the case that looks for "x" in
        // "Onboarding" still expects no match.
        sop.id = "x";
        sop.title = QString::fromUtf8(k.text);
        EXPECT_EQ(PlazaSOPCatalog::matches({sop}, QString::fromUtf8(k.search)).size(), k.found ? 1 : 0) << k.text;
    }
}

TEST(ThoughtBoard, AddRemoveColoursAndKeys) {
    FakeClock clock;
    PlazaThoughtBoardModel board("u-7", &clock);
    EXPECT_EQ(board.key(), "plaza.company.thoughts.u-7");
    // White space alone is refused, and the next line shows that the refusal wrote nothing to the
    // preferences.
    EXPECT_FALSE(board.add(" \n\t "));
    EXPECT_EQ(QSettings().value(board.key()).toString(), "");
    // Four ideas get the colours 0 to 3, the number of ideas already on the board at each add. The
    // spaces around "first" are trimmed before it is stored.
    for (const char* idea : {"  first  ", "second", "third", "fourth"}) ASSERT_TRUE(board.add(idea));
    EXPECT_EQ(board.thoughts().first().text, "first");
    EXPECT_EQ(board.thoughts().first().color, 0);
    // The model's rows run opposite to thoughts(), which is oldest first: row 0 is the last
    // thought. A row number must not be used as an index into thoughts().
    EXPECT_EQ(board.index(0).data().toString(), "fourth");  // newest first
    // Ids are upper case UUIDs without braces; QUuid's default text is lower case and in braces,
    // so it would not match.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(board.thoughts().first().id).hasMatch());
    // Removing colour 1 and adding again gives colour 3 a second time.
    board.remove(board.thoughts().at(1).id);
    // Three ideas are left after the removal, so the new one takes colour 3, which "fourth"
    // already has. Colours may repeat; the id is what tells ideas apart.
    ASSERT_TRUE(board.add("fifth"));
    EXPECT_EQ(board.thoughts().last().color, 3);
    EXPECT_EQ(board.thoughts().last().created, clock.now());
    // Stored compact, dates as seconds since 2001.
    const QString raw = QSettings().value(board.key()).toString();
    EXPECT_FALSE(raw.contains(' ') && raw.contains("\n"));
    // The moment is 1772442000 in Unix time; less the 978307200 seconds between 1970 and 2001 that
    // is 794134800.
    EXPECT_TRUE(raw.contains(QString::number(qint64(794134800))));  // 2026-03-02 09:00 UTC
    // Another user's board is another key.
    PlazaThoughtBoardModel other("signed-out");
    EXPECT_TRUE(other.thoughts().isEmpty());
}

TEST(ThoughtBoard, UnreadableTextIsKeptAndColoursStayInRange) {
    struct Case {
        const char* name;
        // What is planted in the preferences. 1e300 is a valid JSON number that no date can hold,
        // and a colour must be a whole number, but one outside the palette is still readable.
        QString raw;
        bool readable;
    } cases[] = {
        {"not JSON", "ideas!", false},
        {"missing created", R"([{"id":"A","text":"x","color":0}])", false},
        {"ISO date", R"([{"id":"A","text":"x","color":0,"created":"2026-03-02T09:00:00Z"}])", false},
        {"date out of range", R"([{"id":"A","text":"x","color":0,"created":1e300}])", false},
        {"fractional colour", R"([{"id":"A","text":"x","color":1.5,"created":0}])", false},
        {"negative colour", R"([{"id":"A","text":"x","color":-7,"created":0}])", true},
    };
    for (const Case& k : cases) {
        // A user for each case keeps the kept texts apart; with a shared key, a later case's text
        // would be kept under the next number and the check below would miss it.
        const QString user = QString("u-%1").arg(k.name);
        // Written before the board is built, because the board reads its list on construction.
        QSettings().setValue(PlazaLocalLists::thoughtsKey(user), k.raw);
        PlazaThoughtBoardModel board(user);
        EXPECT_EQ(board.thoughts().isEmpty(), !k.readable) << k.name;
        ASSERT_TRUE(board.add("new idea"));
        const QString kept = QSettings().value(PlazaLocalLists::keptKey(board.key())).toString();
        // A readable list is extended in place, so nothing is kept and the lookup gives an empty
        // string.
        EXPECT_EQ(kept, k.readable ? QString() : k.raw) << k.name;
        // The planted idea plus the new one make 2; after an unreadable text the list starts again
        // with the new idea alone.
        EXPECT_EQ(board.thoughts().size(), k.readable ? 2 : 1) << k.name;
    }
    // The smallest qint64 is here because it has no positive counterpart: taking its absolute
    // value or negating it would overflow.
    for (qint64 c : {qint64(-7), qint64(-1), qint64(0), qint64(5), qint64(12), std::numeric_limits<qint64>::min()}) {
        const int i = PlazaLocalLists::fillIndex(c);
        EXPECT_TRUE(i >= 0 && i < 5) << c;
    }
    // Colours wrap round the five fills in both directions. In C++ -1 % 5 is -1, so a plain
    // remainder would give a negative index.
    EXPECT_EQ(PlazaLocalLists::fillIndex(-1), 4);
    EXPECT_EQ(PlazaLocalLists::fillIndex(5), 0);
}

// Each unreadable text that a change replaces is kept, the second under a key of its own (a
// text already kept is not kept twice); and a change reads the list as stored now, not as the
// board last showed it.
TEST(ThoughtBoard, EveryUnreadableTextIsKeptAndChangesReadAfresh) {
    PlazaThoughtBoardModel board("u-twice");
    const QString key = board.key();
    // Written past the open board, which still shows its old list; the next add has to meet this
    // text in the preferences, not rely on what the board has loaded.
    QSettings().setValue(key, "first broken text");
    ASSERT_TRUE(board.add("one"));
    QSettings().setValue(key, "second broken text");
    ASSERT_TRUE(board.add("two"));
    QSettings().setValue(key, "first broken text");
    ASSERT_TRUE(board.add("three"));
    EXPECT_EQ(QSettings().value(PlazaLocalLists::keptKey(key)).toString(), "first broken text");
    EXPECT_EQ(QSettings().value(PlazaLocalLists::keptKey(key, 2)).toString(), "second broken text");
    // The third change replaced a text equal to the first kept one, so no third key is made.
    EXPECT_FALSE(QSettings().contains(PlazaLocalLists::keptKey(key, 3)));
    ASSERT_EQ(board.thoughts().size(), 1);

    // Another window of the same user adds an idea; this board has not reloaded.
    PlazaThoughtBoardModel other("u-twice");
    ASSERT_TRUE(other.add("from the other window"));
    // The store now holds "three" and the other window's idea. Writing back this board's own list
    // of one would drop the latter.
    ASSERT_TRUE(board.add("four"));
    QStringList texts;
    for (const PlazaThought& t : board.thoughts()) texts << t.text;
    EXPECT_EQ(texts, QStringList({"three", "from the other window", "four"}));
    // Two ideas were stored before this add, hence colour 2; a count from the stale board would
    // have given 1.
    EXPECT_EQ(board.thoughts().last().color, 2);
    board.remove(board.thoughts().first().id);
    // The other model keeps its loaded list until told to reload; then it sees the removal, three
    // ideas less one.
    other.reload();
    EXPECT_EQ(other.thoughts().size(), 2);
}

// The time clock keeps an unreadable text the same way.
TEST(TimeClock, UnreadableTextsAreKept) {
    FakeClock clock;
    PlazaTimeClockCard card("u-clock-broken", &clock);
    QSettings().setValue(card.key(), "not shifts");
    card.clockIn();
    QSettings().setValue(card.key(), "still not shifts");
    // The card is already clocked in, but its stored shift has been overwritten with unreadable
    // text. The press therefore starts from an empty list and opens a new shift, which is why one
    // shift remains at the end.
    card.clockIn();
    EXPECT_EQ(QSettings().value(PlazaLocalLists::keptKey(card.key())).toString(), "not shifts");
    EXPECT_EQ(QSettings().value(PlazaLocalLists::keptKey(card.key(), 2)).toString(), "still not shifts");
    EXPECT_EQ(card.shifts().size(), 1);
}

TEST(ThoughtBoard, DraftAndReturn) {
    PlazaThoughtBoard board("u-draft");
    EXPECT_TRUE(board.showsEmptyState());
    board.draftField()->setText("   ");
    EXPECT_FALSE(board.addButton()->isEnabled());
    // A disabled button does not stop the field's own signal, so the return path must refuse a
    // blank draft itself. The refused draft stays in the field; an accepted one is cleared.
    emit board.draftField()->returnPressed();
    EXPECT_EQ(board.draftField()->text(), "   ");
    board.draftField()->setText("  Call every new client after a week  ");
    emit board.draftField()->returnPressed();
    EXPECT_EQ(board.draftField()->text(), "");
    EXPECT_FALSE(board.showsEmptyState());
    EXPECT_EQ(board.model().thoughts().first().text, "Call every new client after a week");
}

using Shift = PlazaDailyPlan::Shift;

// Takes wall clock time in the given zone, so the distance between two results follows the zone's
// changes and not the difference of the hours.
QDateTime at(const QTimeZone& zone, int y, int m, int d, int h, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

TEST(TimeClock, WorkedTodayAndPruningAcrossDaylightSaving) {
    const QTimeZone berlin("Europe/Berlin");
    // Stops here if the system's time zone data lacks Berlin, since the sums below would mean
    // nothing.
    ASSERT_TRUE(berlin.isValid());
    // 2026-03-29 is the spring change in Berlin: the day has 23 hours.
    const QDateTime now = at(berlin, 2026, 3, 29, 10, 15, 40);
    // Shifts are cut to today and an open one runs until now, 10:15:40. Overlapping shifts are
    // added, not merged: the two open ones give 8140 + 4540 = 12680 seconds.
    struct Case {
        const char* name;
        QList<Shift> shifts;
        qint64 seconds;
    } cases[] = {
        // 02:00 to 03:00 does not exist that night: midnight to 03:00 is two hours.
        {"across midnight", {{at(berlin, 2026, 3, 28, 22), at(berlin, 2026, 3, 29, 3)}}, 2 * 3600},
        {"open since 08:00", {{at(berlin, 2026, 3, 29, 8), std::nullopt}}, 2 * 3600 + 15 * 60 + 40},
        {"over the change", {{at(berlin, 2026, 3, 29, 1), at(berlin, 2026, 3, 29, 4)}}, 2 * 3600},
        {"ended yesterday", {{at(berlin, 2026, 3, 28, 9), at(berlin, 2026, 3, 28, 17)}}, 0},
        {"two open shifts", {{at(berlin, 2026, 3, 29, 8), std::nullopt}, {at(berlin, 2026, 3, 29, 9), std::nullopt}}, 2 * 3600 + 15 * 60 + 40 + 3600 + 15 * 60 + 40},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PlazaLocalLists::workedToday(k.shifts, now, berlin), k.seconds) << k.name;
    }
    // 8140 seconds are 2 h 15 min 40 s; the label drops the seconds, where rounding would show 16
    // minutes.
    EXPECT_EQ(PlazaDailyPlan::durationLabel(double(PlazaLocalLists::workedToday(cases[1].shifts, now, berlin))), "2h 15m");

    // Pruning: the start of today moved back 60 calendar days (across the change).
    const QDateTime cutoff = at(berlin, 2026, 1, 28, 0);
    // The first shift ended a day before the cutoff and goes. The second ended exactly on it and
    // stays, so the limit is inclusive. The third stays despite its age because it is still open,
    // and dropping it would lose a running shift.
    const QList<Shift> stored{{cutoff.addDays(-2), cutoff.addDays(-1)},
                              {cutoff.addSecs(-3600 * 5), cutoff},
                              {at(berlin, 2025, 12, 29, 9), std::nullopt}};
    const QList<Shift> kept = PlazaLocalLists::pruned(stored, now, berlin);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].end, cutoff);
    EXPECT_FALSE(kept[1].end);
}

TEST(TimeClock, CardClocksInAndOutWithTheFixedClock) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()));
    // Planted before the card is built: the card starts with no shifts, and the text is moved to
    // the kept key when clocking in replaces it.
    QSettings().setValue(PlazaLocalLists::timeClockKey("u-clock"), "not a list");
    PlazaTimeClockCard card("u-clock", &clock, QTimeZone::utc());
    EXPECT_EQ(card.workedText(), "0h 00m");
    EXPECT_EQ(card.button()->text(), "Clock in");
    card.clockIn();
    EXPECT_EQ(QSettings().value(PlazaLocalLists::keptKey(card.key())).toString(), "not a list");
    EXPECT_TRUE(card.statusText().contains("Clocked in since "));
    EXPECT_EQ(card.button()->text(), "Clock out");
    clock.advance(2 * 3600 + 15 * 60);
    // Moving the fake clock does not fire the card's timer, so the refresh is called by hand.
    card.refresh();
    EXPECT_EQ(card.workedText(), "2h 15m");
    // From 10:15 back to 04:15, earlier than the 08:00 start. Clocking out then ends the shift at
    // its own start, giving zero length instead of negative time.
    clock.current = clock.current.addSecs(-6 * 3600);  // the computer's clock set back
    card.clockOut();
    ASSERT_EQ(card.shifts().size(), 1);
    EXPECT_EQ(card.shifts()[0].end, card.shifts()[0].start);
    EXPECT_EQ(card.statusText(), "Worked today");
    EXPECT_EQ(card.timer()->interval(), 30000);
}

TEST(CompanyHome, PageBySection) {
    EXPECT_EQ(NativeCompanyHome::pageFor(QString("Thought board")), "Thought board");
    EXPECT_EQ(NativeCompanyHome::pageFor(QString("HR")), "HR");
    // Names are matched with their exact case; an unknown or absent section falls back to the
    // procedures.
    EXPECT_EQ(NativeCompanyHome::pageFor(QString("hr")), "SOPs");
    EXPECT_EQ(NativeCompanyHome::pageFor(QString("Team")), "SOPs");
    EXPECT_EQ(NativeCompanyHome::pageFor(std::nullopt), "SOPs");
}

}  // namespace
