// The money home's model against the loopback service: the service's day decides the month,
// a failed schedules request keeps the payments' lines, and of overlapping loads the newest
// one's replies win.
#include "payments/money_home_model.h"

#include "platform/fake_seams.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// One payment row as the service would send it. Status, currency and client are the same in each
// row, so tests tell rows apart by id, day and amount.
QJsonObject pay(const QString& id, const QString& day, qint64 amount) {
    return QJsonObject{{"id", id}, {"amount", amount}, {"currency", "USD"}, {"status", "Paid"}, {"reference", "r"},
                       {"paid_on", day},  {"client_name", "Acme"}};
}

class MoneyHomeModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    // A month ahead of statusToday on purpose: a model that took its month from this clock would
    // show 2024-04 where the tests expect 2024-03.
    FakeClock clock{QDateTime(QDate(2024, 4, 2), QTime(12, 0), Qt::UTC)};  // the machine says April
    int signedOut = 0;
    QString statusToday = "2024-03-31";
    // Any value other than 200 turns the schedules reply into an error with that status.
    int schedulesStatus = 200;
    QJsonArray payments{pay("p1", "2024-03-10", 1000), pay("p2", "2024-02-01", 500)};
    int paymentsDelay = 0;

    // The handlers capture the fixture and read its fields when a request arrives, so a test
    // changes the next reply by setting a field, without routing again.
    void SetUp() override {
        client.server.route("GET", "/api/payments-terminal/status", [this](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"provider", "Maverick"}, {"mode", "live"}, {"can_charge", false},
                                                       {"can_add_card", true}, {"autopay", true}, {"today", statusToday}});
        });
        client.server.route("GET", "/api/payments", [this](const PlazaHttpRequest&) {
            PlazaHttpResponse r = PlazaHttpResponse::json(payments);
            // The rows and the delay are both fixed here, per request. A reply already waiting
            // keeps its old rows when the test changes the fields.
            r.delayMs = paymentsDelay;
            return r;
        });
        client.server.route("GET", "/api/payments-terminal/schedules", [this](const PlazaHttpRequest&) {
            if (schedulesStatus != 200) return PlazaHttpResponse::error(schedulesStatus, "Schedules are down.");
            return PlazaHttpResponse::json(QJsonObject{
                {"today", "2024-03-31"},
                {"plans", QJsonArray{QJsonObject{{"id", "w"}, {"client_name", "Beta"}, {"title", "Care"}, {"amount", 4000},
                                                 {"cadence", "weekly"}, {"next_date", "2024-03-04"}, {"status", "Active"},
                                                 {"terminal", true}}}}});
        });
        client.signIn();
    }
    // A timeout here fails the test but returns from this helper alone, so the caller's next lines
    // still run.
    void load(PlazaMoneyHomeModel& m) {
        m.load();
        ASSERT_TRUE(waitUntil([&] { return !m.loading; }));
    }
};

TEST_F(MoneyHomeModel, TheServiceDayDecidesTheMonthAndASelectionStillOfferedStays) {
    PlazaMoneyHomeModel model(client.api, [this] { ++signedOut; }, &clock);
    load(model);
    EXPECT_EQ(model.month, "2024-03");
    EXPECT_EQ(model.terminalLine(), "Maverick \u00B7 Live \u00B7 card charging off");
    EXPECT_TRUE(model.terminalCardDisabled());
    // p2 is dated in February, so March counts p1 and the plan due on 2024-03-04.
    EXPECT_EQ(model.lines().size(), 2);  // the payment and the plan's next charge
    // February is on offer because p2 is dated 2024-02-01, so the reload has to keep this choice.
    model.selectMonth("2024-02");
    load(model);
    EXPECT_EQ(model.month, "2024-02");
    // A month the data no longer offers falls back to today's.
    payments = QJsonArray{pay("p1", "2024-03-10", 1000)};
    // With p2 gone nothing is dated in February any more, and the month returns to that of
    // statusToday.
    load(model);
    EXPECT_EQ(model.month, "2024-03");
}

TEST_F(MoneyHomeModel, AFailedSchedulesRequestKeepsThePaymentsLines) {
    schedulesStatus = 500;
    PlazaMoneyHomeModel model(client.api, [] {}, &clock);
    load(model);
    EXPECT_EQ(model.error, "Schedules are down.");
    ASSERT_TRUE(model.ledger);
    EXPECT_FALSE(model.schedules);
    // p1 alone: the plan's line is missing with the schedules, and p2 belongs to February.
    ASSERT_EQ(model.lines().size(), 1);
    EXPECT_EQ(model.lines().first().id, "p1");
}

TEST_F(MoneyHomeModel, OfOverlappingLoadsTheNewestRepliesWin) {
    PlazaMoneyHomeModel model(client.api, [] {}, &clock);
    paymentsDelay = 400;
    model.load();  // an older load, slow to answer
    // Lets the first request reach the server while the delay is 400 and the old rows stand.
    // Without this pause both loads could read the new values, and no stale reply would exist.
    QTest::qWait(50);
    paymentsDelay = 0;
    payments = QJsonArray{pay("new", "2024-03-20", 7000)};
    model.load();  // the sheet closed: a newer load
    ASSERT_TRUE(waitUntil([&] { return !model.loading; }));
    // Longer than the 400 ms delay, so the checks below run after the stale reply with p1 and p2
    // has had time to land.
    QTest::qWait(600);  // the older reply arrives and is dropped
    ASSERT_TRUE(model.ledger);
    ASSERT_EQ(model.ledger->size(), 1);
    EXPECT_EQ(model.ledger->first().id, "new");
    EXPECT_FALSE(model.loading);
}

}  // namespace
