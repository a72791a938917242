// The sandbox's huddle relay: the long poll waits for news and is answered at once by a signal
// or a state change for that participant; signals carry rising sequence numbers.
#include "api/huddles.h"
#include "huddle/native_huddle.h"
#include "api/verbs.h"
#include "records/common.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QCoro::Task<PlazaHuddlePolled> poll(PlazaAPI& api, QString sid, qint64 after, qint64 version, int wait) {
    const QJsonObject body{{"sid", sid}, {"after", QJsonValue(after)}, {"version", QJsonValue(version)}, {"wait", wait}};
    co_return co_await api.request<PlazaHuddlePolled>(QStringLiteral("/api/rooms/relay-room/huddle/poll"), plaza::verb::post, body);
}

}  // namespace

TEST(HuddleSandbox, PollWaitsAndIsWokenBySignalsAndStateChanges) {
    PlazaTestClient first;
    first.signInSandbox(QStringLiteral("u-1"));
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    TestPlazaAPI second(first.server, store, badge);
    first.sandbox->sessions.insert("test-session-u-2", "u-2");
    first.sandbox->csrf.insert("test-session-u-2", "test-csrf-u-2");
    runTask(store.save(QStringLiteral("test-session-u-2")));
    runTask(second.refreshSession());

    const PlazaHuddleJoined one = runTask(joinHuddle(first.api, "relay-room"));
    const PlazaHuddleJoined two = runTask(joinHuddle(second, "relay-room"));
    const qint64 version = *two.state.version;

    // Nothing new: the poll is held for the wait it asked for.
    QElapsedTimer clock;
    clock.start();
    PlazaHuddlePolled idle = runTask(poll(second, two.sid, 0, version, 1));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(idle.joined);
    EXPECT_TRUE(idle.signals_.isEmpty());

    // A signal for u-2 answers a waiting poll at once, with its sender and a sequence number.
    bool answered = false;
    PlazaHuddlePolled got;
    [](PlazaAPI& api, QString sid, qint64 v, bool& done, PlazaHuddlePolled& out) -> QCoro::Task<void> {
        out = co_await poll(api, sid, 0, v, 10);
        done = true;
    }(second, two.sid, version, answered, got);
    QTest::qWait(200);
    EXPECT_FALSE(answered);
    clock.restart();
    const QJsonObject signal{{"sid", one.sid}, {"to", "u-2"}, {"to_conn", two.conn}, {"type", "offer"},
                             {"data", QJsonObject{{"description", QJsonObject{{"type", "offer"}, {"sdp", "v=0"}}}}}};
    runTask(first.api.request<PlazaOK>(QStringLiteral("/api/rooms/relay-room/huddle/signal"), plaza::verb::post, signal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_LT(clock.elapsed(), 1500);
    ASSERT_EQ(got.signals_.size(), 1);
    EXPECT_EQ(got.signals_[0].from, "u-1");
    EXPECT_EQ(got.signals_[0].from_conn, one.conn);
    EXPECT_EQ(got.signals_[0].data.description->sdp, "v=0");
    const qint64 seq = got.signals_[0].seq;
    EXPECT_GT(seq, 0);

    // Read signals are not sent again; a state change answers at once with the new version.
    runTask(setHuddleState(first.api, "relay-room", one.sid, {{"video", true}}));
    const PlazaHuddlePolled changed = runTask(poll(second, two.sid, seq, version, 10));
    EXPECT_TRUE(changed.signals_.isEmpty());
    EXPECT_GT(*changed.state.version, version);

    // A signal to a connection that is not in the call is refused; joining again elsewhere ends
    // the earlier session.
    QJsonObject stray = signal;
    stray.insert("to_conn", "c-gone");
    EXPECT_THROW(runTask(first.api.request<PlazaOK>(QStringLiteral("/api/rooms/relay-room/huddle/signal"), plaza::verb::post, stray)),
                 PlazaAPIError);
    runTask(joinHuddle(second, "relay-room"));
    EXPECT_FALSE(runTask(poll(second, two.sid, seq, -1, 1)).joined);
}

namespace {

// How often `user` was rung in the huddle of `room` at the sandbox.
int ringsOf(PlazaTestClient& client, const QString& room, const QString& user) {
    int n = 0;
    for (const QJsonValue& h : client.sandbox->data.value("huddles").toObject().value("huddles").toArray())
        if (h.toObject().value("room_id").toString() == room)
            for (const QJsonValue& v : h.toObject().value("invited").toArray()) n += v.toString() == user;
    return n;
}

}  // namespace

// A ring whose answer was lost is held; the huddle list that shows the user in the call tells it
// rang, so the next start only joins; once the user has left, a new start rings again.
TEST(HuddleSandbox, PeopleAreRungOncePerCallEvenWhenTheAnswerWasLost) {
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    NativeHuddle engine(client.api, nullptr, [](QObject*) -> HuddleMedia* { return nullptr; });
    engine.setHostResolver([](QString) -> QCoro::Task<QStringList> { co_return QStringList(); });
    const QString room = QStringLiteral("ring-room");
    const QStringList invite{QStringLiteral("u-2")};

    client.server.loseReplies("POST", "/api/rooms/ring-room/huddle/join", PlazaLostReply::drop);
    runTask(engine.join(room, invite));
    EXPECT_FALSE(engine.roomID());
    EXPECT_EQ(engine.notice(), NativeHuddle::ringUnclearText());
    EXPECT_EQ(ringsOf(client, room, "u-2"), 1);

    // Started again: refused, and the list read then shows the user in the call.
    runTask(engine.join(room, invite));
    EXPECT_EQ(engine.notice(), NativeHuddle::ringHappenedText());
    EXPECT_EQ(ringsOf(client, room, "u-2"), 1);

    // Started once more: the user joins, nobody is rung.
    runTask(engine.join(room, invite));
    EXPECT_EQ(engine.roomID(), room);
    EXPECT_EQ(ringsOf(client, room, "u-2"), 1);
    const QList<PlazaHttpRequest> sent = client.server.requests();
    int withInvite = 0;
    for (const PlazaHttpRequest& r : sent) withInvite += r.path.endsWith("/huddle/join") && r.json().contains("invite");
    EXPECT_EQ(withInvite, 1);

    // A new call after leaving rings again.
    runTask(engine.leave());
    runTask(engine.join(room, invite));
    EXPECT_EQ(engine.roomID(), room);
    EXPECT_EQ(ringsOf(client, room, "u-2"), 2);
    runTask(engine.leave());
}
