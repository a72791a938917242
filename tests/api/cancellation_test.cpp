// A request given a cancellation handle ends with the cancellation error when it is cancelled,
// before sending or while waiting for the reply.
#include "api/cancellation.h"
#include "api/plaza_api.h"
#include "support/test_api.h"

#include <QJsonObject>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(RequestCancellation, EndsAWaitingRequestAndSendsNothingOnceCancelled) {
    PlazaTestClient c;
    c.server.route("GET", "/api/slow", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        r.delayMs = 3000;
        return r;
    });
    c.signIn();

    PlazaCancellation cancel;
    QTimer::singleShot(100, &cancel, &PlazaCancellation::cancel);
    QElapsedTimer clock;
    clock.start();
    try {
        runTask(c.api.request<QJsonObject>(QStringLiteral("/api/slow"), "GET", std::nullopt, false, &cancel));
        FAIL() << "a cancelled request gives no reply";
    } catch (const PlazaNetworkError& e) {
        EXPECT_TRUE(e.isCancellation());
    }
    EXPECT_LT(clock.elapsed(), 2000) << "the request ends at once, not when the reply comes";

    const int before = c.server.requestCount();
    EXPECT_THROW(runTask(c.api.request<QJsonObject>(QStringLiteral("/api/slow"), "GET", std::nullopt, false, &cancel)),
                 PlazaNetworkError);
    EXPECT_EQ(c.server.requestCount(), before) << "an already cancelled handle sends nothing";
}
