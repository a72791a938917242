// The shared money rules: month keys and titles, the month's lines with running totals, and the
// document kinds, stages and dates.
#include "money/money_home.h"

#include "platform/fake_seams.h"

#include <gtest/gtest.h>

namespace {

using Line = PlazaMoneyHome::ScheduleLine;
using Kind = PlazaMoneyHome::DocumentKind;
using Stage = PlazaMoneyHome::DocumentStage;

// The id, status, paid_on and reference parameters are all plain QStrings, so swapped arguments
// still compile; keep the order id, amount, status, day. Amounts are whole cents. Passing
// std::nullopt as client gives a payment with no client name, which is not the same as leaving the
// argument out, since that gives "Acme".
PlazaPayment homePayment(const QString& id, qint64 amount, const QString& status, const QString& paidOn,
                     const QString& reference = {}, std::optional<QString> client = QStringLiteral("Acme")) {
    PlazaPayment p;
    p.id = id;
    p.amount = amount;
    p.status = status;
    p.paid_on = paidOn;
    p.reference = reference;
    p.client_name = client;
    return p;
}

// The client and title are fixed here, so the "Beta" and "Care plan" texts expected in
// LinesOfAMonth come from these lines.
PlazaPaymentSchedule plan(const QString& id, qint64 amount, const QString& status, const QString& next,
                          const QString& cadence = QStringLiteral("weekly")) {
    PlazaPaymentSchedule s;
    s.id = id;
    s.client_name = "Beta";
    s.title = "Care plan";
    s.amount = amount;
    s.cadence = cadence;
    s.next_date = next;
    s.status = status;
    return s;
}

TEST(MoneyHome, MonthKeyAndTitle) {
    // The key checks the shape of the text and not the month's range: "2024-13" keeps its key, but
    // its title falls back to the text because there is no month 13. A title also needs the bare
    // month, so "2024-03-01" has the key "2024-03" and yet comes back unchanged as a title.
    // "+024-09" counts as a year and month, so a check for four digits would change that row.
    const QList<std::tuple<QString, QString, QString, QString>> cases{
        // text, month key, title, short title
        {"2024-03", "2024-03", "March 2024", "Mar 2024"},
        {"2024-03-15T10:00", "2024-03", "2024-03-15T10:00", "2024-03-15T10:00"},
        {"2024-03-01", "2024-03", "2024-03-01", "2024-03-01"},
        {"2024-3", "", "2024-3", "2024-3"},
        {"2024-3-5", "", "2024-3-5", "2024-3-5"},
        {"", "", "", ""},
        {"2024-13", "2024-13", "2024-13", "2024-13"},
        {"2024-00", "2024-00", "2024-00", "2024-00"},
        {"2024-12", "2024-12", "December 2024", "Dec 2024"},
        {"+024-09", "+024-09", "September +024", "Sep +024"},
        {"2024/03", "", "2024/03", "2024/03"},
        {"abcd-03", "", "abcd-03", "abcd-03"},
        {"2024- 3", "", "2024- 3", "2024- 3"},
    };
    for (const auto& [text, key, title, shortTitle] : cases) {
        EXPECT_EQ(PlazaMoneyHome::monthKey(text), key) << text.toStdString();
        EXPECT_EQ(PlazaMoneyHome::monthTitle(text), title) << text.toStdString();
        EXPECT_EQ(PlazaMoneyHome::monthTitle(text, true), shortTitle) << text.toStdString();
    }
}

TEST(MoneyHome, TodayFollowsTheClockInTheLocalZone) {
    // The C library may hold on to the old zone until tzset() runs, so each change of TZ is
    // followed by that call.
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    FakeClock clock;
    // 03:00 UTC is 20:00 on the previous day at UTC-7, which also moves the date into another
    // month.
    clock.current = QDateTime(QDate(2024, 4, 1), QTime(3, 0), Qt::UTC);  // still March 31 in Los Angeles
    EXPECT_EQ(PlazaMoneyHome::todayString(&clock), "2024-03-31");
    // The overload that takes a time gets 20:00 UTC, which is noon in Los Angeles, so the day is
    // March 5 in both zones.
    EXPECT_EQ(PlazaMoneyHome::todayString(QDateTime(QDate(2024, 3, 5), QTime(20, 0), Qt::UTC)), "2024-03-05");
    // The environment belongs to the whole process; without this reset, later tests would run in
    // Los Angeles time.
    qunsetenv("TZ");
    tzset();
}

TEST(MoneyHome, MonthsNewestFirst) {
    const QList<PlazaPayment> payments{homePayment("a", 100, "Paid", "2024-03-10"), homePayment("b", 100, "Pending", "2024-01-02"),
                                       homePayment("c", 100, "Void", "2024-03-30"), homePayment("d", 100, "Paid", "bad")};
    const QList<PlazaPaymentSchedule> plans{plan("p", 100, "Active", "2024-05-01"), plan("q", 100, "Paused", "2024-07-01")};
    // May comes from the active plan, March from "a", February from today's date and January from
    // the pending payment. The paused plan's July and the unreadable day "bad" add nothing, and
    // "c" falls in March too, which is listed once.
    EXPECT_EQ(PlazaMoneyHome::months(payments, plans, "2024-02-14"),
              (QStringList{"2024-05", "2024-03", "2024-02", "2024-01"}));
    EXPECT_EQ(PlazaMoneyHome::months({}, {}, "2024-02-14"), QStringList{"2024-02"});
    // An empty today adds no month, and without plans May is gone as well.
    EXPECT_EQ(PlazaMoneyHome::months(payments, {}, ""), (QStringList{"2024-03", "2024-01"}));
}

TEST(MoneyHome, LinesOfAMonth) {
    // The id decides what a refund is: "refund-1" is marked Paid with a positive 2500 and still
    // becomes a debit. A refunded payment with an ordinary id, such as "p-full", gives two lines,
    // the original credit and a "#refund" debit that cancels it.
    const QList<PlazaPayment> payments{
        homePayment("p-full", 5000, "Refunded", "2024-03-10", "Site build"),
        homePayment("refund-1", 2500, "Paid", "2024-03-10", ""),
        homePayment("refund-2", -700, "Refunded", "2024-03-12", "Partial refund", std::nullopt),
        homePayment("b", 1000, "Paid", "2024-03-15T18:00:00Z", "Hosting"),
        homePayment("a", 300, "Paid", "2024-03-15", "Domain"),
        homePayment("pending", 900, "Pending", "2024-03-15"),
        homePayment("april", 900, "Paid", "2024-04-01"),
    };
    const QList<PlazaPaymentSchedule> plans{plan("w", -4000, "Active", "2024-03-04"), plan("x", 100, "Paused", "2024-03-05")};
    const QList<Line> lines = PlazaMoneyHome::scheduleLines(payments, plans, "2024-03");
    // The last number of each line is the running total: 4000, then +5000 = 9000, -5000 = 4000,
    // -2500 = 1500, -700 = 800, +300 = 1100, +1000 = 2100. The sign follows the line's kind, so
    // the plan stored as -4000 counts as a credit of 4000. A payment without a client shows
    // "Payment", an empty reference on a refund shows "Refund", and a time after the day is cut
    // off.
    const QList<Line> expected{
        {"plan-w", "2024-03-04", "Beta", "Care plan \u00B7 weekly", Line::Kind::credit, 4000, true, 4000},
        {"p-full", "2024-03-10", "Acme", "Site build", Line::Kind::credit, 5000, false, 9000},
        {"p-full#refund", "2024-03-10", "Acme", "Refunded in full", Line::Kind::debit, -5000, false, 4000},
        {"refund-1", "2024-03-10", "Acme", "Refund", Line::Kind::debit, -2500, false, 1500},
        {"refund-2", "2024-03-12", "Payment", "Partial refund", Line::Kind::debit, -700, false, 800},
        {"a", "2024-03-15", "Acme", "Domain", Line::Kind::credit, 300, false, 1100},
        {"b", "2024-03-15", "Acme", "Hosting", Line::Kind::credit, 1000, false, 2100},
    };
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    const PlazaMoneyHome::Totals totals = PlazaMoneyHome::totals(lines);
    // Credits are 4000 + 5000 + 300 + 1000 and debits are 5000 + 2500 + 700, held as a positive
    // sum. The net of 2100 equals the last line's running total.
    EXPECT_EQ(totals.credits, 10300);
    EXPECT_EQ(totals.debits, 8200);
    EXPECT_EQ(totals.net(), 2100);
    // The plan's next charge only: nothing is projected into April.
    const QList<Line> april = PlazaMoneyHome::scheduleLines(payments, plans, "2024-04");
    // Weekly steps from March 4 would reach April 1, so a projected plan would add lines here.
    ASSERT_EQ(april.size(), 1);
    EXPECT_EQ(april[0].id, "april");
    EXPECT_TRUE(PlazaMoneyHome::scheduleLines(payments, plans, "2024-02").isEmpty());
}

TEST(MoneyHome, SameDayCreditBeforeDebitThenById) {
    // The input order is the reverse of the expected one, so a result that merely kept the input
    // order would fail.
    const QList<Line> lines = PlazaMoneyHome::scheduleLines(
        {homePayment("refund-a", 100, "Paid", "2024-03-01"), homePayment("c", 100, "Paid", "2024-03-01"),
         homePayment("b", 100, "Paid", "2024-03-01")},
        {}, "2024-03");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].id, "b");
    EXPECT_EQ(lines[1].id, "c");
    EXPECT_EQ(lines[2].id, "refund-a");
}

TEST(MoneyHome, ExtremeAmountsStayInRange) {
    const qint64 max = std::numeric_limits<qint64>::max();
    // The smallest qint64 has no positive counterpart: its size is one more than the largest
    // value. Turning "b" into a credit must therefore stop at max, and adding it to a running
    // total already at max must stay there instead of overflowing.
    const QList<Line> lines = PlazaMoneyHome::scheduleLines(
        {homePayment("a", max, "Paid", "2024-03-01"), homePayment("b", std::numeric_limits<qint64>::min(), "Paid", "2024-03-02")},
        {}, "2024-03");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].cents, max);
    EXPECT_EQ(lines[1].running, max);
}

// An unset builder is distinct from false, and the templates that leave the argument out stay
// unset.
PlazaDocumentTemplate templ(const QString& id, const QString& name, std::optional<bool> builder = std::nullopt) {
    PlazaDocumentTemplate t;
    t.id = id;
    t.name = name;
    t.builder = builder;
    return t;
}

TEST(MoneyHome, TemplatesAndKinds) {
    const QList<PlazaDocumentTemplate> templates{templ("t1", "Change order form"), templ("t2", "Work order change"),
                                                 templ("t3", "Worksheet builder", true), templ("t4", "Proposal")};
    // "t2" is chosen although "t1" comes first and also speaks of a change order, so list position
    // alone does not decide.
    EXPECT_EQ(PlazaMoneyHome::templateFor(Kind::workOrderChange, templates)->id, "t2");
    // "t3" has "Worksheet" in its name but is marked as a builder, and it is not offered as the
    // worksheet template.
    EXPECT_FALSE(PlazaMoneyHome::templateFor(Kind::worksheet, templates));
    // The id can identify the kind by itself, whatever its letter case; the name "x" gives no
    // hint.
    EXPECT_EQ(PlazaMoneyHome::templateFor(Kind::worksheet, {templ("WORKSHEET-1", "x")})->id, "WORKSHEET-1");

    // A kind text that is not empty does not shut out the template's name: "proposal" with the
    // template "invoice" gives invoice. When neither text is recognised, as with "nda" and
    // "agreement", there is no kind.
    const QList<std::tuple<QString, QString, std::optional<Kind>>> kinds{
        {"Invoice", "", Kind::invoice},          {"", "Quote template", Kind::worksheet},
        {"proposal", "invoice", Kind::invoice},  {"service_change", "", Kind::workOrderChange},
        {"", "Cancel service", Kind::cancellation}, {"nda", "agreement", std::nullopt},
    };
    for (const auto& [kind, t, expected] : kinds)
        EXPECT_EQ(PlazaMoneyHome::documentKind(kind, t), expected) << kind.toStdString() << "/" << t.toStdString();

    // The flag adds invoice in second place and leaves the others in order; list equality checks
    // the order too.
    EXPECT_EQ(PlazaMoneyHome::documentKinds(true), (QList<Kind>{Kind::worksheet, Kind::invoice, Kind::workOrderChange,
                                                                Kind::cancellation}));
    EXPECT_EQ(PlazaMoneyHome::documentKinds(false), (QList<Kind>{Kind::worksheet, Kind::workOrderChange, Kind::cancellation}));
    EXPECT_EQ(PlazaMoneyHome::kindFromPage("Work orders"), Kind::workOrderChange);
    // Pages are matched by their own label, so the similar "Work order change" finds nothing.
    EXPECT_FALSE(PlazaMoneyHome::kindFromPage("Work order change"));
    EXPECT_EQ(PlazaMoneyHome::kindLabel(Kind::cancellation), "Cancellation form");
}

PlazaDocumentSummary summary(const QString& title, const QString& kind, const QString& status, const QString& updated,
                             const QString& client = "Acme") {
    PlazaDocumentSummary s;
    s.title = title;
    s.kind = kind;
    s.status = status;
    s.updated_at = updated;
    s.client_name = client;
    return s;
}

TEST(MoneyHome, Board) {
    // With the invoice filter, the worksheet, the "[test]" title and the void invoice drop out.
    // The declined one lands in the draft stage, 12 and 15 in the second and the paid 14 in the
    // last. "test: real invoice" stays because a colon after "test" does not mark a test title.
    const QList<PlazaDocumentSummary> all{
        summary("Invoice 12", "invoice", "Sent", "2024-03-02"),
        summary("Worksheet", "worksheet", "Sent", "2024-03-05"),
        summary("  [test] invoice", "invoice", "Draft", "2024-03-09"),
        summary("test: real invoice", "invoice", "Declined", "2024-03-01"),
        summary("Invoice 13", "invoice", "Void", "2024-03-08"),
        summary("Invoice 14", "invoice", "Paid", "2024-03-07", "Bluebird Bakery"),
        summary("Invoice 15", "invoice", "Sent", "2024-03-06"),
    };
    // A search of blanks counts as no search. All four stages come back even when one is empty, so
    // callers can index them by position.
    const auto board = PlazaMoneyHome::board(all, Kind::invoice, "  ");
    ASSERT_EQ(board.size(), 4);
    EXPECT_EQ(board[0].first, Stage::draft);
    ASSERT_EQ(board[0].second.size(), 1);
    EXPECT_EQ(board[0].second[0].title, "test: real invoice");
    ASSERT_EQ(board[1].second.size(), 2);
    EXPECT_EQ(board[1].second[0].title, "Invoice 15");  // newest first
    EXPECT_TRUE(board[2].second.isEmpty());
    ASSERT_EQ(board[3].second.size(), 1);
    // No kind means all kinds. The search is trimmed and ignores case, and it reaches the client
    // name, since "Invoice 14" itself does not contain the word.
    const auto searched = PlazaMoneyHome::board(all, std::nullopt, " BLUEBIRD ");
    EXPECT_EQ(searched[3].second.size(), 1);
    EXPECT_TRUE(searched[1].second.isEmpty());
}

TEST(MoneyHome, TestTitles) {
    // "test" must stand alone, be followed by a space or an em dash, or be in brackets at the
    // start; a hyphen, a colon or more letters do not count. Leading spaces and tabs are skipped,
    // but a leading newline is not.
    const QList<std::pair<QString, bool>> cases{
        {"TEST", true},  {" test ", true}, {"Test invoice", true}, {"test\u2014draft", true}, {"\t[Test] x", true},
        {"Testing plan", false}, {"TEST-1", false}, {"test:", false}, {"\nTEST", false}, {"", false},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(PlazaMoneyHome::isTest(title), expected) << title.toStdString();
}

TEST(MoneyHome, ShortDate) {
    // The year is left out when it equals today's year. Text without a real month and day gives an
    // empty string, not the raw text.
    const QList<std::tuple<QString, QString, QString>> cases{
        {"2024-03-05", "2024-11-20", "Mar 5"},
        {"2024-03-05", "2025-01-01", "Mar 5, 2024"},
        {"2024-03-05T10:00:00Z", "2024-01-01", "Mar 5"},
        {"", "2024-01-01", ""},
        {"2024-00-05", "2024-01-01", ""},
        {"2024-03", "2024-01-01", ""},
    };
    for (const auto& [day, today, expected] : cases)
        EXPECT_EQ(PlazaMoneyHome::shortDate(day, today), expected) << day.toStdString();
    PlazaDocumentSummary s = summary("x", "Lease", "Sent", "");
    EXPECT_EQ(PlazaMoneyHome::typeLabel(s), "Lease");
    // A recognised template name wins over the unrecognised kind "Lease", which was shown as it
    // stood while the template was empty. The trailing underscore is there because template is a
    // C++ keyword.
    s.template_ = "Change order";
    EXPECT_EQ(PlazaMoneyHome::typeLabel(s), "Work order change");
}

}  // namespace
