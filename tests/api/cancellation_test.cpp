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

// A client closing with a request still waiting ends it: the waiting request fails with
// PlazaCancelled (its coroutine is not left parked for ever, holding its frame), and a request
// started while the client closes fails the same way at once.
TEST(RequestCancellation, ClosingTheClientEndsItsWaitingRequests) {
    PlazaLoopbackServer server;
    server.route("GET", "/api/slow", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        r.delayMs = 3000;
        return r;
    });
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    auto* api = new TestPlazaAPI(server, store, badge);
    runTask(store.save(QStringLiteral("test-cookie")));
    api->setSession(testSession());

    enum class End { none, reply, cancelled, other };
    End first = End::none;
    End during = End::none;
    auto waiting = [&]() -> QCoro::Task<void> {
        try {
            co_await api->request<QJsonObject>(QStringLiteral("/api/slow"));
            first = End::reply;
        } catch (const PlazaCancelled&) {
            first = End::cancelled;
        } catch (...) {
            first = End::other;
        }
        if (first != End::cancelled) co_return;
        // Asked for while the client closes: refused at once.
        try {
            co_await api->request<QJsonObject>(QStringLiteral("/api/slow"));
            during = End::reply;
        } catch (const PlazaCancelled&) {
            during = End::cancelled;
        } catch (...) {
            during = End::other;
        }
    };
    auto task = waiting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 1; }, 5000)) << "the request never reached the service";
    EXPECT_EQ(server.requestCount(), 1);
    delete api;
    EXPECT_EQ(first, End::cancelled) << "the waiting request ends when the client closes";
    EXPECT_EQ(during, End::cancelled);
    EXPECT_EQ(server.requestCount(), 1) << "nothing is sent while closing";
}
