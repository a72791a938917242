// The invoice sheet's rules: New York days, due days, the income account, the running total and
// the next number.
#include "books/invoice_form.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
PlazaBooksAccount account(const QString& id, const QString& name, const QString& type) {
    return PlazaBooksAccount{id, id, name, type, 0, 0, 0};
}
}  // namespace

TEST(InvoiceForm, TodayIsNewYorksDay) {
    // 03:30 UTC on 10 March is still the 9th in New York; 23:30 UTC on 9 March is the 9th too.
    EXPECT_EQ(PlazaInvoiceForm::today(QDateTime(QDate(2024, 3, 10), QTime(3, 30), Qt::UTC)), "2024-03-09");
    EXPECT_EQ(PlazaInvoiceForm::today(QDateTime(QDate(2024, 3, 9), QTime(23, 30), Qt::UTC)), "2024-03-09");
    // Late evening in Los Angeles is already tomorrow in New York.
    const QTimeZone la(QByteArrayLiteral("America/Los_Angeles"));
    ASSERT_TRUE(la.isValid());
    EXPECT_EQ(PlazaInvoiceForm::today(QDateTime(QDate(2024, 6, 1), QTime(22, 0), la)), "2024-06-02");
    // Early morning in Tokyo is still yesterday in New York.
    EXPECT_EQ(PlazaInvoiceForm::today(QDateTime(QDate(2024, 6, 2), QTime(6, 0), QTimeZone(QByteArrayLiteral("Asia/Tokyo")))),
              "2024-06-01");
}

TEST(InvoiceForm, DueDays) {
    const struct {
        const char* issued;
        qint64 days;
        const char* due;
    } cases[] = {
        {"2024-01-31", 30, "2024-03-01"}, {"2023-12-15", 30, "2024-01-14"}, {"2024-03-01", 30, "2024-03-31"},
        {"2024-02-10", 0, "2024-02-10"},  {"2024-02-10", -14, "2024-01-27"}, {"", 30, ""},
        {"soon", 30, "soon"},             {"2024-02-30", 30, "2024-02-30"},  {"2024-2-1", 30, "2024-2-1"},
        {"9999-12-31", 30, "9999-12-31"},  // no day after the calendar's end
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaInvoiceForm::dueDate(c.issued, c.days), c.due) << c.issued << " " << c.days;
    EXPECT_TRUE(PlazaInvoiceForm::readDay("2024-02-29"));
    for (const char* bad : {"2023-02-29", "2024-13-01", " 2024-01-01", "2024-01-01 ", "２０２４-01-01"})
        EXPECT_FALSE(PlazaInvoiceForm::readDay(QString::fromUtf8(bad))) << bad;
}

TEST(InvoiceForm, IncomeAccount) {
    const struct {
        const char* name;
        QList<PlazaBooksAccount> accounts;
        std::optional<QString> expected;
    } cases[] = {
        {"sales after interest", {account("1", "Interest", "Income"), account("2", "Sales", "Income")}, "2"},
        {"first income without a match", {account("1", "Interest", "Income"), account("2", "Other income", "Income")}, "1"},
        {"first match wins", {account("1", "Consulting Services", "Income"), account("2", "Sales", "Income")}, "1"},
        {"expenses never", {account("1", "Sales tax", "Expense"), account("2", "Interest", "Income")}, "2"},
        {"lower-case type is not income", {account("1", "Sales", "income")}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto a = PlazaInvoiceForm::incomeAccount(c.accounts);
        EXPECT_EQ(a ? std::optional<QString>(a->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(InvoiceForm, RunningTotalCountsValidLinesOnly) {
    PlazaBooksLineDraft good{"l1", "Design", "2", "12.50", "inc"};
    PlazaBooksLineDraft elsewhere{"l2", "Hosting", "1", "99.00", "other"};
    PlazaBooksLineDraft unfinished{"l3", "", "1", "", "inc"};
    EXPECT_EQ(PlazaInvoiceForm::runningTotal({good, elsewhere, unfinished}, {"inc"}), 2500);
    EXPECT_EQ(PlazaInvoiceForm::runningTotal({}, {"inc"}), 0);
}

TEST(InvoiceForm, NextNumber) {
    using L = QList<std::optional<QString>>;
    const struct {
        L numbers;
        const char* next;
    } cases[] = {
        {{"INV-0042"}, "INV-0043"},
        {{"INV-0099"}, "INV-0100"},
        {{"999"}, "1000"},
        {{"00"}, "01"},
        {{"0"}, "1"},
        {{"A-7", "B-007"}, "A-8"},
        {{"2024-001", "2023-099"}, "2023-100"},
        {{"  INV-12 \n"}, "INV-13"},
        {{"Draft"}, "1001"},
        {{std::nullopt, "  ", ""}, "1001"},
        {{}, "1001"},
        {{"INV-12a", "INV-5"}, "INV-6"},
        {{"X-12345678901234567890", "X-4"}, "X-5"},  // a run too long to read is ignored
        {{"N-9223372036854775807"}, "N-9223372036854775808"},  // the largest value still has a next
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaInvoiceForm::nextNumber(c.numbers), c.next) << c.next;
}
