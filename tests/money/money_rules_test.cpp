// The payment desk's money rules and the money and day texts.
#include "money/money_rules.h"
#include "money/money_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MoneyInput, TypedDollars) {
    // Commas are optional, but once used each group after the first needs exactly three digits, so
    // "1,00" and "1,2345" are refused. A single decimal means tens of cents: "$1,234.5" is 123450.
    // Outer spaces, tabs and newlines are dropped, while a carriage return is refused, as are
    // spaces between digits.
    const QList<std::tuple<QString, std::optional<qint64>, std::optional<qint64>>> cases{
        // typed, without zero, with zero
        {"$1,234.5", 123450, 123450},
        {"12.", 1200, 1200},
        {".05", 5, 5},
        {" 7 ", 700, 700},
        {"1 000", std::nullopt, std::nullopt},
        {"12,34", std::nullopt, std::nullopt},
        {"1,00", std::nullopt, std::nullopt},
        {"1,000", 100000, 100000},
        {"$ 12,345,678.90", 1234567890, 1234567890},
        {"1,2345", std::nullopt, std::nullopt},
        {",100", std::nullopt, std::nullopt},
        {"100,", std::nullopt, std::nullopt},
        {"1,000.5", 100050, 100050},
        {"12abc", std::nullopt, std::nullopt},
        {"0.001", std::nullopt, std::nullopt},
        {"9999999999.99", 999999999999, 999999999999},
        {"\t$5\n", 500, 500},
        {"0", std::nullopt, 0},
        {"0.00", std::nullopt, 0},
        {".0", std::nullopt, 0},
        {"1.234", std::nullopt, std::nullopt},
        {"-5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"12.3.4", std::nullopt, std::nullopt},
        {"\u20AC5", std::nullopt, std::nullopt},
        {"12 345 678 901", std::nullopt, std::nullopt},
        {"\u0665", std::nullopt, std::nullopt},  // another script's digit
        {"5\r", std::nullopt, std::nullopt},
    };
    for (const auto& [typed, cents, centsWithZero] : cases) {
        EXPECT_EQ(PlazaMoneyInput::cents(typed), cents) << typed.toStdString();
        // The second argument lets zero through and changes nothing else: "0.00" becomes 0, while
        // empty text and "." still give no amount.
        EXPECT_EQ(PlazaMoneyInput::cents(typed, true), centsWithZero) << typed.toStdString();
    }
}

// A refused amount says why, so every money field can show the same line.
TEST(MoneyInput, ARefusedAmountSaysWhy) {
    // A lone dollar sign counts as empty. "0.001" is refused for its three decimals and is not
    // rounded to zero, and eleven digits of dollars pass the upper limit even without cents.
    const QList<std::pair<QString, QString>> cases{
        {"", "Enter an amount."},
        {"  $ ", "Enter an amount."},
        {"-5", "Enter the amount without a minus sign."},
        {"12abc", "Enter the amount in digits, as in 1,250.00."},
        {"1,00", "Use commas only between groups of three digits, as in 1,250.00."},
        {"0.001", "Enter at most two decimals (cents)."},
        {"1.2.3", "Enter one decimal point at most."},
        {"0", "Enter an amount above $0.00."},
        {"99999999999", "Enter an amount below $10,000,000,000."},
    };
    for (const auto& [typed, why] : cases) {
        const PlazaMoneyInput::Read r = PlazaMoneyInput::read(typed);
        EXPECT_FALSE(r.cents) << typed.toStdString();
        EXPECT_EQ(r.problem, why) << typed.toStdString();
    }
    // An accepted amount leaves the problem text empty, so a field can use that text alone to
    // decide whether to show a message.
    EXPECT_TRUE(PlazaMoneyInput::read(QStringLiteral("1,250.00")).problem.isEmpty());
}

TEST(MoneyInput, PlainText) {
    // This text has no dollar sign or commas, and cents are padded to two digits, so 5 gives
    // "0.05". The smallest qint64 cannot be negated in its own type, so its digits must be
    // obtained without a plain sign flip.
    const QList<std::pair<qint64, QString>> cases{{123456, "1234.56"}, {5, "0.05"},        {100, "1.00"},
                                                  {0, "0.00"},         {-5, "-0.05"},      {100000000, "1000000.00"},
                                                  {std::numeric_limits<qint64>::min(), "-92233720368547758.08"}};
    for (const auto& [cents, text] : cases) EXPECT_EQ(PlazaMoneyInput::text(cents), text) << cents;
    // Text written for a field must read back as the same cents. The values begin at 1 because
    // cents() refuses zero by default, and end at 999999999999, the largest amount accepted above.
    for (qint64 x : {qint64(1), qint64(99), qint64(101), qint64(123456789), qint64(999999999999)})
        EXPECT_EQ(PlazaMoneyInput::cents(PlazaMoneyInput::text(x)), x);
}

TEST(LedgerDates, Days) {
    // A day is exactly ten characters with ASCII digits and must exist in the calendar: February
    // 29 passes in 2024 but not in 2023. A trailing space or a time makes it fail, unlike in
    // niceDate, which accepts a time.
    const QList<std::pair<QString, bool>> cases{
        {"2024-02-29", true},  {"2023-02-29", false}, {"2024-13-01", false},
        {"2024-1-05", false},  {"2024-01-05 ", false}, {"2024-01-05T00:00:00Z", false},
        {"2024-04-31", false}, {"\u0662\u0660\u0662\u0664-01-05", false}, {"", false},
    };
    for (const auto& [text, day] : cases) EXPECT_EQ(PlazaLedgerDates::isDay(text), day) << text.toStdString();
}

TEST(LedgerDates, StaleChecks) {
    // The limit is 36 hours before this moment, midnight UTC on January 1, and a check made
    // exactly then is not yet stale. The row with half a second is 36 hours and 0.5 seconds old;
    // an age cut to whole seconds would be 129600, exactly the limit, and would miss it. Missing
    // or unreadable times count as not stale.
    const QDateTime now(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC);
    const QList<std::pair<std::optional<QString>, bool>> cases{
        {std::nullopt, false},
        {QString(), false},
        {QString("2025-01-01T00:00:00Z"), false},         // exactly 36 hours
        {QString("2024-12-31T23:59:59Z"), true},          // one second more
        {QString("2024-12-31T23:59:59.500Z"), true},      // fractional seconds read too
        {QString("2025-01-01T01:00:00+01:00"), false},    // the same instant as midnight UTC
        {QString("2024-12-31T18:59:59-05:00"), true},
        {QString("2024-12-31T23:59:59"), false},          // no zone: unreadable
        {QString("2030-01-01T00:00:00Z"), false},         // in the future
        {QString("yesterday"), false},
    };
    for (const auto& [text, stale] : cases)
        EXPECT_EQ(PlazaLedgerDates::isStale(text, now), stale) << text.value_or("(none)").toStdString();
}

TEST(LedgerDates, NiceDate) {
    // niceDate takes no locale, so its expected texts depend on this process-wide default, which
    // is put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // At UTC+14, 23:30 UTC on January 5 is already 13:30 on January 6, so converting to local time
    // would show the wrong day.
    qputenv("TZ", "Pacific/Kiritimati");  // far from UTC: the day must not move
    tzset();
    EXPECT_EQ(PlazaLedgerDates::niceDate("2025-01-05"), "Jan 5, 2025");
    EXPECT_EQ(PlazaLedgerDates::niceDate("2025-01-05T23:30:00Z"), "Jan 5, 2025");
    EXPECT_EQ(PlazaLedgerDates::niceDate(""), "");
    EXPECT_EQ(PlazaLedgerDates::niceDate("pending"), "pending");
    // A date that does not exist comes back as typed, like any other unreadable text, and does not
    // roll over into March.
    EXPECT_EQ(PlazaLedgerDates::niceDate("2025-02-30"), "2025-02-30");
    // The locale passed in wins over the default set above and also changes the order of day and
    // month.
    EXPECT_EQ(plazaAbbreviatedDay(QDate(2025, 1, 5), QLocale(QLocale::German, QLocale::Germany)), "5. Jan. 2025");
    // The zone and the default locale outlive this test, so both are reset for the ones that
    // follow.
    qunsetenv("TZ");
    tzset();
    QLocale::setDefault(QLocale::c());
}

PlazaPayment rulesPayment(const QString& id, qint64 amount, const QString& status, const QString& paidOn) {
    PlazaPayment p;
    p.id = id;
    p.amount = amount;
    p.status = status;
    p.paid_on = paidOn;
    return p;
}

TEST(PaymentTotals, ReceivedThisMonth) {
    // Only "a" and "b" count, 1000 + 500 = 1500 from two payments. The status must match "Paid"
    // exactly, so "paid" is left out, and so is the "refund-" id although its status fits.
    const QList<PlazaPayment> payments{
        rulesPayment("a", 1000, "Paid", "2025-03-31"),       rulesPayment("b", 500, "Paid", "2025-03-01T09:00:00Z"),
        rulesPayment("c", 700, "Pending", "2025-03-10"),     rulesPayment("d", 900, "paid", "2025-03-10"),
        rulesPayment("e", 300, "Paid", "2025-02-28"),        rulesPayment("refund-1", 400, "Paid", "2025-03-11"),
    };
    // The day passed in selects its whole month: "a", paid on March 31, counts even though it is
    // later than March 1.
    EXPECT_EQ(PlazaPaymentTotals::receivedInMonth(payments, "2025-03-01"), (PlazaPaymentTotals::Received{1500, 2}));
    EXPECT_EQ(PlazaPaymentTotals::receivedInMonth({}, "2025-03-01"), (PlazaPaymentTotals::Received{0, 0}));
}

TEST(PaymentFilter, RawValues) {
    QStringList texts;
    // Joining the texts in list order checks the order of the filters as well as their wording.
    for (PlazaPaymentFilter f : plazaPaymentFilters()) texts << plazaPaymentFilterText(f);
    EXPECT_EQ(texts, (QStringList{"All", "Paid", "Pending", "Refunded"}));
    EXPECT_EQ(plazaPaymentFilterFromText("Refunded"), PlazaPaymentFilter::refunded);
    // Reading a filter back is case-sensitive, and an unknown text gives no value instead of
    // falling back to "All".
    EXPECT_FALSE(plazaPaymentFilterFromText("paid"));
    EXPECT_FALSE(plazaPaymentFilterFromText("refunded"));
}

TEST(RefundState, PillsAndRefundability) {
    using R = PlazaPaymentRefundState::Request;
    struct Case {
        const char* name;
        QList<R> requests;
        QString id;
        QString status;
        PlazaMoneyPill pill;
        // What remains of the 2000 cents that the loop passes for each case.
        qint64 left;
        bool canRefund;
    };
    // Waiting and refunded requests both reduce what is left: 2000 - 1000 - 500 = 500 while two
    // wait. Any waiting request blocks a further refund even with money left, but a partial refund
    // does not. The amount left ignores the payment's status, so a pending payment still shows
    // 2000 although it cannot be refunded. With -5 waiting, 2000 + 5 = 2005 is left and the pill
    // stays "Paid".
    const QList<Case> cases{
        {"two waiting", {{"p", 1000, "Requested"}, {"p", 500, "Requested"}}, "p", "Paid",
         {"Refund requested", PlazaPillTone::warn}, 500, false},
        {"refunded in full", {{"p", 1500, "Refunded"}, {"p", 500, "Refunded"}}, "p", "Paid", {"Refunded", PlazaPillTone::neutral}, 0,
         false},
        {"partly", {{"p", 500, "Refunded"}}, "p", "Paid", {"Partly refunded", PlazaPillTone::good}, 1500, true},
        {"declined and withdrawn change nothing", {{"p", 500, "Declined"}, {"p", 500, "Withdrawn"}}, "p", "Paid",
         {"Paid", PlazaPillTone::good}, 2000, true},
        {"another payment's request", {{"q", 500, "Requested"}}, "p", "Paid", {"Paid", PlazaPillTone::good}, 2000, true},
        {"pending", {}, "p", "Pending", {"Pending", PlazaPillTone::info}, 2000, false},
        {"refunded status", {}, "p", "Refunded", {"Refunded", PlazaPillTone::neutral}, 2000, false},
        {"refund line", {}, "refund-p", "Paid", {"Paid", PlazaPillTone::good}, 2000, false},
        {"a negative waiting sum still blocks", {{"p", -5, "Requested"}}, "p", "Paid", {"Paid", PlazaPillTone::good}, 2005,
         false},
    };
    for (const Case& c : cases) {
        // One state holds the requests of all payments and is asked by payment id, which is why
        // the request for "q" leaves "p" untouched.
        const PlazaPaymentRefundState state(c.requests);
        EXPECT_EQ(state.pill(c.id, c.status, 2000), c.pill) << c.name;
        EXPECT_EQ(state.leftToRefund(c.id, 2000), c.left) << c.name;
        EXPECT_EQ(state.canRefund(c.id, c.status, 2000), c.canRefund) << c.name;
    }
    // The state can also be built from the server's own request type, and its payment id, amount
    // and status must carry over for waiting() to find the 300.
    PlazaRefundRequest server;
    server.payment_id = "p";
    server.amount = 300;
    server.status = "Requested";
    EXPECT_EQ(PlazaPaymentRefundState(QList<PlazaRefundRequest>{server}).waiting("p"), 300);
}

TEST(MoneyText, CurrencyFromIntegerCents) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QList<std::pair<qint64, QString>> cases{
        {123450, "$1,234.50"}, {5, "$0.05"}, {0, "$0.00"}, {-250, "-$2.50"},
        // Far beyond a double's exact range: every digit stays.
        {999999999999999999, "$9,999,999,999,999,999.99"},
    };
    for (const auto& [cents, text] : cases) EXPECT_EQ(plazaMoneyText(cents, us), text) << cents;
    // The C locale has no currency style of its own to rely on, so the expected text is the US
    // form.
    EXPECT_EQ(plazaMoneyText(123450, QLocale::c()), "$1,234.50");
    // German puts the sign last, after a no-break space, so an ordinary space in the expected text
    // would fail.
    EXPECT_EQ(plazaMoneyText(123450, QLocale(QLocale::German, QLocale::Germany)), "1.234,50\u00A0$");
    EXPECT_EQ(plazaSignedMoneyText(500, us), "+$5.00");
    EXPECT_EQ(plazaSignedMoneyText(-500, us), "\u2212$5.00");
    // Just amounts above zero get a plus, so zero takes the minus. This is the true minus sign
    // U+2212, while plazaMoneyText writes negatives with a plain hyphen.
    EXPECT_EQ(plazaSignedMoneyText(0, us), "\u2212$0.00");
}

}  // namespace
