// The Books rules: itemized lines and documents, typed amounts and days, and the bank
// statement reader, as tables of typed text and what each gives.
#include "books/books_rules.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <limits>
#include <time.h>
#include <gtest/gtest.h>

namespace {

// The second id has spaces around it, so a lookup that trimmed ids would show up in the tests.
const QSet<QString> kAccounts{QStringLiteral("a1"), QStringLiteral(" a2 ")};

// The defaults for description and account are valid, so when a line is refused the cause is the
// quantity or the price under test. The argument order differs from the struct's, where the
// description comes before the quantity.
PlazaBooksLineDraft line(const QString& qty, const QString& price, const QString& desc = QStringLiteral("Design"),
                         const QString& account = QStringLiteral("a1")) {
    return PlazaBooksLineDraft{QStringLiteral("id"), desc, qty, price, account};
}

TEST(BooksLines, QuantityAndPriceTable) {
    struct Case {
        const char* qty;
        const char* price;
        // Both values are in cents, and both are empty when the line is refused as a whole.
        std::optional<qint64> unit;
        std::optional<qint64> amount;
    };
    // The amount is quantity times unit cents, rounded half up to a whole cent, and must lie
    // between 1 and 100000000000. A quantity has at most three decimals and may not exceed 10000.
    // For example 2.5 x 3 = 7.5 gives 8, while 0.333 x 1 rounds to 0 and is refused.
    const Case cases[] = {
        {"3", "19.99", 1999, 5997},
        {"1.005", "1", 100, 101},          // 100.5 rounds up
        {"0.5", "0.01", 1, 1},             // 0.5 rounds up
        {"0.001", "0.01", {}, {}},         // rounds to 0
        {"2.5", "0.03", 3, 8},             // 7.5 rounds up
        {"0.333", "0.01", {}, {}},
        {"10000", "1", 100, 1000000},
        {"10000.000", "1", 100, 1000000},
        {"10000.001", "1", {}, {}},
        {"0", "1", {}, {}},
        {"0.000", "1", {}, {}},
        {"1.", "1", {}, {}},
        {".5", "1", {}, {}},
        {"1,5", "1", {}, {}},
        {"-1", "1", {}, {}},
        {"1.2345", "1", {}, {}},
        {" 2 ", "1", 100, 200},
        {"1", "0.01", 1, 1},
        {"1", "1000000000", 100000000000, 100000000000},
        {"1", "1000000000.00", 100000000000, 100000000000},
        {"1", "1000000000.01", {}, {}},
        {"1", "0", {}, {}},
        {"1", "0.00", {}, {}},
        {"1", "1.999", {}, {}},
        {"1", "$5", 500, 500},           // one rule for every money field
        {"1", "1,250.50", 125050, 125050},
        {"1", "1,00", {}, {}},           // a comma only between groups of three
        {"1", "12abc", {}, {}},
        {"2", "600000000", {}, {}},  // amount above the limit
        {"\u0663", "1", {}, {}},     // another script's digit
    };
    for (const Case& c : cases) {
        const auto p = line(QString::fromUtf8(c.qty), QString::fromUtf8(c.price)).posting(kAccounts);
        SCOPED_TRACE(std::string(c.qty) + " x " + c.price);
        // The assertion ends the test on a mismatch, so the values read below are present whenever
        // the posting is.
        ASSERT_EQ(p.has_value(), c.amount.has_value());
        if (!p) continue;
        EXPECT_EQ(p->unitPriceCents, *c.unit);
        EXPECT_EQ(p->amountCents, *c.amount);
    }
}

TEST(BooksLines, DescriptionQuantityTextAndAccount) {
    EXPECT_TRUE(line("1", "1", QString(500, u'x')).posting(kAccounts));
    EXPECT_FALSE(line("1", "1", QString(501, u'x')).posting(kAccounts));
    // 500 user-perceived characters, each of two code points.
    QString accented;
    // This makes 1000 UTF-16 units, so a limit taken from the string's length would wrongly refuse
    // the text.
    for (int i = 0; i < 500; ++i) accented += QStringLiteral("e\u0301");
    EXPECT_TRUE(line("1", "1", accented).posting(kAccounts));
    // The description is trimmed before it is checked, so blanks alone count as empty.
    EXPECT_FALSE(line("1", "1", QStringLiteral("   \n")).posting(kAccounts));

    const auto p = line(" 007 ", "2.50", "  Logo  ").posting(kAccounts);
    ASSERT_TRUE(p);
    // The quantity is kept as typed text, trimmed but with its leading zeros, and isn't rewritten
    // from the parsed number.
    EXPECT_EQ(p->quantity, "007");
    EXPECT_EQ(p->description, "Logo");
    // The account id is compared and sent unchanged.
    EXPECT_FALSE(line("1", "1", "x", "a2").posting(kAccounts));
    EXPECT_TRUE(line("1", "1", "x", " a2 ").posting(kAccounts));
}

TEST(BooksLines, DocumentCountAndTotal) {
    // A document takes 1 to 50 lines. The fifty-first line is valid in itself, so only the count
    // can cause the refusal.
    QList<PlazaBooksLineDraft> fifty(50, line("1", "1"));
    EXPECT_TRUE(PlazaBooksDocumentDraft::validate(fifty, kAccounts));
    fifty.append(line("1", "1"));
    EXPECT_FALSE(PlazaBooksDocumentDraft::validate(fifty, kAccounts));
    EXPECT_FALSE(PlazaBooksDocumentDraft::validate({}, kAccounts));

    const auto two = PlazaBooksDocumentDraft::validate({line("1.5", "10.00"), line("2", "0.25")}, kAccounts);
    ASSERT_TRUE(two);
    // The total is the sum of the rounded line amounts: 1.5 x 1000 = 1500 and 2 x 25 = 50,
    // together 1550.
    EXPECT_EQ(two->totalCents, 1550);
    EXPECT_EQ(two->postings.at(1).unitPriceCents, 25);

    const QList<PlazaBooksLineDraft> atLimit{line("1", "600000000"), line("1", "400000000")};
    EXPECT_EQ(PlazaBooksDocumentDraft::validate(atLimit, kAccounts)->totalCents, 100000000000);
    // Each line is within the limit for a single amount, and only their sum is one cent above it,
    // so the total needs its own check.
    const QList<PlazaBooksLineDraft> over{line("1", "600000000"), line("1", "400000000.01")};
    EXPECT_FALSE(PlazaBooksDocumentDraft::validate(over, kAccounts));
}

TEST(BooksValues, TypedAmounts) {
    // The one rule of every money field, with a leading minus where the books take one, and the
    // line that tells the owner why a text is refused.
    struct Case {
        const char* text;
        // An empty value means the text was refused, which is not the same as a value of zero.
        std::optional<qint64> unsignedCents;
        std::optional<qint64> signedCents;
        const char* problem;  // for an amount above zero
    };
    // "0" can be read as a number and still has a problem, since the message is for fields that
    // need more than zero. "1.250" isn't taken for a thousand. The typographic minus works like
    // the hyphen, but a space after the minus makes the text unreadable even where a sign is
    // allowed.
    const Case cases[] = {
        {"0", 0, 0, "Enter an amount above $0.00."},
        {" 12.5 ", 1250, 1250, ""},
        {"$1,250.00", 125000, 125000, ""},
        {"1,00", {}, {}, "Use commas only between groups of three digits, as in 1,250.00."},
        {"1,000", 100000, 100000, ""},
        {"1.250", {}, {}, "Enter at most two decimals (cents)."},
        {"0.001", {}, {}, "Enter at most two decimals (cents)."},
        {"12abc", {}, {}, "Enter the amount in digits, as in 1,250.00."},
        {"-5", {}, -500, "Enter the amount without a minus sign."},
        {"\u22125", {}, -500, "Enter the amount without a minus sign."},
        {"-0.01", {}, -1, "Enter the amount without a minus sign."},
        {"- 5", {}, {}, "Enter the amount without a minus sign."},
        {"", {}, {}, "Enter an amount."},
        {"1e3", {}, {}, "Enter the amount in digits, as in 1,250.00."},
        {"99999999999", {}, {}, "Enter an amount below $10,000,000,000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString typed = QString::fromUtf8(c.text);
        EXPECT_EQ(PlazaBooksValues::cents(typed), c.unsignedCents);
        EXPECT_EQ(PlazaBooksValues::signedCents(typed), c.signedCents);
        // An empty problem text means the amount is accepted, so the message and the value are
        // checked on the same input.
        EXPECT_EQ(PlazaBooksValues::readAmount(typed).problem, QString::fromUtf8(c.problem));
    }
}

TEST(BooksValues, DaysAndToday) {
    for (const char* good : {"2024-02-29", "2025-02-28", "2026-12-31"}) EXPECT_TRUE(PlazaBooksValues::validBookDate(good)) << good;
    // The form is fixed at four, two and two digits with plain hyphens and nothing around them,
    // and the day must exist in that month and year. The last text has en dashes, which look alike
    // but are refused.
    for (const char* bad : {"2023-02-29", "2024-2-9", "2024-02-29 ", "24-02-29", "2024-13-01", "2024-00-10", "2024-04-31",
                            "2024-02-30", "", "2024\u201302\u201301"})
        EXPECT_FALSE(PlazaBooksValues::validBookDate(QString::fromUtf8(bad))) << bad;

    // Today and the year both come from the UTC day, so the year-to-date range never runs
    // backwards nor spans a year and a day, whatever the local zone.
    const QDateTime eastNewYear(QDate(2027, 1, 1), QTime(0, 30), QTimeZone(9 * 3600));  // 2026-12-31 15:30 UTC
    // Half past midnight less nine hours is 15:30 on the day before, so both the day and the year
    // are still those of 2026.
    EXPECT_EQ(PlazaBooksValues::today(eastNewYear), "2026-12-31");
    EXPECT_EQ(PlazaBooksValues::yearStart(eastNewYear), "2026-01-01");
    // Here UTC is ahead of the local clock: the local date is still in 2026, but the range starts
    // and ends on 2027-01-01.
    const QDateTime westEve(QDate(2026, 12, 31), QTime(22, 0), QTimeZone(-5 * 3600));  // 2027-01-01 03:00 UTC
    EXPECT_EQ(PlazaBooksValues::today(westEve), "2027-01-01");
    EXPECT_EQ(PlazaBooksValues::yearStart(westEve), "2027-01-01");

    EXPECT_EQ(PlazaBooksValues::dollarsText(12345), "123.45");
    EXPECT_EQ(PlazaBooksValues::dollarsText(5000), "50.00");
    // Whole dollars are zero here, and integer division drops the sign of -5 / 100, so the minus
    // has to be written separately.
    EXPECT_EQ(PlazaBooksValues::dollarsText(-5), "-0.05");
}

// ---- Bank statement reader ---------------------------------------------------------------

std::variant<QList<PlazaBankCSV::Row>, QString> read(const QString& text) {
    // The thrown error becomes a plain text, so that a test can compare results and refusals in
    // the same way.
    try {
        return PlazaBankCSV::parse(text);
    } catch (const PlazaBankCSV::ParseError& e) {
        return e.message;
    }
}

// The marker "<parsed>" stands for success, so a file that was accepted can't be mistaken for one
// refused with an empty message.
QString failure(const QString& text) {
    const auto r = read(text);
    return std::holds_alternative<QString>(r) ? std::get<QString>(r) : QStringLiteral("<parsed>");
}

TEST(BankCSV, ReadsColumnsByNameQuotesAndLineEndings) {
    // The input mixes what the reader must accept: a byte order mark, header names with spaces,
    // other cases and another order, an unknown column, and all three line endings. The line
    // holding only blanks and commas gives no row.
    const auto rows = std::get<0>(read(QStringLiteral(
        "\uFEFF Amount ,Reference,DESCRIPTION,date,extra\r\n"
        "\"$1,234.50\",R1,\"Acme, \"\"Inc\"\"\nsecond line\",3/7/2025,x\r"
        "(12.34),,Coffee,2025-03-08\n"
        "\n , ,\n"
        "-5,,Fee,03/09/2025")));
    ASSERT_EQ(rows.size(), 3);
    // Quoted commas and line breaks belong to the field, and a doubled quote gives one quote.
    // Dates written month first come out year first, and $1,234.50 becomes 123450 cents.
    EXPECT_EQ(rows[0], (PlazaBankCSV::Row{"2025-03-07", "Acme, \"Inc\"\nsecond line", 123450, "R1"}));
    // Parentheses around an amount make it negative, so (12.34) is -1234. An empty reference is
    // allowed.
    EXPECT_EQ(rows[1], (PlazaBankCSV::Row{"2025-03-08", "Coffee", -1234, ""}));
    EXPECT_EQ(rows[2], (PlazaBankCSV::Row{"2025-03-09", "Fee", -500, ""}));
    // A quote opens quoting anywhere in a field.
    EXPECT_EQ(std::get<0>(read(QStringLiteral("date,description,amount\n2025-01-01,ab\"c,d\"e,1"))).at(0).description,
              "abc,de");
}

TEST(BankCSV, FileLevelFailures) {
    const QString header = QStringLiteral("Date,Description,Amount\n");
    EXPECT_EQ(failure(""), "The CSV is empty.");
    // Rows whose cells are all blank are dropped before the file is judged, so this one counts as
    // empty and not as lacking columns.
    EXPECT_EQ(failure("\n \n,,\n"), "The CSV is empty.");
    EXPECT_EQ(failure(header + "2025-01-01,\"open,5"), "The CSV has an unclosed quoted field.");
    // A column name must match as a whole, so "Transaction Date" doesn't serve as "Date".
    EXPECT_EQ(failure("Transaction Date,Description,Amount\n2025-01-01,x,1"),
              "Bank CSV needs Date, Description, and Amount columns. Reference is optional.");
    // A header alone is zero transactions, which is reported as a wrong count and not as an empty
    // file.
    EXPECT_EQ(failure(header), "Choose a CSV with 1\u2013500 transactions.");
    QString five = header, six;
    for (int i = 0; i < 500; ++i) five += QStringLiteral("2025-01-01,x,1\n");
    EXPECT_EQ(std::get<0>(read(five)).size(), 500);
    // One row more than the accepted 500, to pin the upper bound from both sides.
    six = five + QStringLiteral("2025-01-01,x,1\n");
    EXPECT_EQ(failure(six), "Choose a CSV with 1\u2013500 transactions.");
}

TEST(BankCSV, RowRules) {
    struct Case {
        const char* row;
        const char* message;  // empty: parses
    };
    // The header is row 1, so the first transaction is reported as row 2.
    const char* invalidDate = "Row 2 has an invalid date.";
    const char* invalidAmount = "Row 2 has an invalid amount.";
    const char* limit = "Row 2 needs a nonzero amount within the bank limit.";
    const char* text = "Row 2 needs a description and a short reference.";
    // A number too long for the integer type is reported as over the limit, not as unreadable.
    // Spaces inside an amount are dropped, but a tab isn't. Amounts with commas are quoted here,
    // since a bare comma would end the cell.
    const Case cases[] = {
        {"03/07/2025,x,1", ""},
        {"2025-3-7,x,1", invalidDate},
        {"2025/03/07,x,1", invalidDate},
        {"13/1/2025,x,1", invalidDate},
        {"2/29/2025,x,1", invalidDate},
        {"1/2/25,x,1", invalidDate},  // never year 0025
        {",x,1", invalidDate},
        {"2025-01-01,x,1 000", ""},
        {"2025-01-01,x,0", limit},
        {"2025-01-01,x,0.00", limit},
        {"2025-01-01,x,-0", limit},
        {"2025-01-01,x,1000000000.00", ""},
        {"2025-01-01,x,1000000000.01", limit},
        {"2025-01-01,x,99999999999999999999", limit},
        {"2025-01-01,x,12.345", invalidAmount},
        {"2025-01-01,x,12.", invalidAmount},
        {"2025-01-01,x,.5", invalidAmount},
        {"2025-01-01,x,+5", invalidAmount},
        {"2025-01-01,x,5 USD", invalidAmount},
        {"2025-01-01,x,()", invalidAmount},
        {"2025-01-01,x,12\t5", invalidAmount},
        {"2025-01-01,x,\"12,34\"", invalidAmount},  // never $1,234.00
        {"2025-01-01,x,\"1,2345\"", invalidAmount},
        {"2025-01-01,x,\"12,345,678.90\"", ""},
        {"2025-01-01,x", invalidAmount},  // short row: the missing cell is empty
        {"2025-01-01,   ,1", text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QString got = failure(QStringLiteral("Date,Description,Amount\n") + QString::fromUtf8(c.row));
        // The message is a C string, so its first character tells whether it is empty, which
        // stands for a row that parses.
        EXPECT_EQ(got, *c.message ? QString::fromUtf8(c.message) : QStringLiteral("<parsed>"));
    }
    // Both texts are exactly at their limits, 500 for the description and 120 for the reference;
    // the next two checks go one over each.
    EXPECT_EQ(failure("Date,Description,Amount,Reference\n2025-01-01," + QString(500, u'd') + ",1," + QString(120, u'r')),
              "<parsed>");
    EXPECT_EQ(failure("Date,Description,Amount\n2025-01-01," + QString(501, u'd') + ",1"), text);
    EXPECT_EQ(failure("Date,Description,Amount,Reference\n2025-01-01,x,1," + QString(121, u'r')), text);
}

TEST(BankCSV, RowNumbersCountRetainedRowsAndTheFirstFailureWins) {
    // The blank line isn't counted: the bad row is on the fourth line of the text but is the third
    // row kept.
    EXPECT_EQ(failure("Date,Description,Amount\n2025-01-01,ok,1\n\n2025-01-01,bad,1.234"), "Row 3 has an invalid amount.");
    EXPECT_EQ(failure("Date,Description,Amount\n2025-01-01,ok,1\n2025-01-01,ok,1\n2025-01-01,ok,1\n2025-01-01,x,12.345"),
              "Row 5 has an invalid amount.");
    // Rows are checked in order, so the bad date in row 2 is reported and the bad amount in row 3
    // is never reached.
    EXPECT_EQ(failure("Date,Description,Amount\nbad,x,1\n2025-01-01,x,bad"), "Row 2 has an invalid date.");
}

// The reader makes one pass over the text: a file four times as long takes about four times as
// long (a quadratic reading sixteen), whatever its quoting. (Quoted carriage returns once made it quadratic: an 899 KB file took
// 17 s and froze the window.)
TEST(BankCSV, ReadingTimeGrowsWithTheFileNotItsSquare) {
    struct Shape {
        const char* name;
        std::function<QString(qsizetype)> make;
    };
    // These texts needn't parse, since only the time is measured. The second holds 2n line-end
    // characters. In the third, n is even at each size used, so the quotes after the opening one
    // pair up and the field stays open to the end.
    const Shape shapes[] = {
        {"a quoted field of carriage returns",
         [](qsizetype n) { return QStringLiteral("Date,Description,Amount\n2026-12-01,\"") + QString(n, u'\r') + QStringLiteral("\",1\n"); }},
        {"an unclosed quoted field of line ends",
         [](qsizetype n) { return QStringLiteral("Date,Description,Amount\n2026-12-01,\"") + QString(n, u'\r') + QString(n, u'\n'); }},
        {"doubled quotes",
         [](qsizetype n) { return QStringLiteral("Date,Description,Amount\n2026-12-01,\"") + QString(n, u'"') + QStringLiteral(",1\n"); }},
    };
    // The reader's own processor time (a busy machine preempts a long run more often than a
    // short one, so wall time grows faster than the work), the best of several runs.
    const auto cpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    };
    const auto best = [&](const QString& text) {
        // The start value is the largest possible, so the first run always replaces it.
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 7; ++i) {
            const qint64 start = cpuNs();
            // Several shapes end in an error. It is swallowed here because the time spent until
            // then is what counts.
            try {
                PlazaBankCSV::parse(text);
            } catch (const PlazaBankCSV::ParseError&) {
            }
            fastest = std::min(fastest, cpuNs() - start);
        }
        // At least one nanosecond is returned, so the ratio below never divides by zero.
        return std::max<qint64>(fastest, 1);
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Sizes four times apart, so a busy machine's noise and the caches' edges (the longer
        // text no longer fits where the shorter did) stay well inside the margin to sixteen.
        const double once = double(best(shape.make(150'000)));
        const double fourTimes = double(best(shape.make(600'000)));
        // Linear reading gives a ratio near 4 and quadratic near 16, so the bound of 8 leaves a
        // factor of two on either side.
        EXPECT_LT(fourTimes / once, 8.0) << once / 1e6 << " ms, then " << fourTimes / 1e6 << " ms";
        // A whole file at the size limit, with a bound no linear reading comes near.
        const QByteArray file = shape.make(440'000).toUtf8();
        const qint64 start = cpuNs();
        try {
            PlazaBankCSV::parseFile(file);
        } catch (const PlazaBankCSV::ParseError&) {
        }
        // This is a single run, not the best of several, and the bound is 1.5 seconds of processor
        // time.
        EXPECT_LT(cpuNs() - start, 1'500'000'000);
    }
}

TEST(BankCSV, FileBytes) {
    QByteArray ok = "Date,Description,Amount\n2025-01-01,x,1\n";
    // Spaces fill the file to exactly the largest size. They form a blank last row, which is
    // dropped, so one transaction remains.
    ok.append(QByteArray(PlazaBankCSV::maxFileBytes - ok.size(), ' '));
    EXPECT_EQ(PlazaBankCSV::parseFile(ok).size(), 1);
    // An empty result means the bytes were accepted; otherwise it is the reader's message.
    const auto refused = [](const QByteArray& bytes) {
        try {
            PlazaBankCSV::parseFile(bytes);
            return QString();
        } catch (const PlazaBankCSV::ParseError& e) {
            return e.message;
        }
    };
    EXPECT_EQ(refused(ok + ' '), "Choose a UTF-8 CSV under 900 KB.");
    // The byte 0xE9 followed by a comma isn't valid UTF-8. It gets the same message as a file that
    // is too large.
    EXPECT_EQ(refused("Date,Description,Amount\n2025-01-01,caf\xe9,1\n"), "Choose a UTF-8 CSV under 900 KB.");
}

}  // namespace

namespace {

TEST(BooksReconciliation, ClosesOnlyABalancedPreviewOfTheTypedAccountAndDay) {
    // This preview can be closed. The unmatched and future counts keep their defaults, and the
    // cases below raise them one at a time.
    PlazaBooksReconciliation p;
    p.bank_account_id = "a1000";
    p.statement_date = "2026-12-31";
    p.adjusted_balance = 150000;
    p.imported_count = 3;
    struct Case {
        const char* name;
        std::function<void(PlazaBooksReconciliation&)> edit;
        qint64 balance;
        const char* bank;
        const char* day;
        bool busy, uncertain, closes;
    };
    // For the cases that change only what is passed to the check and leave the preview alone.
    const auto same = [](PlazaBooksReconciliation&) {};
    // Each refusing case differs from the first in one thing only, so a failure points to the
    // condition that broke. One cent of difference is enough to refuse.
    const Case cases[] = {
        {"balanced", same, 150000, "a1000", "2026-12-31", false, false, true},
        {"a cent off", same, 150001, "a1000", "2026-12-31", false, false, false},
        {"no imported rows", [](auto& r) { r.imported_count = 0; }, 150000, "a1000", "2026-12-31", false, false, false},
        {"an unmatched row", [](auto& r) { r.unmatched_count = 1; }, 150000, "a1000", "2026-12-31", false, false, false},
        {"a future match", [](auto& r) { r.future_match_count = 1; }, 150000, "a1000", "2026-12-31", false, false, false},
        {"another account", same, 150000, "a1005", "2026-12-31", false, false, false},
        {"another day", same, 150000, "a1000", "2026-12-30", false, false, false},
        {"busy", same, 150000, "a1000", "2026-12-31", true, false, false},
        {"unclear", same, 150000, "a1000", "2026-12-31", false, true, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        PlazaBooksReconciliation r = p;
        c.edit(r);
        EXPECT_EQ(r.canClose(c.balance, c.bank, c.day, c.busy, c.uncertain), c.closes) << c.name;
    }
}

}  // namespace
