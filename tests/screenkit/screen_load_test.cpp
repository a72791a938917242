// The load helper against the loopback service: states, the error text, a lost session, stale
// and orphaned replies, cancellation.
#include "screenkit/screen_load.h"

#include "design/components.h"
#include "screenkit/load_view.h"

#include "api/errors.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A loopback server answers the requests that PlazaLoad runs, and the tests watch its state, error
// text and callbacks as replies succeed, fail, arrive late or are cancelled. Service supplies the
// signed-in client and the routes; a test starts a run, then waits on the event loop, since
// replies are delivered there. The last test puts a PlazaLoadView over the load and follows what
// it shows.
struct Item {
    QString id;
    QString name;
    PLAZA_FIELDS(Item, id, name)
    bool operator==(const Item&) const = default;
};

// The item route captures this and reads name and delayMs when it answers, so a test can change
// them between runs, and the Service has to stay where it was built.
struct Service {
    PlazaTestClient client;
    int delayMs = 0;
    QString name = QStringLiteral("first");
    Service() {
        client.server.route("GET", "/api/item", [this](const PlazaHttpRequest&) {
            PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"id", "i1"}, {"name", name}});
            r.delayMs = delayMs;
            return r;
        });
        client.server.route("GET", "/api/broken", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::error(500, "The board is being rebuilt.");
        });
        client.server.route("GET", "/api/gone", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::error(401, "Sign in.");
        });
        client.signIn();
    }
    QCoro::Task<Item> item() { return client.api.request<Item>(QStringLiteral("/api/item")); }
    // Returns as soon as the condition holds and gives up after 10 seconds, so a reply that never
    // comes fails the test instead of hanging it.
    bool waitFor(const std::function<bool()>& f) { return QTest::qWaitFor(f, 10000); }
};

}  // namespace

TEST(ScreenLoad, GoesFromIdleThroughLoadingToLoadedOrFailedWithTheServiceText) {
    Service s;
    int signedOut = 0;
    PlazaLoad load([&] { ++signedOut; });
    EXPECT_EQ(load.state(), PlazaLoad::State::idle);

    std::optional<Item> got;
    load.run(s.item(), [&](Item i) { got = i; });
    // Checked before the event loop runs again, so run itself must have set the state to loading.
    EXPECT_EQ(load.state(), PlazaLoad::State::loading);
    ASSERT_TRUE(s.waitFor([&] { return load.state() != PlazaLoad::State::loading; }));
    EXPECT_EQ(load.state(), PlazaLoad::State::loaded);
    EXPECT_EQ(got, (Item{"i1", "first"}));

    load.run(s.client.api.request<Item>(QStringLiteral("/api/broken")), [&](Item) { FAIL() << "no value"; });
    ASSERT_TRUE(s.waitFor([&] { return load.state() != PlazaLoad::State::loading; }));
    EXPECT_EQ(load.state(), PlazaLoad::State::failed);
    EXPECT_EQ(load.errorText(), QStringLiteral("The board is being rebuilt."));
    // The earlier success still counts after a failed reload: hasLoaded tells whether a value ever
    // came, not how the last run ended.
    EXPECT_TRUE(load.hasLoaded());
    EXPECT_EQ(signedOut, 0);

    // A reload through the reloader clears the failure once it succeeds.
    load.setReloader([&] { load.run(s.item(), [&](Item i) { got = i; }); });
    load.reload();
    ASSERT_TRUE(s.waitFor([&] { return load.state() == PlazaLoad::State::loaded; }));
    EXPECT_TRUE(load.errorText().isEmpty());
}

// A 401 takes another path than the 500 above: the sign-out handler is called and the state goes
// back to idle, not to failed.
TEST(ScreenLoad, ALostSessionCallsTheHandlerOnceAndShowsNoError) {
    Service s;
    int signedOut = 0;
    PlazaLoad load([&] { ++signedOut; });
    load.run(s.client.api.request<Item>(QStringLiteral("/api/gone")), [](Item) {});
    ASSERT_TRUE(s.waitFor([&] { return load.state() != PlazaLoad::State::loading; }));
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(load.state(), PlazaLoad::State::idle);
    EXPECT_TRUE(load.errorText().isEmpty());
}

TEST(ScreenLoad, AReplyOfAReplacedRunOrOfAGoneOwnerChangesNothing) {
    Service s;
    PlazaLoad load;
    QStringList applied;
    s.delayMs = 300;
    load.run(s.item(), [&](Item i) { applied << "slow " + i.name; });
    s.delayMs = 0;
    s.name = QStringLiteral("second");
    load.run(s.item(), [&](Item i) { applied << "fast " + i.name; });
    ASSERT_TRUE(s.waitFor([&] { return load.state() == PlazaLoad::State::loaded; }));
    QTest::qWait(500);  // the slow reply has arrived by now
    EXPECT_EQ(applied, QStringList{"fast second"}) << "the older run's reply is dropped";

    // The owner goes away while its run is in flight: no callback, no crash.
    bool called = false;
    // Held by a plain pointer so that the test can destroy it in the middle of a run.
    auto* owned = new PlazaLoad;
    s.delayMs = 100;
    owned->run(s.item(), [&](Item) { called = true; });
    delete owned;
    QTest::qWait(400);
    EXPECT_FALSE(called);
}

TEST(ScreenLoad, CancelDropsTheRunAndReturnsToTheEarlierState) {
    Service s;
    PlazaLoad load;
    bool called = false;
    s.delayMs = 200;
    load.run(s.item(), [&](Item) { called = true; });
    load.cancel();
    // Nothing had been loaded yet, so the earlier state is idle; the cancellation further down
    // comes after a load and returns to loaded.
    EXPECT_EQ(load.state(), PlazaLoad::State::idle);
    QTest::qWait(500);
    EXPECT_FALSE(called);
    EXPECT_EQ(load.state(), PlazaLoad::State::idle);

    // A thrown cancellation is dropped silently, keeping what was loaded.
    load.run(s.item());
    ASSERT_TRUE(s.waitFor([&] { return load.state() == PlazaLoad::State::loaded; }));
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // kept in the task and met by the load that awaits it, instead of escaping from the call here.
    load.run([]() -> QCoro::Task<int> {
        throw PlazaCancelled();
        co_return 0;
    }());
    ASSERT_TRUE(s.waitFor([&] { return load.state() != PlazaLoad::State::loading; }));
    EXPECT_EQ(load.state(), PlazaLoad::State::loaded);
    EXPECT_TRUE(load.errorText().isEmpty());
}

// The request itself succeeds; the exception comes from the code that takes the value, and must
// end in the same failed state as a service error.
TEST(ScreenLoad, AThrowingValueHandlerFailsTheLoadWithItsText) {
    Service s;
    PlazaLoad load;
    load.run(s.item(), [](Item) { throw PlazaAPIError::server(QStringLiteral("That board has no columns.")); });
    ASSERT_TRUE(s.waitFor([&] { return load.state() != PlazaLoad::State::loading; }));
    EXPECT_EQ(load.state(), PlazaLoad::State::failed);
    EXPECT_EQ(load.errorText(), QStringLiteral("That board has no columns."));
}

TEST(ScreenLoad, TheLoadViewShowsPendingThenTheContentAndTheFailureWithTryAgain) {
    Service s;
    PlazaLoad load;
    auto* content = new QWidget;
    PlazaLoadView view(load, content, QStringLiteral("Loading rooms…"));
    // Both reload() and the retry button go through this reloader. It asks for the working route,
    // so a retry after the broken request succeeds.
    load.setReloader([&] { load.run(s.item()); });
    EXPECT_FALSE(view.showsContent());
    load.reload();
    ASSERT_TRUE(s.waitFor([&] { return view.showsContent(); }));

    load.run(s.client.api.request<Item>(QStringLiteral("/api/broken")));
    EXPECT_TRUE(view.showsContent()) << "a reload keeps the content while it runs";
    ASSERT_TRUE(s.waitFor([&] { return !view.showsContent(); }));
    EXPECT_TRUE(view.pending()->isShowingFailure());
    // "Try again" reloads.
    PlazaButton* retry = nullptr;
    // The view is never shown in this test, so isVisible would be false for its buttons;
    // isVisibleTo asks whether a button would appear if the view did.
    for (auto* b : view.pending()->findChildren<PlazaButton*>())
        if (b->isVisibleTo(&view)) retry = b;
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(s.waitFor([&] { return view.showsContent(); }));
}
