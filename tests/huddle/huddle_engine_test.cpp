// The huddle engine's long poll, reconciliation and signalling against scripted service replies
// on the loopback server, with a fake media back end.
#include "fake_media.h"
#include "huddle/huddle_guard.h"
#include "huddle/native_huddle.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The name is set to the user id, so a notice that names a participant shows the id: for u-2 it
// reads "Audio connection to u-2 is retrying."
QJsonObject engineParticipant(const QString& user, const QString& conn) {
    return QJsonObject{{"user_id", user}, {"name", user}, {"conn", conn}, {"muted", false}, {"video", false}, {"screen", false}};
}

// The default version 1 is what the engine holds right after a join, because the constructor
// builds joinState with it. Tests that need a newer state pass 2 or 3.
QJsonObject stateWith(QJsonArray participants, qint64 version = 1) {
    return QJsonObject{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"},
                       {"version", version}, {"participants", participants}};
}

// `seq` is the number the engine acknowledges through the `after` field of its next poll.
// `from_conn` ties the signal to one connection of the sender, so the tests pass the same conn
// that the participant list shows.
QJsonObject sig(qint64 seq, const QString& from, const QString& conn, const QString& type, const QJsonObject& data) {
    return QJsonObject{{"seq", seq}, {"from", from}, {"from_conn", conn}, {"type", type}, {"data", data}};
}
// The sdp can be a plain word, since FakePeer compares it only with failingSdp: "bad" makes
// setRemoteDescription fail, and another text that reaches the peer is recorded in remoteSdps.
QJsonObject offer(const QString& sdp) { return QJsonObject{{"description", QJsonObject{{"type", "offer"}, {"sdp", sdp}}}}; }
QJsonObject ice(const QString& line) {
    return QJsonObject{{"candidates", QJsonArray{QJsonObject{{"candidate", line}, {"sdpMLineIndex", 0}}}}};
}

// A scripted huddle service: join answers with `joinState`; each poll takes the next scripted
// reply or, when there is none, is held unanswered (a long poll with nothing new).
struct ScriptedHuddle {
    // Declared before `engine` because the engine is built on client.api. Members are destroyed in
    // reverse order, so the client outlives the engine.
    PlazaTestClient client;
    // Not owned here: the factory in the constructor creates it under the parent the engine passes
    // and keeps this pointer, so that tests can steer the fake devices. It is null until the
    // engine has called the factory.
    FakeMedia* media = nullptr;
    std::unique_ptr<NativeHuddle> engine;
    QJsonObject joinState;
    QJsonArray iceServers;
    // Replies scripted ahead of the polls that will take them, first in, first out. Filled by
    // reply() when no poll is waiting.
    QList<QJsonObject> polls;
    // Answer callbacks of polls that found no scripted reply, oldest first. A poll stays open on
    // the client's side until its callback is called.
    QList<PlazaHttpServer::Reply> held;
    int pollFailures = 0;      // the next polls answered 500
    int signalFailures = 0;    // the next signal posts answered 500
    // Bodies in order of arrival. They are recorded before a scripted failure is applied, so the
    // sizes count attempts and not successes.
    QList<QJsonObject> pollBodies, signalBodies, stateBodies;
    int leaveRequests = 0;
    QList<QJsonObject> leaveBodies;
    // What the relay servers' names resolve to (a name not listed does not resolve).
    QHash<QString, QStringList> names{{QStringLiteral("stun.example.com"), {QStringLiteral("203.0.113.10")}}};
    bool holdJoins = false;  // join requests wait in `heldJoins` for the test to answer
    QList<PlazaHttpServer::Reply> heldJoins;

    // Signs in and installs the routes before the engine exists, so that none of its requests can
    // meet a missing route. The participants become part of joinState, which later replies reuse.
    explicit ScriptedHuddle(std::optional<PlazaSession> session, QJsonArray participants) {
        client.signIn(QStringLiteral("test-cookie"), std::move(session));
        joinState = stateWith(participants);
        // The reply is built from joinState and iceServers when the request arrives, so a test may
        // still change both between construction and join(). The sid s-me and conn c-me given here
        // are what later requests and participant lists are matched against.
        client.server.routeAsync("POST", "/api/rooms/:room/huddle/join", [this](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) {
            if (holdJoins) return heldJoins.append(reply);
            reply(PlazaHttpResponse::json(QJsonObject{{"sid", "s-me"}, {"conn", "c-me"}, {"state", joinState}, {"ice_servers", iceServers}}));
        });
        client.server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [this](const PlazaHttpRequest& req, PlazaHttpServer::Reply reply) {
            pollBodies.append(req.json());
            // Checked before the script, so a failing poll uses up no scripted reply: with
            // pollFailures = 6 the seventh poll is the first to be answered from `polls` or held.
            if (pollFailures > 0) {
                --pollFailures;
                return reply(PlazaHttpResponse::error(500, "Try again."));
            }
            // Holding the request is what keeps the engine from polling in a tight loop: the next
            // poll comes only once reply() has answered this one. Tests rely on it to count polls
            // exactly.
            if (polls.isEmpty()) return held.append(reply);
            reply(PlazaHttpResponse::json(polls.takeFirst()));
        });
        client.server.route("POST", "/api/rooms/:room/huddle/signal", [this](const PlazaHttpRequest& req) {
            // Recorded before the failure check, so each retry of one signal is an entry of its
            // own. Two failures and a success leave three entries.
            signalBodies.append(req.json());
            if (signalFailures > 0) {
                --signalFailures;
                return PlazaHttpResponse::error(500, "Try again.");
            }
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        });
        client.server.route("POST", "/api/rooms/:room/huddle/leave", [this](const PlazaHttpRequest& req) {
            ++leaveRequests;
            leaveBodies.append(req.json());
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        });
        // Answers with the unchanged joinState: what the engine reports about mute, camera or
        // screen is kept in stateBodies but does not come back in the participant list.
        client.server.route("POST", "/api/rooms/:room/huddle/state", [this](const PlazaHttpRequest& req) {
            stateBodies.append(req.json());
            return PlazaHttpResponse::json(joinState);
        });
        client.server.route("GET", "/api/huddles", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"huddles", QJsonArray()}});
        });
        engine = std::make_unique<NativeHuddle>(client.api, nullptr, [this](QObject* parent) {
            media = new FakeMedia(parent);
            return media;
        });
        // Short waits keep the tests quick, yet the last two are long enough to measure. Changing
        // offerTimeoutMs or failedSignalPauseMs means changing the bounds written into the tests,
        // such as 180 ms for the 200 ms pause and 750 ms for the doubled 400 ms timeout.
        NativeHuddle::Timings t;
        t.backoffBaseMs = 5;
        t.backoffCapMs = 20;
        t.sendRetryMs = 5;
        t.offerTimeoutMs = 400;
        t.failedSignalPauseMs = 200;
        engine->setTimings(t);
        // Looks names up in the table at the time of the call, so a test can add one after
        // construction. An unlisted host gives an empty list, which stands for a name that does
        // not resolve, and the real resolver is never asked.
        engine->setHostResolver([this](QString host) -> QCoro::Task<QStringList> { co_return names.value(host); });
    }
    ~ScriptedHuddle() {
        // Polls still open get an empty but valid reply, so that no request is left hanging while
        // the client and its server are taken down.
        for (auto& r : held) r(PlazaHttpResponse::json(QJsonObject{{"joined", true}, {"signals", QJsonArray()}, {"state", joinState}}));
        // Destroyed by hand while all the members are still alive. `names` is declared after
        // `engine` and would otherwise go first, although the resolver given to the engine reads
        // it through `this`.
        engine.reset();
    }
    // Runs the event loop until the join task has finished, so the peers for the joined state can
    // be checked right after it. The first poll may still be on its way, hence the waitPolls(1) in
    // many tests.
    void join() { runTask(engine->join(QStringLiteral("r-1"), {})); }
    // Answers the oldest held poll or, if none is waiting, queues the reply for the next one. A
    // test therefore need not know whether the engine's poll has arrived yet.
    void reply(QJsonArray list, QJsonObject state, bool joined = true) {
        const QJsonObject r{{"joined", joined}, {"signals", list}, {"state", state}};
        if (!held.isEmpty()) held.takeFirst()(PlazaHttpResponse::json(r));
        else polls.append(r);
    }
    // Polls come one after another, so poll n + 1 arriving shows that the engine is done with
    // reply n. Tests wait for it before they check what a reply did: waitPolls(2) follows the
    // first reply.
    bool waitPolls(int n, int ms = 5000) { return QTest::qWaitFor([&] { return pollBodies.size() >= n; }, ms); }
    // The cast holds because FakeMedia::createPeer makes nothing but FakePeer objects. A user
    // without a connection gives null, which the cast keeps.
    FakePeer* peer(const QString& user) const { return static_cast<FakePeer*>(engine->connection(user)); }
    // Counts posts and not distinct offers: an offer sent again after a failed post counts each
    // time.
    int offersSent() const {
        int n = 0;
        for (const QJsonObject& b : signalBodies) n += b.value("type").toString() == "offer";
        return n;
    }
};

}  // namespace

// The smaller id, compared as text, makes the offer. Both sides compare the same two ids, so
// exactly one of them offers and two offers cannot cross. In numeric order 9 would come before 10
// and the roles in this test would be swapped.
TEST(HuddleReconcile, OpensOnePeerPerRemoteUserWithFixedRoles) {
    // Own id "10" sorts before "9" as text, so this side offers to "9"; "05" sorts before it.
    ScriptedHuddle h(testSession("10"), QJsonArray{engineParticipant("10", "c-me"), engineParticipant("9", "c9"), engineParticipant("05", "c5")});
    h.join();
    ASSERT_TRUE(h.peer("9") && h.peer("05"));
    EXPECT_EQ(h.peer("9")->transceivers, 3) << "the offering side adds the transceivers";
    EXPECT_EQ(h.peer("05")->transceivers, 0) << "the answering side waits for the offer";
    EXPECT_EQ(h.engine->connection("10"), nullptr);
    EXPECT_EQ(h.engine->version(), 1);

    // The cases run in order on one engine, so each starts from the peers and the version the one
    // before it left behind.
    struct Case {
        const char* name;
        QJsonObject state;
        QStringList peers;
        qint64 version;
    };
    QPointer<FakePeer> nine = h.peer("9");
    // Version 7 in the inactive state must not be taken over, so the version is still 1 after the
    // first two cases. The third list also leaves out the own entry, which must not disturb the
    // others, and its second "05" entry, c5b, wins over c5.
    const Case cases[] = {
        {"inactive state changes nothing", QJsonObject{{"active", false}, {"version", 7}, {"participants", QJsonArray()}}, {"9", "05"}, 1},
        {"missing version keeps the version", QJsonObject{{"active", true}, {"participants", QJsonArray{engineParticipant("10", "c-me"), engineParticipant("9", "c9"), engineParticipant("05", "c5")}}}, {"9", "05"}, 1},
        {"a user listed twice keeps the last connection", stateWith({engineParticipant("9", "c9"), engineParticipant("05", "c5"), engineParticipant("05", "c5b")}, 2), {"9", "05"}, 2},
        {"a user who left is dropped", stateWith({engineParticipant("10", "c-me"), engineParticipant("05", "c5b")}, 3), {"05"}, 3},
    };
    for (const Case& c : cases) {
        // Sent through JSON text and the decoder instead of being built as a struct, so that the
        // absent version field is really absent when the engine sees the decoded state.
        h.engine->apply(plaza::decode::fromBytes<PlazaHuddleState>(QJsonDocument(c.state).toJson()));
        QStringList ids;
        // Asked in the same order as the expected lists are written, since the comparison below
        // depends on order.
        for (const QString& id : {QStringLiteral("9"), QStringLiteral("05")})
            if (h.engine->connection(id)) ids.append(id);
        EXPECT_EQ(ids, c.peers) << c.name;
        EXPECT_EQ(h.engine->version(), c.version) << c.name;
    }
    EXPECT_TRUE(nine->closed);
    // The three are "9" on c9, "05" on c5 and "05" again on c5b. The last case lists c5b once more
    // and must keep that connection, or there would be a fourth.
    EXPECT_EQ(h.media->peers.size(), 3) << "the rejoined u-5 got a fresh connection";
}

// With the session gone there is no user id to compare with, so the engine has to know its own
// entry by c-me, the connection the join reply gave it. The session is removed only after the
// join, which needs it.
TEST(HuddleReconcile, WithoutASessionNeverConnectsToItsOwnConnection) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    h.join();
    h.client.api.setSession(std::nullopt);
    h.engine->apply(plaza::decode::fromBytes<PlazaHuddleState>(
        QJsonDocument(stateWith({engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")}, 2)).toJson()));
    EXPECT_EQ(h.engine->connection("u-1"), nullptr) << "own connection c-me is not a remote participant";
    ASSERT_NE(h.peer("u-2"), nullptr);
    EXPECT_EQ(h.media->peers.size(), 1);
}

// Own id u-3 sorts after u-2, so this engine is the answering side and waits for the offer. The
// test follows the acknowledged number across two replies: it stays at 0 while signal 5 is
// outstanding and reaches 9 once all three are handled.
TEST(HuddlePoll, FailedSignalIsDeliveredAgainAndHandledSignalsAreNotRepeated) {
    ScriptedHuddle h(testSession("u-3"), QJsonArray{engineParticipant("u-3", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(h.waitPolls(1));
    FakePeer* peer = h.peer("u-2");
    ASSERT_NE(peer, nullptr);
    // Out of order: 7 is handled, 5 fails, 9 waits for the next reply.
    h.reply({sig(7, "u-2", "c2", "ice", ice("cand-7")), sig(5, "u-2", "c2", "offer", offer("bad")),
             sig(9, "u-2", "c2", "ice", ice("cand-9"))},
            h.joinState);
    ASSERT_TRUE(h.waitPolls(2));
    // Although 7 was handled, reporting 7 here would tell the service that 5 had arrived too, and
    // the offer would be lost. The price is that 7 comes again, so the engine must remember that
    // it has handled it.
    EXPECT_EQ(h.pollBodies[1].value("after").toInteger(), 0) << "signal 5 failed, so it is asked for again";
    EXPECT_EQ(h.engine->notice(), "A participant is reconnecting. Audio may pause briefly.");
    h.reply({sig(5, "u-2", "c2", "offer", offer("good")), sig(7, "u-2", "c2", "ice", ice("cand-7")),
             sig(9, "u-2", "c2", "ice", ice("cand-9"))},
            h.joinState);
    ASSERT_TRUE(h.waitPolls(3));
    EXPECT_EQ(h.pollBodies[2].value("after").toInteger(), 9);
    EXPECT_EQ(peer->remoteSdps, QStringList{"good"});
    // cand-7 arrives twice, first while there is no remote description. It has to wait for the
    // good offer and then be added once, ahead of cand-9.
    EXPECT_EQ(peer->addedCandidates, (QList<QString>{"cand-7", "cand-9"})) << "queued until the offer, each once";
    ASSERT_FALSE(h.signalBodies.isEmpty());
    // The first signal sent at all is the answer, which also shows that this side made no offer of
    // its own.
    EXPECT_EQ(h.signalBodies.first().value("type").toString(), "answer");
    EXPECT_EQ(h.signalBodies.first().value("data").toObject().keys(), QStringList{"description"});
}

// One failure keeps the peer and asks again, as the test above shows. A second failure of the same
// signal gives it up, so that one unreadable offer cannot block the signals behind it for good.
TEST(HuddlePoll, SignalThatAlwaysFailsIsSkippedAndItsPeerReset) {
    ScriptedHuddle h(testSession("u-3"), QJsonArray{engineParticipant("u-3", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(h.waitPolls(1));
    // A guarded pointer, because the engine may delete the peer once it is reset. The checks below
    // accept either a deleted peer or one that is closed but still there.
    QPointer<FakePeer> first = h.peer("u-2");
    h.reply({sig(5, "u-2", "c2", "offer", offer("bad"))}, h.joinState);
    ASSERT_TRUE(h.waitPolls(2));
    h.reply({sig(5, "u-2", "c2", "offer", offer("bad")), sig(6, "u-2", "c2", "ice", ice("cand-6"))}, h.joinState);
    ASSERT_TRUE(h.waitPolls(3));
    // The number moves past 5 but not to 6, although 6 came in the same reply: the candidate is
    // not counted as handled and can be delivered again for the fresh connection.
    EXPECT_EQ(h.pollBodies[2].value("after").toInteger(), 5) << "given up after two failures";
    EXPECT_TRUE(first.isNull() || first->closed);
    EXPECT_NE(h.peer("u-2"), first.data()) << "the reconciliation opened a fresh connection";
    // No tight loop: the third poll is held and nothing more is asked.
    QTest::qWait(400);
    // The 400 ms waited is twice the pause after a failed signal, so a further poll would have
    // shown up by now.
    EXPECT_EQ(h.pollBodies.size(), 3);
}

// The service would hand out the failed signal again at once, so without a pause the engine and
// the service would go round as fast as the network allows.
TEST(HuddlePoll, RepliesAfterAFailedSignalWaitBeforeTheNextPoll) {
    ScriptedHuddle h(testSession("u-3"), QJsonArray{engineParticipant("u-3", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(h.waitPolls(1));
    QElapsedTimer clock;
    clock.start();
    h.reply({sig(5, "u-2", "c2", "offer", offer("bad"))}, h.joinState);
    ASSERT_TRUE(h.waitPolls(2));
    // The pause is set to 200 ms. The bound is a little lower because a timer may fire slightly
    // early, and still far above the time a poll takes without a pause.
    EXPECT_GE(clock.elapsed(), 180);
}

// The held poll is never answered before the leave, so a leave that waited for it would not
// finish. The engine has to abandon the poll itself.
TEST(HuddlePoll, LeaveEndsTheHeldPollAtOnce) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    h.join();
    ASSERT_TRUE(h.waitPolls(1));
    ASSERT_EQ(h.held.size(), 1);
    QElapsedTimer clock;
    clock.start();
    runTask(h.engine->leave());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(h.engine->roomID());
    EXPECT_EQ(h.engine->status(), "");
    EXPECT_EQ(h.leaveRequests, 1);
    // The held poll's late answer is dropped and no new poll starts.
    h.reply({}, h.joinState);
    QTest::qWait(200);
    // The 200 ms waited is ten times the backoff cap of 20 ms, so a poll loop that had survived
    // the leave would have asked again.
    EXPECT_EQ(h.pollBodies.size(), 1);
}

TEST(HuddlePoll, EndsTheCallOnTheSeventhFailureOrWhenNoLongerJoined) {
    {
        ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
        // Six failures are each followed by another try and the seventh ends the call, so exactly
        // seven polls arrive. The short backoff from setTimings keeps the whole run well inside
        // the 5 seconds allowed.
        h.pollFailures = 7;
        h.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.engine->endedReason().has_value(); }, 5000));
        EXPECT_EQ(*h.engine->endedReason(), "The call disconnected. Join again when the connection returns.");
        EXPECT_EQ(h.pollBodies.size(), 7);
        EXPECT_FALSE(h.engine->roomID());
    }
    {
        ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-9", "c9")});
        h.pollFailures = 6;  // six failures, then a reply: the call goes on
        h.join();
        // The first six polls failed and the seventh is now held, because the script is empty. The
        // reply that follows answers it, and poll eight shows that the call went on.
        ASSERT_TRUE(h.waitPolls(7));
        h.reply({}, h.joinState);
        ASSERT_TRUE(h.waitPolls(8));
        EXPECT_EQ(h.engine->status(), "Live");
        // joined = false decides alone: the call ends although the state in the same reply is
        // still active and a signal comes with it.
        h.reply({sig(3, "u-9", "c9", "ice", ice("x"))}, h.joinState, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.engine->endedReason().has_value(); }, 5000));
        EXPECT_EQ(*h.engine->endedReason(), "This call ended or moved to another device.");
    }
}

// Own id u-1 sorts before u-2, so this engine makes the offer. When no answer comes, the
// connection is replaced as a whole and a new offer goes out, instead of the old offer being sent
// again on the same peer.
TEST(HuddleSignalling, UnansweredOfferStartsOverAfterTheTimeout) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() == 1; }, 3000));
    QPointer<FakePeer> first = h.peer("u-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() == 2; }, 3000));
    EXPECT_TRUE(first.isNull() || first->closed);
    // An answer stops the timer: no third offer.
    h.reply({sig(1, "u-2", "c2", "answer", QJsonObject{{"description", QJsonObject{{"type", "answer"}, {"sdp", "ans"}}}})}, h.joinState);
    // The peer is looked up again inside the wait, because the one that gets the answer is the
    // replacement and not `first`.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.peer("u-2") && h.peer("u-2")->remote; }, 3000));
    QTest::qWait(600);
    EXPECT_EQ(h.offersSent(), 2);
}

TEST(HuddleSignalling, RelayRetriesTwiceThenGivesUpAndResetsThePeer) {
    {
        ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
        h.signalFailures = 2;
        h.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.signalBodies.size() == 3; }, 3000));
        // Ten times the 5 ms retry delay: if the engine had wrongly counted the signal as failed,
        // a second connection would have appeared in that time.
        QTest::qWait(50);
        EXPECT_EQ(h.media->peers.size(), 1) << "the third attempt went through";
        const QJsonObject body = h.signalBodies.last();
        EXPECT_EQ(body.value("to").toString(), "u-2");
        // An offer is addressed to one connection of the user and not just to the user, and
        // carries the session id from the join reply.
        EXPECT_EQ(body.value("to_conn").toString(), "c2");
        EXPECT_EQ(body.value("sid").toString(), "s-me");
    }
    {
        ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
        h.signalFailures = 3;
        h.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.engine->notice().startsWith("Audio connection"); }, 3000));
        EXPECT_EQ(h.engine->notice(), "Audio connection to u-2 is retrying.");
        EXPECT_EQ(h.signalBodies.size(), 3);
        // After the third failed post the peer is dropped. The poll is held and brings no new
        // state here, so no replacement is there yet when this is checked.
        EXPECT_EQ(h.engine->connection("u-2"), nullptr);
    }
}

TEST(HuddleJoin, FailedJoinReportsWhyAndAJoinForTheSameRoomDoesNothing) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    // Pushed without a method or path, so it is taken by the next request, which is the join. It
    // is used once: the second join gets the normal reply.
    h.client.server.pushFault(PlazaHttpResponse::error(500, "The huddle is full."));
    h.join();
    ASSERT_TRUE(h.engine->endedReason());
    EXPECT_EQ(*h.engine->endedReason(), "Could not start the call: The huddle is full.");
    EXPECT_FALSE(h.engine->roomID());
    EXPECT_EQ(h.engine->status(), "");
    h.join();
    EXPECT_EQ(h.engine->roomID(), QString("r-1"));
    // A successful join clears the reason left by the failed one, otherwise the old error would
    // still be there during the new call.
    EXPECT_FALSE(h.engine->endedReason());
    const int requests = h.client.server.requestCount();
    h.join();
    // The engine is already in r-1, so the third join must return without sending a request and
    // leave the running call alone.
    EXPECT_EQ(h.client.server.requestCount(), requests);
}

// The peer has all three transceivers from its first offer, so turning a track on or off only
// changes whether it sends. That is why the count of offers must still be 1 at the end.
TEST(HuddleMediaTest, ToggleCameraChangesSendersWithoutANewOffer) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() == 1; }, 3000));
    runTask(h.engine->toggleCamera());
    EXPECT_TRUE(h.engine->cameraOn());
    EXPECT_TRUE(h.peer("u-2")->sending[HuddleCamera]);
    runTask(h.engine->toggleCamera());
    EXPECT_FALSE(h.peer("u-2")->sending[HuddleCamera]);
    // FakeMedia hands this text to the callback of startCamera, where a non-empty text means
    // failure. The engine must show it and leave the camera off.
    h.media->cameraError = "busy";
    runTask(h.engine->toggleCamera());
    EXPECT_EQ(h.engine->notice(), "Could not start the camera: busy");
    EXPECT_FALSE(h.engine->cameraOn());
    EXPECT_EQ(h.offersSent(), 1);
}

TEST(HuddleMediaTest, ScreenShareRefusedEndedOrOutlivedByTheCallLeavesNothingOn) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
    h.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() == 1; }, 3000));
    // Every kind of state report goes to the same route, so only bodies that carry a `screen`
    // value are counted. The order is kept, so {true, false} means on and then off.
    auto screenReports = [&] {
        QList<bool> values;
        for (const QJsonObject& b : h.stateBodies)
            if (b.contains("screen")) values.append(b.value("screen").toBool());
        return values;
    };

    // The user cancels the desktop's choice: the reason shows, nothing is shared or reported.
    h.media->screenError = "the choice of what to share was cancelled";
    runTask(h.engine->toggleScreen());
    EXPECT_EQ(h.engine->notice(), "Screen sharing could not start: the choice of what to share was cancelled");
    EXPECT_FALSE(h.engine->screenOn());
    EXPECT_FALSE(h.peer("u-2")->sending[HuddleScreen]);
    EXPECT_TRUE(screenReports().isEmpty());

    // Sharing, then the desktop ends it on its own: turned off and reported.
    h.media->screenError.clear();
    runTask(h.engine->toggleScreen());
    ASSERT_TRUE(h.engine->screenOn());
    EXPECT_TRUE(h.peer("u-2")->sending[HuddleScreen]);
    emit h.media->screenStopped();
    // The stop comes from the media and not from a task the test could run to its end, so the
    // report has to be waited for. The `true` belongs to the share started just before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenReports() == QList<bool>{true, false}; }, 3000));
    EXPECT_EQ(h.engine->notice(), "Screen sharing stopped.");
    EXPECT_FALSE(h.engine->screenOn());
    EXPECT_FALSE(h.peer("u-2")->sending[HuddleScreen]);

    // The call is left while the desktop still asks: the wait ends without a notice, and the
    // toggle works again in the next call.
    h.media->holdScreen = true;
    auto asking = h.engine->toggleScreen();
    // Set without a turn of the event loop in between: toggleScreen() runs up to startScreen()
    // before it returns, and the fake then keeps the callback.
    ASSERT_TRUE(h.media->heldScreen);
    runTask(h.engine->leave());
    // Leaving makes the engine call stopScreen(), where the fake ends the held start with an error
    // text. The toggle can then finish, but its error must not become a notice, as the user left
    // the call on purpose.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asking.isReady(); }, 3000));
    EXPECT_FALSE(h.engine->notice().contains("could not start"));
    EXPECT_FALSE(h.engine->screenOn());
    h.media->holdScreen = false;
    h.join();
    runTask(h.engine->toggleScreen());
    // Turning on at the first press shows that the interrupted toggle left neither an "on" nor a
    // "busy" state behind.
    EXPECT_TRUE(h.engine->screenOn());
}

// The factor is the smaller of the two side ratios and never above 1. 1024x768 in 1280x720 gives
// 720 / 768 = 0.9375, so 960x720, while 800x600 already fits and is not enlarged. An empty source
// gives a default QSize, which is invalid (-1 by -1) and not 0 by 0.
TEST(HuddleScaling, FitsWithinTheBoxKeepingTheAspectRatio) {
    struct Case {
        QSize source, box, expected;
    };
    const Case cases[] = {
        {{1024, 768}, {1280, 720}, {960, 720}},  {{1440, 900}, {1280, 720}, {1152, 720}},
        {{1920, 1080}, {1280, 720}, {1280, 720}}, {{800, 600}, {1280, 720}, {800, 600}},
        {{640, 480}, {640, 360}, {480, 360}},     {{0, 0}, {1280, 720}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(huddleFitWithin(c.source, c.box), c.expected) << c.source.width() << "x" << c.source.height();
}

TEST(HuddleGuard, LoopbackIsNeverAPlaceToConnectTo) {
    const struct {
        const char* host;
        bool allowed;
    } hosts[] = {
        {"203.0.113.7", true},  {"192.168.1.20", true}, {"10.0.0.5", true},       {"fe80::1", false},
        {"2001:db8::1", true},  {"a1b2c3.local", true}, {"turn.example.com", true}, {"127.0.0.1", false},
        {"127.8.9.10", false},  {"::1", false},         {"[::1]", false},         {"::ffff:127.0.0.1", false},
        {"localhost", false},   {"LocalHost.", false},  {"db.localhost", false},  {"0.0.0.0", false},
        {"::", false},          {"", false},
        // Every way the system's resolver reads an IPv4 address, and scoped IPv6 addresses.
        {"127.1", false},       {"0x7f000001", false},  {"2130706433", false},    {"0177.0.0.1", false},
        {"::1%lo", false},      {"fe80::1%eth0", false},
        // Loopback carried inside IPv6 (IPv4-compatible, IPv4-translated, NAT64); link-local,
        // multicast and broadcast.
        {"[::127.0.0.1]", false}, {"64:ff9b::7f00:1", false}, {"[::ffff:0:7f00:1]", false}, {"64:ff9b::cb00:7107", true},
        {"169.254.10.1", false},  {"fe90::2", false},          {"224.0.0.251", false},       {"239.255.255.250", false},
        {"ff02::1", false},       {"255.255.255.255", false},  {"2001:db8::7f00:1", true},
        // Reserved and local-use ranges: 240.0.0.0/4, site-local IPv6 and the local-use NAT64
        // prefix, which leads wherever the local network translates it.
        {"240.0.0.1", false},     {"250.1.2.3", false},        {"239.255.255.255", false}, {"223.255.255.255", true},
        {"fec0::1", false},       {"feff::1", false},          {"fd00::2", true},
        {"64:ff9b:1::c000:202", false}, {"64:ff9b:1:ffff::1", false}, {"64:ff9b:2::1", true},
        {"[::ffff:240.0.0.1]", false},
    };
    for (const auto& c : hosts) EXPECT_EQ(plaza::huddle::addressAllowed(QString::fromUtf8(c.host)), c.allowed) << c.host;

    const struct {
        const char* line;
        bool allowed;
    } candidates[] = {
        {"candidate:1 1 udp 2122260223 192.168.1.20 54321 typ host", true},
        {"a=candidate:1 1 UDP 2122260223 127.0.0.1 54321 typ host", false},
        {"candidate:2 1 tcp 1518280447 ::1 9 typ host tcptype active", false},
        {"candidate:3 1 udp 1686052607 203.0.113.7 40000 typ srflx raddr 192.168.1.20 rport 54321", true},
        {"candidate:3 1 udp 1686052607 203.0.113.7 40000 typ srflx raddr 127.0.0.1 rport 54321", false},
        {"candidate:4 1 udp 41885439 198.51.100.2 3478 typ relay raddr 0.0.0.0 rport 0", true},
        // A name is looked up by the media stack after any check: never taken from a participant.
        {"candidate:5 1 udp 2122260223 a1b2c3.local 54321 typ host", false},
        {"candidate:5 1 udp 2122260223 rebind.example.com 54321 typ host", false},
        {"candidate:6 1 udp 1686052607 203.0.113.7 40000 typ srflx raddr host.example.com rport 54321", false},
        {"candidate:7 1 udp 2122260223 169.254.3.4 54321 typ host", false},
        {"candidate:8 1 udp 2122260223 [64:ff9b::7f00:1] 54321 typ host", false},
    };
    // The list of own addresses is empty here, so only the fixed rules are tested. The next table
    // adds the own addresses.
    for (const auto& c : candidates)
        EXPECT_EQ(plaza::huddle::candidateAllowed(QString::fromUtf8(c.line), {}), c.allowed) << c.line;

    // This computer's own LAN addresses, in every form that reaches them, as a candidate or its
    // base: a participant would knock on the user's services listening on every interface.
    const QStringList own{QStringLiteral("192.0.2.2"), QStringLiteral("fd00::2")};
    const struct {
        const char* line;
        bool allowed;
    } atThisComputer[] = {
        {"candidate:1 1 udp 2122260223 192.0.2.2 54321 typ host", false},
        {"candidate:1 1 tcp 1518280447 192.0.2.2 9 typ host tcptype passive", false},
        {"candidate:1 1 udp 2122260223 fd00::2 54321 typ host", false},
        {"candidate:1 1 udp 2122260223 FD00:0:0::2 54321 typ host", false},
        {"candidate:1 1 udp 2122260223 ::ffff:192.0.2.2 54321 typ host", false},
        {"candidate:1 1 udp 2122260223 64:ff9b::192.0.2.2 54321 typ host", false},
        {"candidate:1 1 udp 2122260223 3221225986 54321 typ host", false},
        {"candidate:3 1 udp 1686052607 203.0.113.7 40000 typ srflx raddr 192.0.2.2 rport 54321", false},
        {"candidate:1 1 udp 2122260223 192.0.2.3 54321 typ host", true},
        {"candidate:1 1 udp 2122260223 fd00::3 54321 typ host", true},
    };
    for (const auto& c : atThisComputer)
        EXPECT_EQ(plaza::huddle::candidateAllowed(QString::fromUtf8(c.line), own), c.allowed) << c.line;

    // Filtering goes address by address. The first server keeps one of its two, the second loses
    // both and is dropped as a whole, and the third is untouched, so two servers remain in their
    // old order.
    const QList<HuddleIceServer> servers = plaza::huddle::allowedServers({
        {{"stun:stun.example.com:3478", "stun:127.0.0.1:3478"}, {}, {}},
        {{"turn:[::1]:3478?transport=udp", "turns:localhost:5349"}, QStringLiteral("u"), QStringLiteral("p")},
        {{"turn:198.51.100.2:3478?transport=tcp"}, QStringLiteral("u"), QStringLiteral("p")},
    });
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].urls, QStringList{"stun:stun.example.com:3478"});
    EXPECT_EQ(servers[1].urls, QStringList{"turn:198.51.100.2:3478?transport=tcp"});
}

// The result is put together again from the parsed parts, so the media gets one plain spelling:
// scheme and host come out in lower case, and a port or transport that was not given is not filled
// in. Input outside the strict form is refused and not repaired.
TEST(HuddleGuard, RelayServerAddressesTakeOnlyTheirStandardForms) {
    const struct {
        const char* url;
        const char* read;  // the standard form; nullptr: refused
    } cases[] = {
        {"stun:stun.example.com", "stun:stun.example.com"},
        {"stun:stun.example.com:3478", "stun:stun.example.com:3478"},
        {"STUN:Stun.Example.COM:3478", "stun:stun.example.com:3478"},
        {"stuns:stun.example.com:5349", "stuns:stun.example.com:5349"},
        {"turn:turn.example.com:3478?transport=udp", "turn:turn.example.com:3478?transport=udp"},
        {"turn:turn.example.com?transport=tcp", "turn:turn.example.com?transport=tcp"},
        {"turns:turn.example.com:5349?transport=tcp", "turns:turn.example.com:5349?transport=tcp"},
        {"turn:runsc:9622?transport=tcp", "turn:runsc:9622?transport=tcp"},  // a name: judged once resolved
        {"turn:198.51.100.2:3478", "turn:198.51.100.2:3478"},
        {"turn:[2001:DB8::1]:3478", "turn:[2001:db8::1]:3478"},
        // Anything a media stack might read as another host or port.
        {"stun:127.0.0.1#.example.com:3478", nullptr},
        {"turn:127.0.0.1/.example.com:5349", nullptr},
        {"turn:turn.example.com#:3478", nullptr},
        {"stun://stun.example.com:3478", nullptr},
        {"turn:user@turn.example.com:3478", nullptr},
        {"turn:turn.example.com:3478?transport=udp#x", nullptr},
        {"turn:turn.example.com:3478?transport=sctp", nullptr},
        {"turn:turn.example.com:3478?transport=udp&x=1", nullptr},
        {"stun:stun.example.com:3478?transport=udp", nullptr},
        {"stun:%31%32%37.0.0.1", nullptr},
        {"stun:127.1:3478", nullptr},
        {"stun:2130706433", nullptr},
        {"stun:0x7f000001:3478", nullptr},
        {"stun:010.0.0.1", nullptr},
        {"stun:stun.example.com:0", nullptr},
        {"stun:stun.example.com:65536", nullptr},
        {"stun:stun.example.com:+3478", nullptr},
        {"stun:stun.example.com:", nullptr},
        {"stun::3478", nullptr},
        {"stun:stun.example.com.", nullptr},
        {"stun:-stun.example.com", nullptr},
        {"stun:stun example.com", nullptr},
        {"turn:[::1", nullptr},
        {"turn:[fe80::1%eth0]:3478", nullptr},
        {"http://turn.example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto read = plaza::huddle::parseIceAddress(QString::fromUtf8(c.url));
        // Checks first that acceptance and refusal match the table. The text is compared only when
        // both sides have one, so a mismatch is reported here without reading a null string.
        EXPECT_EQ(read.has_value(), c.read != nullptr) << c.url;
        if (read && c.read) {
            EXPECT_EQ(read->text(), QString::fromUtf8(c.read)) << c.url;
        }
    }
}

TEST(HuddleGuard, ANameThatLeadsToThisComputerIsRefused) {
    const QString own = QStringLiteral("192.168.7.21");
    const QHash<QString, QStringList> names{
        {"turn.example.com", {QStringLiteral("203.0.113.9")}},
        {"runsc", {QStringLiteral("127.0.0.1")}},
        {"rebind.example.com", {QStringLiteral("203.0.113.9"), QStringLiteral("127.0.0.2")}},
        {"mapped.example.com", {QStringLiteral("::ffff:127.0.0.1")}},
        {"v6.example.com", {QStringLiteral("::1")}},
        {"nothing.example.com", {QStringLiteral("0.0.0.0")}},
        {"this-net.example.com", {QStringLiteral("0.1.2.3")}},
        {"me.example.com", {own}},
        {"link.example.com", {QStringLiteral("169.254.169.254")}},
        {"nat64.example.com", {QStringLiteral("64:ff9b::7f00:1")}},
        {"v6ok.example.com", {QStringLiteral("2001:DB8::9")}},
    };
    auto fake = [&names](QString host) -> QCoro::Task<QStringList> { co_return names.value(host); };
    QList<HuddleIceServer> offered;
    // One server for each name, plus a name the resolver does not know. That one gives an empty
    // list and has to be dropped like a refused one.
    for (const QString& host : names.keys() + QStringList{"unknown.example.com"})
        offered.append({{QStringLiteral("turn:") + host + QStringLiteral(":3478?transport=tcp")}, QStringLiteral("u"), QStringLiteral("p")});
    // Plain addresses need no lookup but are held against the own addresses too, so the first of
    // these goes and the second keeps the server in the list.
    offered.append({{QStringLiteral("stun:192.168.7.21:3478"), QStringLiteral("stun:198.51.100.2:3478")}, {}, {}});
    const QList<HuddleIceServer> kept = runTask(plaza::huddle::reachableServers(plaza::huddle::allowedServers(offered), fake, {own}));
    QStringList urls;
    for (const HuddleIceServer& s : kept) urls += s.urls;
    // The media is handed the address that was checked, never the name it could look up again.
    std::sort(urls.begin(), urls.end());
    // Three of the addresses offered are left. The IPv6 one comes back in lower case and in
    // brackets, so that its colons cannot be mistaken for the one before the port. The sort is
    // needed because QHash gives its keys in no fixed order.
    EXPECT_EQ(urls, (QStringList{"stun:198.51.100.2:3478", "turn:203.0.113.9:3478?transport=tcp",
                                 "turn:[2001:db8::9]:3478?transport=tcp"}));

    // The system's resolver, off the UI thread: this computer's own name leads back to it.
    const QString self = QHostInfo::localHostName().toLower();
    for (const QString& host : {self, QStringLiteral("localhost")}) {
        // Uses the real resolver and the real list of own addresses. The machine's name may
        // resolve to loopback, to a LAN address or not at all, depending on its setup, and each of
        // these must leave no server.
        const QList<HuddleIceServer> mine = runTask(plaza::huddle::reachableServers(
            {{{QStringLiteral("turn:") + host + QStringLiteral(":9622?transport=tcp")}, {}, {}}}, plaza::huddle::systemHostResolver(),
            plaza::huddle::thisComputersAddresses()));
        EXPECT_TRUE(mine.isEmpty()) << host.toStdString();
    }
}

// A huddle uses one audio section and two video sections, for the camera and the screen. Such a
// description must come back unchanged, and the refusals that follow cover the number of sections,
// their kind and the total length.
TEST(HuddleGuard, OnlyDescriptionsAHuddleMakesAreTaken) {
    const QString head = QStringLiteral("v=0\r\no=- 1 2 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n");
    auto section = [](const char* kind) { return QStringLiteral("m=%1 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\n").arg(QLatin1String(kind)); };
    const QString three = head + section("audio") + section("video") + section("video");
    EXPECT_EQ(plaza::huddle::acceptedDescription(three, {}), three);
    QString many = head;
    for (int i = 0; i < 5000; ++i) many += section("audio");
    EXPECT_FALSE(plaza::huddle::acceptedDescription(many, {}));
    // Five sections are short, so only their number can be the reason for refusal. The 5000 above
    // come to about 250,000 characters and would also be far too long.
    EXPECT_FALSE(plaza::huddle::acceptedDescription(head + section("audio") + section("video") + section("video") +
                                                    section("audio") + section("video"), {}));
    EXPECT_FALSE(plaza::huddle::acceptedDescription(head + section("application"), {}));
    // A single valid section followed by 71,680 characters of filler, so that the length alone
    // decides.
    EXPECT_FALSE(plaza::huddle::acceptedDescription(head + section("audio") + QString(70 * 1024, u'x'), {}));
    // Candidates inside the description are judged like trickled ones.
    const QString withCandidates = head + section("audio") + QStringLiteral("a=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n") +
                                   QStringLiteral("a=candidate:2 1 udp 1 192.168.1.4 9 typ host\r\n") +
                                   QStringLiteral("a=candidate:3 1 udp 1 192.168.1.9 9 typ host\r\n");
    // Refused candidates are cut out line by line and the rest of the description is kept.
    // Refusing all of it would lose the call over one useless candidate.
    const auto kept = plaza::huddle::acceptedDescription(withCandidates, {QStringLiteral("192.168.1.9")});
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->contains(u"127.0.0.1"));
    EXPECT_TRUE(kept->contains(u"192.168.1.4"));
    EXPECT_FALSE(kept->contains(u"192.168.1.9")) << "this computer's own address";
}

// The rules tested one by one above are checked here through the engine: what the fake media and
// peer have recorded is what got past them.
TEST(HuddleSignalling, RefusedOffersCandidatesAndServersNeverReachTheMedia) {
    ScriptedHuddle h(testSession("u-3"), QJsonArray{engineParticipant("u-3", "c-me"), engineParticipant("u-2", "c2")});
    // A name that resolves to this computer, and addresses that hide another host or port, never
    // reach the media: only the server whose name leads elsewhere does.
    h.names.insert(QStringLiteral("runsc"), {QStringLiteral("127.0.0.1")});
    h.iceServers = QJsonArray{QJsonObject{{"urls", QJsonArray{"stun:127.0.0.1:3478", "stun:stun.example.com:3478"}}},
                              QJsonObject{{"urls", QJsonArray{"turn:localhost:3478"}}, {"username", "u"}, {"credential", "p"}},
                              QJsonObject{{"urls", QJsonArray{"turn:runsc:9622?transport=tcp", "turn:127.0.0.1#.example.com:3478",
                                                              "turns:127.0.0.1/.example.com:5349"}},
                                          {"username", "u"},
                                          {"credential", "p"}}};
    h.join();
    ASSERT_TRUE(h.waitPolls(1));
    EXPECT_EQ(h.media->servers.size(), 1);
    EXPECT_EQ(h.media->servers.value(0).urls, QStringList{"stun:203.0.113.10:3478"}) << "the address that was checked";
    QPointer<FakePeer> first = h.peer("u-2");
    ASSERT_TRUE(first);
    QString huge = QStringLiteral("v=0\r\n");
    for (int i = 0; i < 5000; ++i) huge += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 96\r\n");
    h.reply({sig(1, "u-2", "c2", "offer", offer(huge))}, h.joinState);
    ASSERT_TRUE(h.waitPolls(2));
    // An offer refused by the check is treated differently from one the peer fails on: it is
    // passed over, and neither the peer nor the connection is touched.
    EXPECT_EQ(h.peer("u-2"), first.data()) << "the connection is kept";
    EXPECT_TRUE(first->remoteSdps.isEmpty());
    h.reply({sig(2, "u-2", "c2", "offer", offer("good")), sig(3, "u-2", "c2", "ice", ice("candidate:1 1 udp 1 127.0.0.1 9 typ host")),
             sig(4, "u-2", "c2", "ice", ice("candidate:2 1 udp 1 192.168.1.4 9 typ host"))},
            h.joinState);
    ASSERT_TRUE(h.waitPolls(3));
    EXPECT_EQ(first->remoteSdps, QStringList{"good"});
    // The refused candidate in signal 3 does not count as a failure, so signal 4 behind it in the
    // same reply is still handled.
    EXPECT_EQ(first->addedCandidates, QList<QString>{"candidate:2 1 udp 1 192.168.1.4 9 typ host"});

    // Candidates at this computer's own LAN addresses, trickled or inside an offer, never reach
    // the media (it would open a TCP connection and send datagrams to the user's own services).
    h.engine->setOwnAddresses([] { return QStringList{QStringLiteral("192.0.2.2"), QStringLiteral("fd00::2")}; });
    h.reply({sig(5, "u-2", "c2", "ice", ice("candidate:3 1 tcp 1 192.0.2.2 22 typ host tcptype passive")),
             sig(6, "u-2", "c2", "ice", ice("candidate:4 1 udp 1 fd00::2 5353 typ host")),
             sig(7, "u-2", "c2", "ice", ice("candidate:5 1 udp 1 192.0.2.77 40000 typ host"))},
            h.joinState);
    ASSERT_TRUE(h.waitPolls(4));
    EXPECT_EQ(first->addedCandidates,
              (QList<QString>{"candidate:2 1 udp 1 192.168.1.4 9 typ host", "candidate:5 1 udp 1 192.0.2.77 40000 typ host"}));
    const QString renewed = QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 96\r\na=candidate:6 1 udp 1 192.0.2.2 5060 typ host\r\n"
                                           "a=candidate:7 1 udp 1 198.51.100.8 40000 typ host\r\n");
    h.reply({sig(8, "u-2", "c2", "offer", offer(renewed))}, h.joinState);
    ASSERT_TRUE(h.waitPolls(5));
    // Looked up again instead of using `first`, so the check reads whichever connection holds the
    // renewed offer, be it the old one or a replacement.
    const FakePeer* second = h.peer("u-2");
    ASSERT_TRUE(second);
    ASSERT_FALSE(second->remoteSdps.isEmpty());
    EXPECT_FALSE(second->remoteSdps.last().contains(u"192.0.2.2"));
    EXPECT_TRUE(second->remoteSdps.last().contains(u"198.51.100.8"));
}

TEST(HuddleSignalling, UnansweredOffersWaitLongerEachTime) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me"), engineParticipant("u-2", "c2")});
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    h.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() >= 1; }, 3000));
    at << clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() >= 2; }, 3000));
    at << clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.offersSent() >= 3; }, 5000));
    at << clock.elapsed();
    // 400 ms, then 800 ms (the test's timeout doubled).
    EXPECT_GE(at[2] - at[1], 750);
    // Compares the two gaps with each other as well, so a slow machine cannot make a fixed timeout
    // look like a growing one: with equal gaps of 400 ms, 400 is less than 600 and the check
    // fails.
    EXPECT_GE(at[2] - at[1], (at[1] - at[0]) * 3 / 2);
}

// A join overtaken by a leave while the service answers: the session it opened is withdrawn at
// once (a leave with its session), and the engine stays out of the call.
TEST(HuddleJoin, SupersededJoinWithdrawsTheSessionItOpened) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    h.holdJoins = true;
    auto joining = h.engine->join(QStringLiteral("r-1"), {});
    // The leave has to meet a join that the service already has. Without this wait it could run
    // before the request was sent, and there would be no late session to withdraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.heldJoins.size() == 1; }, 3000));
    runTask(h.engine->leave());
    // The session id differs from the usual s-me, so the leave body can show that it is this late
    // session that is given up.
    h.heldJoins.takeFirst()(PlazaHttpResponse::json(
        QJsonObject{{"sid", "s-late"}, {"conn", "c-me"}, {"state", h.joinState}, {"ice_servers", QJsonArray()}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return joining.isReady(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.leaveBodies.isEmpty(); }, 3000)) << "the late session is left";
    EXPECT_EQ(h.leaveBodies.last().value("sid").toString(), "s-late");
    EXPECT_FALSE(h.engine->roomID());
    EXPECT_EQ(h.pollBodies.size(), 0) << "no poll for the withdrawn session";
}

// One join of a room at a time: pressed again while the first join is on its way, nothing is
// sent, and the first join's session is the call (none is opened and withdrawn).
TEST(HuddleJoin, ASecondJoinWhileTheFirstIsOnItsWaySendsNothing) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    h.holdJoins = true;
    auto joining = h.engine->join(QStringLiteral("r-1"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.heldJoins.size() == 1; }, 3000));
    auto again = h.engine->join(QStringLiteral("r-1"), {});
    // Checked with no turn of the event loop in between, so the second join must have been turned
    // down before it waited for anything.
    EXPECT_TRUE(again.isReady()) << "refused at once";
    h.heldJoins.takeFirst()(PlazaHttpResponse::json(
        QJsonObject{{"sid", "s-me"}, {"conn", "c-me"}, {"state", h.joinState}, {"ice_servers", QJsonArray()}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.engine->roomID().has_value(); }, 3000));
    EXPECT_EQ(h.engine->status(), "Live");
    // The first request was taken out of the list to be answered, so another entry here could only
    // come from the second join.
    EXPECT_TRUE(h.heldJoins.isEmpty()) << "one join request";
    EXPECT_EQ(h.leaveRequests, 0);
}

// The camera that opens only after the call ended is closed again at once, and the next call
// starts with it off.
TEST(HuddleMediaTest, CameraOpenedAfterTheCallEndedIsStopped) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    h.join();
    ASSERT_TRUE(h.engine->roomID());
    h.media->holdCamera = true;
    auto starting = h.engine->toggleCamera();
    ASSERT_TRUE(h.media->heldCamera);
    runTask(h.engine->leave());
    // Counted after the leave, because the leave may stop the camera itself. What is added from
    // here on comes from the late start alone.
    const int stops = h.media->cameraStops;
    // The fake marks the camera as running and then calls the engine's callback, just as a device
    // that opens late would. The engine must see that its call is over and stop the camera once.
    h.media->releaseCamera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return starting.isReady(); }, 3000));
    EXPECT_FALSE(h.media->cameraRunning) << "the device is closed again";
    EXPECT_EQ(h.media->cameraStops, stops + 1);
    EXPECT_FALSE(h.engine->cameraOn());
    h.media->holdCamera = false;
    h.join();
    EXPECT_FALSE(h.engine->cameraOn());
}

// Mute and unmute switch the microphone and are reported to the service for the session; a
// report that fails says so; joining without a microphone reports the call muted.
TEST(HuddleMediaTest, MuteIsAppliedAndReported) {
    ScriptedHuddle h(testSession("u-1"), QJsonArray{engineParticipant("u-1", "c-me")});
    // Keeps only state bodies with a `muted` value, in the order sent, because camera and screen
    // reports use the same route.
    auto muteReports = [&] {
        QList<bool> values;
        for (const QJsonObject& b : h.stateBodies)
            if (b.contains("muted")) values.append(b.value("muted").toBool());
        return values;
    };
    h.join();
    // Joining with a working microphone sends no mute report; only the join without one at the end
    // of the test does.
    EXPECT_TRUE(muteReports().isEmpty());
    runTask(h.engine->toggleMute());
    EXPECT_TRUE(h.engine->muted());
    EXPECT_FALSE(h.media->microphoneEnabled);
    runTask(h.engine->toggleMute());
    EXPECT_FALSE(h.engine->muted());
    EXPECT_TRUE(h.media->microphoneEnabled);
    EXPECT_EQ(muteReports(), (QList<bool>{true, false}));
    for (const QJsonObject& b : h.stateBodies) EXPECT_EQ(b.value("sid").toString(), "s-me");

    // Bound to the state route of this room, so that a poll arriving in between cannot use up the
    // fault. The path names the real room, r-1, and not the :room pattern.
    h.client.server.pushFault(PlazaHttpResponse::error(500, "Try again."), "POST", "/api/rooms/r-1/huddle/state");
    runTask(h.engine->toggleMute());
    EXPECT_EQ(h.engine->notice(), "Mute status could not sync. Reconnecting may be needed.");
    runTask(h.engine->leave());

    // No microphone: the call starts muted and the service hears so.
    h.stateBodies.clear();
    h.media->microphone = false;
    h.join();
    EXPECT_TRUE(h.engine->muted());
    EXPECT_EQ(muteReports(), QList<bool>{true});
}
