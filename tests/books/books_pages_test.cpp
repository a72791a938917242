// The bookkeeping pages' shaping rules, case by case.
#include "books/home/books_pages.h"

#include <gtest/gtest.h>

namespace {

using P = PlazaBooksPages;
using S = P::Source;
using Dir = P::Transaction::Direction;

// The optional arguments keep "absent" apart from "empty": a payment with no document gets no
// invoice row, and a client name that is present but empty still serves as a title. Fields not set
// here keep their defaults.
PlazaPayment payment(const QString& id, qint64 amount, const QString& status, const QString& paidOn,
                     std::optional<QString> documentID = std::nullopt, std::optional<QString> client = std::nullopt,
                     const QString& reference = {}) {
    PlazaPayment p;
    p.id = id;
    p.amount = amount;
    p.status = status;
    p.paid_on = paidOn;
    p.document_id = documentID;
    p.client_name = client;
    p.reference = reference;
    return p;
}

// The amount comes before the two source arguments, unlike in the struct, so that a manual entry
// can leave both sources out.
PlazaBooksEntry entry(const QString& id, const QString& date, const QString& memo, qint64 amount,
                      std::optional<QString> sourceType = std::nullopt, std::optional<QString> sourceID = std::nullopt) {
    return PlazaBooksEntry{id, date, memo, sourceType, sourceID, amount};
}

// The third sum is derived from the other two, so a case can't state a profit that disagrees with
// its revenue and expenses. The two leading texts stay empty because the summaries find a report
// by its key in the hash.
PlazaBooksReport report(qint64 revenue, qint64 expenses) { return PlazaBooksReport{"", "", revenue, expenses, revenue - expenses}; }

}  // namespace

TEST(BooksPages, MonthKeysEndsAndNames) {
    // The list runs oldest first and ends with the month of the given day. Starting from the 31st
    // matters: stepping back from 2024-01-31 passes November, which has no such day, and must
    // neither skip nor repeat a month.
    EXPECT_EQ(P::months("2024-01-31", 3), (QStringList{"2023-11", "2023-12", "2024-01"}));
    EXPECT_EQ(P::months("2024-02-17", 6), (QStringList{"2023-09", "2023-10", "2023-11", "2023-12", "2024-01", "2024-02"}));
    // A count of zero, an empty text and a text that is no date each give an empty list, not an
    // error.
    for (const auto& [text, count] : {std::pair{QString("2024-01-31"), 0}, {"", 6}, {"March", 6}})
        EXPECT_TRUE(P::months(text, count).isEmpty()) << text.toStdString();

    // The years 1900 and 2000 pin the century rule: 1900 divides by 100 but not by 400, so its
    // February has 28 days, while 2000 divides by 400 and has 29. A text that names no real month
    // gets "-28" appended, so "abc" gives "abc-28".
    const std::pair<const char*, const char*> ends[] = {{"2024-02", "2024-02-29"}, {"2023-02", "2023-02-28"}, {"1900-02", "1900-02-28"},
                                                        {"2000-02", "2000-02-29"}, {"2024-04", "2024-04-30"}, {"2024-13", "2024-13-28"},
                                                        {"abc", "abc-28"},         {"2024-12", "2024-12-31"}};
    for (const auto& [month, end] : ends) EXPECT_EQ(P::monthEnd(month), end) << month;
    EXPECT_EQ(P::shortMonth("2024-03"), "Mar");
    EXPECT_EQ(P::shortMonth("2024-12"), "Dec");
    // A month number outside 1 to 12 has no name, so the text comes back unchanged.
    EXPECT_EQ(P::shortMonth("2024-00"), "2024-00");

    EXPECT_EQ(P::pageFromText("Chart of Accounts"), P::Page::chartOfAccounts);
    // A page is found only by its exact title. "Chart of accounts" fails on the case of one
    // letter, so a change to a title also changes which texts are accepted.
    for (const char* t : {"reports", "Overview", "", "Chart of accounts"}) EXPECT_FALSE(P::pageFromText(t)) << t;
    EXPECT_EQ(P::sourceFromText("No data"), S::none);
    // The accepted text is the displayed label, as with "No data" above, and not the enumerator's
    // name.
    EXPECT_FALSE(P::sourceFromText("books"));
}

TEST(BooksPages, MonthlyProfitPicksItsSources) {
    const QStringList months = {"2024-03"};
    struct Case {
        const char* name;
        // An empty report means the month has no key in the hash, which differs from a report of
        // zero: only the second can make books the source.
        std::optional<PlazaBooksReport> report;
        QList<PlazaPayment> payments;
        P::MonthSummary expected;
    };
    // Income and expenses choose their sources separately. Income comes from the report when it
    // has revenue, else from the month's payments, else from the report's zero, else from nothing.
    // Expenses come from the report alone. So a report of 0 and 150000 beside a payment of 100000
    // gives 100000 from payments and 150000 from books.
    const Case cases[] = {
        {"booked revenue wins", report(500000, 200000), {payment("p1", 90000, "Paid", "2024-03-02")},
         {"2024-03", 500000, 200000, S::books, S::books}},
        {"no booked revenue: payments", report(0, 150000), {payment("p1", 100000, "Paid", "2024-03-09")},
         {"2024-03", 100000, 150000, S::payments, S::books}},
        {"only a refund", std::nullopt, {payment("refund-1", 2500, "Pending", "2024-03-09")},
         {"2024-03", -2500, 0, S::payments, S::none}},
        {"nothing at all", std::nullopt, {}, {"2024-03", 0, 0, S::none, S::none}},
        {"report without revenue or payments", report(0, 4000), {}, {"2024-03", 0, 4000, S::books, S::books}},
        {"a payment of another month", std::nullopt, {payment("p1", 100000, "Paid", "2024-02-29")},
         {"2024-03", 0, 0, S::none, S::none}},
        {"a full refund nets to zero", std::nullopt, {payment("p1", 7000, "Refunded", "2024-03-01")},
         {"2024-03", 0, 0, S::payments, S::none}},
    };
    for (const Case& c : cases) {
        QHash<QString, PlazaBooksReport> reports;
        // The month's key is inserted only when the case has a report, so the lookup really misses
        // in the other cases.
        if (c.report) reports.insert("2024-03", *c.report);
        EXPECT_EQ(P::summaries(months, reports, c.payments), QList<P::MonthSummary>{c.expected}) << c.name;
    }

    // Two rows for one month check that the first one wins and that they aren't summed: the result
    // is 10 and 20, not 109 and 119. A month without a row still appears, with zeros and the same
    // source.
    const QList<PlazaMercuryMonth> mercury = {{"2024-03", 10, 20}, {"2024-03", 99, 99}};
    EXPECT_EQ(P::mercurySummaries({"2024-02", "2024-03"}, mercury),
              (QList<P::MonthSummary>{{"2024-02", 0, 0, S::mercury, S::mercury}, {"2024-03", 10, 20, S::mercury, S::mercury}}));

    const QList<P::MonthSummary> two = {{"2024-07", 5, 7, S::books, S::books}, {"2024-08", -2, 1, S::payments, S::none}};
    // A negative month lowers the sum: 5 - 2 = 3 in and 7 + 1 = 8 out. Where the figures came from
    // plays no part.
    EXPECT_EQ(P::total(two), (P::Totals{3, 8}));
    EXPECT_EQ(P::total({}), (P::Totals{0, 0}));
    // Each month yields two neighbouring bars, money in before money out, so index 2 is August's
    // income. Its -2 keeps its sign.
    const QList<P::ChartBar> bars = P::chartBars(two);
    ASSERT_EQ(bars.size(), 4);
    EXPECT_EQ(bars[0], (P::ChartBar{"2024-07", "Jul", "Money in", 5}));
    EXPECT_EQ(bars[1].kind, "Money out");
    EXPECT_EQ(bars[2].cents, -2);
    // The id joins month and kind, since the month alone would be shared by both of its bars.
    EXPECT_EQ(bars[0].id(), "2024-07Money in");
}

TEST(BooksPages, NotesAndUnpaidBills) {
    // The first number counts accounts and takes the singular only at 1, so 0 reads "0 accounts".
    // The second counts what is left to categorize, and at 0 words replace the number.
    EXPECT_EQ(P::mercuryNote(1, 0), QString::fromUtf8("1 account · All categorized"));
    EXPECT_EQ(P::mercuryNote(0, 0), QString::fromUtf8("0 accounts · All categorized"));
    EXPECT_EQ(P::mercuryNote(2, 1), QString::fromUtf8("2 accounts · 1 to categorize in Mercury"));

    auto bill = [](qint64 remaining, const QString& status) {
        PlazaBooksBill b;
        b.remaining = remaining;
        b.status = status;
        return b;
    };
    // A voided bill is left out although 500 remains on it, so the remaining amount alone doesn't
    // decide.
    EXPECT_EQ(P::unpaidBills({bill(500, "Voided"), bill(0, "Paid")}), (P::UnpaidBills{0, 0}));
    // The -5 is skipped and not subtracted: the result is two bills and 500 + 250 = 750, not three
    // bills and 745.
    EXPECT_EQ(P::unpaidBills({bill(500, "Open"), bill(250, "Partly paid"), bill(-5, "Open")}), (P::UnpaidBills{2, 750}));
}

TEST(BooksPages, InvoiceRows) {
    // This invoice is both sent and declined, which shows that "Card declined" takes precedence
    // over "Sent".
    PlazaOpenInvoice declined;
    declined.id = "o2";
    declined.title = "Retainer";
    declined.client_name = "Bluebird";
    declined.amount = 5000;
    declined.sent = true;
    declined.declined = true;
    declined.created_at = "2024-03-05T10:00:00Z";
    // The copy keeps the creation time, so only the ids "o1" and "o2" can decide the order of the
    // two.
    PlazaOpenInvoice sameDay = declined;
    sameDay.id = "o1";
    sameDay.declined = false;
    // Both flags are cleared here, because the copied decline would otherwise still be set.
    PlazaOpenInvoice notSent = declined;
    notSent.id = "o3";
    notSent.sent = notSent.declined = false;
    notSent.created_at = "2024-03-01";

    // The first two payments become rows; each of the others breaks one condition: having a
    // document, being paid, not being a refund. The -4200 checks that a row shows the size of the
    // amount, 4200.
    const QList<PlazaPayment> payments = {
        payment("p1", -4200, "Paid", "2024-03-07", "d1", std::nullopt, ""),
        payment("p0", 1000, "Paid", "2024-03-07", "d2", "Cedar", "INV-7"),
        payment("p2", 1000, "Paid", "2024-03-08"),                         // no document
        payment("p3", 1000, "Pending", "2024-03-08", "d3"),                // not paid
        payment("refund-9", 1000, "Paid", "2024-03-08", "d4"),             // a refund
    };
    PlazaBooksInvoice partly{"b1", "Summit", QString("INV-12"), "2024-03-20", 10000, 4000, "Partly paid"};
    // A voided invoice gets no row at all, even with its whole amount remaining.
    PlazaBooksInvoice voided{"b2", "Summit", std::nullopt, "2024-03-20", 10000, 10000, "Voided"};
    PlazaBooksInvoice paid{"b3", "Harbor", std::nullopt, "2024-02-01", 8000, 0, "Paid"};

    const QList<P::InvoiceRow> rows = P::invoices({declined, sameDay, notSent}, payments, {partly, voided, paid});
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    // Open rows come first, oldest day first and the lower id first within a day. Settled rows
    // follow in the opposite order, newest day first and the greater id first, hence p1 before p0.
    EXPECT_EQ(ids, (QStringList{"open-o3", "open-o1", "open-o2", "books-b1", "paid-p1", "paid-p0", "books-b3"}));
    EXPECT_EQ(rows[0].status, "Not sent");
    EXPECT_EQ(rows[1].status, "Sent");
    EXPECT_EQ(rows[2].status, "Card declined");
    EXPECT_EQ(rows[2].date, "2024-03-05");
    // The two amounts are the total and what remains: 10000 was billed and 4000 is still due, so
    // the row counts as open.
    EXPECT_EQ(rows[3], (P::InvoiceRow{"books-b1", "Invoice INV-12", "Summit", "2024-03-20", 10000, 4000, true, "Partly paid", S::books}));
    // An empty reference falls back to "Invoice payment" and an absent client to an empty text,
    // whereas a given reference such as "INV-7" is the title as it stands.
    EXPECT_EQ(rows[4], (P::InvoiceRow{"paid-p1", "Invoice payment", "", "2024-03-07", 4200, 0, false, "Paid", S::payments}));
    EXPECT_EQ(rows[5].title, "INV-7");
    EXPECT_EQ(rows[6].title, "Invoice");
    EXPECT_FALSE(rows[6].open);
}

TEST(BooksPages, TransactionsMergeFilterAndLabels) {
    // The entry e2 carries a time and names the payment "p-linked" as its source; the other two
    // have no source id.
    const QList<PlazaBooksEntry> entries = {
        entry("e1", "2024-03-02", "", 12345),
        entry("e2", "2024-03-04T09:00:00Z", "Client payment", 5000, "payment", "p-linked"),
        entry("e3", "2024-03-04", "Receipt", -700, "customer_receipt"),
    };
    // A payment that an entry names is dropped, or the same money would show twice. Failed
    // payments are dropped as well, but refunds stay.
    const QList<PlazaPayment> payments = {
        payment("p-linked", 5000, "Paid", "2024-03-04"),                 // shows only as its entry
        payment("refund-1", 900, "Failed", "2024-03-04", {}, {}, "R1"),  // a refund whatever its status
        payment("p-failed", 800, "Failed", "2024-03-04"),
        payment("p-ok", -300, "Paid", "2024-03-01", {}, QString(""), "Ref"),
    };
    const QList<P::Transaction> rows = P::transactions(entries, payments);
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    // Only the day part is compared. By whole text, e2 with its time would sort above e3; by day
    // they tie, and the greater id goes first.
    EXPECT_EQ(ids, (QStringList{"payment-refund-1", "entry-e3", "entry-e2", "entry-e1", "payment-p-ok"}));
    EXPECT_EQ(rows[0].direction, Dir::moneyOut);
    EXPECT_EQ(rows[0].status, "Refund");
    EXPECT_EQ(rows[0].title, "Refund");
    EXPECT_EQ(rows[1].detail, "Customer receipt");
    // An entry keeps its sign, while a payment's amount is shown without one and its direction
    // tells which way the money went: the payment of -300 below gives 300.
    EXPECT_EQ(rows[1].cents, -700);
    EXPECT_EQ(rows[3].title, "Journal entry");
    // An entry without a source type counts as typed by hand, and its empty memo gives the general
    // title "Journal entry".
    EXPECT_EQ(rows[3].detail, "Manual entry");
    EXPECT_EQ(rows[4].title, "");  // a client name that is present, even empty, is the title
    EXPECT_EQ(rows[4].cents, 300);

    // The first two rows differ in the case of "pending", and the rows aren't in date order, since
    // the conversion keeps the order it is given.
    const QList<PlazaMercuryTransaction> mercury = {
        {"m1", "2024-03-04T12:00:00Z", -1250, "Office rent", "Rent", "pending", "", false, ""},
        {"m0", "2024-03-05", 400, "Interest", "Interest", "Pending", "Ops", false, ""},
        {"m2", "2024-02-01", 0, "Zero", "Misc", "sent", "Ops", false, ""},
    };
    const QList<P::Transaction> m = P::mercuryTransactions(mercury);
    // The sign becomes a direction, so -1250 is 1250 going out, and the time is cut from the date.
    // With an empty seventh field the detail is the category alone, with no trailing dot.
    EXPECT_EQ(m[0], (P::Transaction{"mercury-m1", "2024-03-04", "Office rent", "Rent", 1250, Dir::moneyOut, S::mercury, "Pending"}));
    EXPECT_EQ(m[1].detail, QString::fromUtf8("Interest · Ops"));
    // Only the lower-case "pending" gives a status label, so a row that says "Pending" shows none.
    EXPECT_EQ(m[1].status, "");
    // Zero counts as money in, because only amounts below zero go out.
    EXPECT_EQ(m[2].direction, Dir::moneyIn);

    // Merging sorts the two lists together, so the unsorted first list doesn't matter.
    const QList<P::Transaction> all = P::merged(m, rows);
    QStringList order;
    for (const auto& r : all) order << r.id;
    // On one day the greater id first: "payment-…" > "mercury-…" > "entry-…".
    EXPECT_EQ(order, (QStringList{"mercury-m0", "payment-refund-1", "mercury-m1", "entry-e3", "entry-e2", "entry-e1",
                                  "payment-p-ok", "mercury-m2"}));

    // The search text is trimmed and its case ignored. Title and detail both match here, yet the
    // row counts once.
    EXPECT_EQ(P::filter(all, "  RENT ", std::nullopt).size(), 1);
    // The date is searched as text, so a month prefix finds the seven March rows and leaves out
    // the February one.
    EXPECT_EQ(P::filter(all, "2024-03", std::nullopt).size(), 7);
    EXPECT_TRUE(P::filter(all, "m1", std::nullopt).isEmpty());  // ids are not searched
    EXPECT_TRUE(P::filter(all, "1250", std::nullopt).isEmpty());  // nor amounts
    EXPECT_EQ(P::filter(all, "pending", std::nullopt).size(), 1);
    // An empty search matches every row, so only the source narrows the list, and the order of the
    // rows is kept.
    EXPECT_EQ(P::filter(all, "", S::mercury), (QList<P::Transaction>{all[0], all[2], all[7]}));
}

TEST(BooksPages, ExpensesAndGroups) {
    auto line = [](const QString& name, const QString& type, qint64 debit, qint64 credit) {
        return PlazaBooksRegisterLine{"", "", name, type, debit, credit};
    };
    // Two entries give no row: r1 because its expense debit and credit cancel out, and r4 because
    // it has no expense line.
    const QList<PlazaBooksRegisterEntry> register_ = {
        {"r1", "2024-03-01", "", std::nullopt, std::nullopt, 0, {line("Rent", "Expense", 100, 100), line("Cash", "Asset", 0, 0)}},
        {"r2", "2024-03-02", "Tools", std::nullopt, std::nullopt, 0,
         {line("Software", "Expense", 300, 0), line("Software", "Expense", 200, 0), line("Travel", "Expense", 100, 0)}},
        {"r3", "2024-03-02", "", std::nullopt, std::nullopt, 0, {line("Software", "Expense", 0, 50)}},
        {"r4", "2024-03-03", "Deposit", std::nullopt, std::nullopt, 0, {line("Cash", "Asset", 500, 0)}},
    };
    const QList<P::ExpenseRow> rows = P::expenses(register_);
    ASSERT_EQ(rows.size(), 2);
    // An expense is debit minus credit, so a credit of 50 gives -50. An empty memo becomes
    // "Expense", and r3 precedes r2 on the same day by its greater id.
    EXPECT_EQ(rows[0], (P::ExpenseRow{"r3", "2024-03-02", "Expense", "Software", -50}));
    // An account named on two lines is listed once, but both lines count: 300 + 200 + 100 = 600.
    EXPECT_EQ(rows[1], (P::ExpenseRow{"r2", "2024-03-02", "Tools", "Software, Travel", 600}));

    const QList<P::ExpenseRow> equal = {{"a", "d", "t", "Zeta", 100}, {"b", "d", "t", "Alpha", 100}, {"c", "d", "t", "Zeta", 5}};
    // The largest sum comes first: Zeta's 100 + 5 = 105 beats Alpha's 100.
    EXPECT_EQ(P::expensesByAccount(equal), (QList<P::Group>{{"Zeta", 2, 105}, {"Alpha", 1, 100}}));
    const QList<P::ExpenseRow> tie = {{"a", "d", "t", "Zeta", 100}, {"b", "d", "t", "Alpha", 100}};
    // With equal sums the name decides, so the order doesn't depend on which account was met
    // first.
    EXPECT_EQ(P::expensesByAccount(tie), (QList<P::Group>{{"Alpha", 1, 100}, {"Zeta", 1, 100}}));

    const QList<PlazaBooksEntry> entries = {entry("1", "d", "", 10), entry("2", "d", "", 5, QString("")),
                                            entry("3", "d", "", 40, QString("bill_payment"))};
    // An absent source type and an empty one fall into the same group: 10 + 5 = 15 over two
    // entries.
    EXPECT_EQ(P::entryGroups(entries), (QList<P::Group>{{"Bill payment", 1, 40}, {"Manual entry", 2, 15}}));
    // The input row has the amount before the count and the group has them the other way round;
    // both are integers, so a swap would compile.
    EXPECT_EQ(P::mercuryGroups({{"Rent", 900, 3}}), (QList<P::Group>{{"Rent", 3, 900}}));
    EXPECT_EQ(P::sourceLabel(QString("invoice")), "Invoice");
}

TEST(BooksPages, ChartOfAccountsAndBalances) {
    // The id also fills the third field. The last field stays 0, so the balances tested below can
    // come only from the debits and credits.
    auto account = [](const QString& id, const QString& code, const QString& type, qint64 debits = 0, qint64 credits = 0) {
        return PlazaBooksAccount{id, code, id, type, debits, credits, 0};
    };
    // "Revenue" isn't one of the known types, so its account goes to "Other", the last section.
    // Types with no account get no section.
    const QList<P::AccountSection> sections = P::chartOfAccounts(
        {account("a", "20", "Asset"), account("b", "100", "Asset"), account("r", "4000", "Revenue"), account("c", "100", "Asset"),
         account("e", "5000", "Expense")});
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].type, "Asset");
    QStringList ids;
    for (const auto& a : sections[0].accounts) ids << a.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "a"}));  // "100" before "20"; equal codes keep their order
    EXPECT_EQ(sections[1].type, "Expense");
    EXPECT_EQ(sections[2].type, "Other");
    EXPECT_TRUE(P::chartOfAccounts({}).isEmpty());

    EXPECT_EQ(P::accountGroupTitle("Asset"), "Assets");
    EXPECT_EQ(P::accountGroupTitle("Liability"), "Liabilities");
    EXPECT_EQ(P::accountGroupTitle("Income"), "Income accounts");
    EXPECT_EQ(P::accountGroupTitle("Other"), "Other");
    // The type is matched with its case, and an unknown one is returned unchanged as its own
    // title.
    EXPECT_EQ(P::accountGroupTitle("asset"), "asset");

    // A liability is credits minus debits, 900 - 250 = 650, and an asset the reverse. The
    // lower-case "asset" isn't recognized and falls under the credit rule, which flips its sign.
    EXPECT_EQ(P::accountBalance(account("l", "1", "Liability", 250, 900)), 650);
    EXPECT_EQ(P::accountBalance(account("a", "1", "Asset", 250, 900)), -650);
    EXPECT_EQ(P::accountBalance(account("x", "1", "asset", 250, 900)), 650);
}

TEST(BooksPages, CodePointOrderIsNotUtf16Order) {
    const QString bmpHigh = QString(QChar(0xFF5E));                       // U+FF5E
    const QString astral = QString::fromUcs4(U"\U0001F600");               // above U+FFFF
    // In UTF-16 the astral character starts with the surrogate 0xD83D, which is below 0xFF5E, so
    // comparing units would reverse the two. The function must compare whole code points.
    EXPECT_LT(P::compareCodePoints(bmpHigh, astral), 0);
    EXPECT_GT(QString::compare(bmpHigh, astral), 0);  // UTF-16 order would put it last
    EXPECT_LT(P::compareCodePoints("100", "20"), 0);
    EXPECT_EQ(P::compareCodePoints("a", "a"), 0);
    // When one text is the start of the other, the shorter one is less.
    EXPECT_LT(P::compareCodePoints("a", "ab"), 0);
}

TEST(BooksPages, TransactionsComeNewestFirstByDayThenIdInCodePointOrder) {
    const QString bmpHigh = QString(QChar(0xFF5E));
    const QString astral = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        QList<PlazaBooksEntry> entries;
        QStringList expected;
    };
    // Expected lists run from the newest day and, within a day, from the greatest id, so an id
    // that starts another comes after it. In the second case the first twelve units are
    // "entry-abcdef", so three of the ids differ only beyond them. In the third, "2024-3-9" leads
    // because "3" is above "0" at the month, and the empty day comes last.
    const QList<Case> cases = {
        {"days in their usual form",
         {entry("a" + bmpHigh, "2024-03-04", "", 1), entry("b", "2024-12-31", "", 1), entry("a" + astral, "2024-03-04", "", 1),
          entry("a", "2024-03-04", "", 1), entry("c", "2023-12-31", "", 1)},
         {"entry-b", "entry-a" + astral, "entry-a" + bmpHigh, "entry-a", "entry-c"}},
        {"ids alike in their first twelve units, or one the start of another",
         {entry("abcdefghij1", "2024-03-04", "", 1), entry("abcdefghij2", "2024-03-04", "", 1), entry("ab", "2024-03-04", "", 1),
          entry("abc", "2024-03-04", "", 1), entry("abcdefghij", "2024-03-04", "", 1)},
         {"entry-abcdefghij2", "entry-abcdefghij1", "entry-abcdefghij", "entry-abc", "entry-ab"}},
        {"a day in another form among them orders as its text",
         {entry("a", "2024-03-04", "", 1), entry("b", "2024-3-9", "", 1), entry("c", "", "", 1), entry("d", "2024-03-04", "", 1),
          entry("e", "2024-03-10", "", 1)},
         {"entry-b", "entry-e", "entry-d", "entry-a", "entry-c"}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        // No payments are passed, so the order comes from the entries alone and each id has the
        // "entry-" prefix.
        for (const auto& r : P::transactions(c.entries, {})) ids << r.id;
        EXPECT_EQ(ids, c.expected) << c.name;
    }
}
