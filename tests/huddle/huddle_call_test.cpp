// Two engines hold a real call in one process: GStreamer WebRTC with test sources (tone, moving
// picture, test card for the display), signalled through the sandbox's long poll and relay, no
// ICE servers (host candidates at this computer's own addresses).
#include "huddle/huddle_media_loader.h"
#include "huddle/native_huddle.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A second signed-in client of the same sandbox.
struct SecondClient {
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    TestPlazaAPI api;
    SecondClient(PlazaTestClient& first, const QString& userID) : api(first.server, store, badge) {
        const QByteArray cookie = "test-session-" + userID.toUtf8();
        first.sandbox->sessions.insert(cookie, userID);
        first.sandbox->csrf.insert(cookie, "test-csrf-" + userID.toUtf8());
        runTask(store.save(QString::fromUtf8(cookie)));
        runTask(api.refreshSession());
    }
};

int offersRelayed(const PlazaLoopbackServer& server) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests())
        if (r.path.endsWith("/huddle/signal") && r.json().value("type").toString() == "offer") ++n;
    return n;
}

bool waitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

}  // namespace

TEST(HuddleCall, TwoEnginesConnectExchangeMediaSwitchItAndLeave) {
    QElapsedTimer total;
    total.start();
    PlazaTestClient first;
    first.signInSandbox(QStringLiteral("u-1"));
    SecondClient second(first, QStringLiteral("u-2"));
    // No ICE servers: the two engines reach each other over loopback host candidates.
    QJsonObject data = first.sandbox->data.value("huddles").toObject();
    data.insert("ice_servers", QJsonArray());
    first.sandbox->data.insert("huddles", data);

    const NativeHuddle::MediaFactory testMedia = [](QObject* parent) { return loadHuddleMedia(parent, HuddleMediaOptions{true}); };
    NativeHuddle one(first.api, nullptr, testMedia);
    NativeHuddle two(second.api, nullptr, testMedia);
    // Both participants are on this computer: each takes the other's candidates at this
    // computer's own addresses, which a huddle otherwise refuses.
    one.setOwnAddresses([] { return QStringList(); });
    two.setOwnAddresses([] { return QStringList(); });
    const QString room = QStringLiteral("huddle-call-test");

    runTask(one.join(room, {}));
    ASSERT_EQ(one.roomID(), room) << (one.endedReason() ? one.endedReason()->toStdString() : std::string());
    ASSERT_TRUE(one.notice().isEmpty()) << "the media library loaded: " << one.notice().toStdString();
    runTask(two.join(room, {}));
    ASSERT_EQ(two.roomID(), room);
    runTask(one.toggleCamera());
    runTask(two.toggleCamera());
    ASSERT_TRUE(one.cameraOn() && two.cameraOn()) << one.notice().toStdString();

    // Both connect and each receives the other's sound and picture.
    ASSERT_TRUE(waitFor([&] { return one.connection("u-2") && two.connection("u-1"); }, 10000));
    HuddlePeerConnection* oneToTwo = one.connection("u-2");
    HuddlePeerConnection* twoToOne = two.connection("u-1");
    ASSERT_TRUE(waitFor([&] {
        return oneToTwo->received(HuddleAudio) > 0 && twoToOne->received(HuddleAudio) > 0 && oneToTwo->received(HuddleCamera) > 3 &&
               twoToOne->received(HuddleCamera) > 3;
    }, 25000)) << "audio " << oneToTwo->received(HuddleAudio) << "/" << twoToOne->received(HuddleAudio) << " camera "
               << oneToTwo->received(HuddleCamera) << "/" << twoToOne->received(HuddleCamera);
    EXPECT_EQ(two.videoFrame("u-1", false).size(), QSize(480, 360)) << "a 640x480 camera fits 640x360";
    EXPECT_FALSE(one.localCameraFrame().isNull());
    const int offers = offersRelayed(first.server);
    EXPECT_EQ(offers, 1) << "one offer for the pair";

    // Camera off: the picture stops; on again: it comes back; no new offer either way.
    runTask(one.toggleCamera());
    EXPECT_FALSE(one.cameraOn());
    QTest::qWait(600);
    const qint64 stopped = twoToOne->received(HuddleCamera);
    QTest::qWait(1000);
    EXPECT_LE(twoToOne->received(HuddleCamera) - stopped, 2);
    runTask(one.toggleCamera());
    EXPECT_TRUE(waitFor([&] { return twoToOne->received(HuddleCamera) > stopped + 5; }, 10000));

    // The display: a 1024x768 test card arrives scaled to 960x720, and stops again.
    runTask(one.toggleScreen());
    ASSERT_TRUE(one.screenOn()) << one.notice().toStdString();
    ASSERT_TRUE(waitFor([&] { return twoToOne->received(HuddleScreen) > 3; }, 15000));
    EXPECT_EQ(two.videoFrame("u-1", true).size(), QSize(960, 720));
    runTask(one.toggleScreen());
    EXPECT_FALSE(one.screenOn());
    QTest::qWait(600);
    const qint64 screenStopped = twoToOne->received(HuddleScreen);
    QTest::qWait(800);
    EXPECT_LE(twoToOne->received(HuddleScreen) - screenStopped, 2);
    EXPECT_EQ(offersRelayed(first.server), offers) << "media switches never renegotiate";

    // The state reports reached the other side.
    ASSERT_TRUE(waitFor([&] {
        for (const PlazaHuddleParticipant& p : two.participants())
            if (p.user_id == "u-1") return p.video && !p.screen;
        return false;
    }, 10000));

    // One leaves: the other sees it go and closes that connection.
    QPointer<HuddlePeerConnection> closing = twoToOne;
    runTask(one.leave());
    EXPECT_FALSE(one.roomID());
    EXPECT_EQ(one.connection("u-2"), nullptr);
    ASSERT_TRUE(waitFor([&] { return two.connection("u-1") == nullptr && two.participants().size() == 1; }, 10000));
    EXPECT_TRUE(waitFor([&] { return closing.isNull(); }, 2000)) << "the closed connection is released";
    EXPECT_EQ(two.status(), "Live");
    runTask(two.leave());
    EXPECT_LT(total.elapsed(), 50000);
}
