// The huddle overlay: which invitation shows, the bar's summary, buttons and tiles, and the
// screen-sharing confirmation, driven through its widgets with a fake media back end.
#include "design/buttons.h"
#include "fake_media.h"
#include "huddle/huddle_overlay.h"
#include "huddle/native_huddle.h"
#include "support/test_api.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PlazaHuddleState huddle(const char* json) { return plaza::decode::fromBytes<PlazaHuddleState>(QByteArray(json)); }

}  // namespace

TEST(HuddleOverlay, RingingHuddleFollowsTheRules) {
    const PlazaHuddleState a = huddle(R"({"active": true, "id": "h-a", "room_id": "ra", "ringing": true})");
    const PlazaHuddleState b = huddle(R"({"active": true, "id": "h-b", "room_id": "rb", "ringing": true})");
    const PlazaHuddleState joined = huddle(R"({"active": true, "id": "h-j", "room_id": "rj", "ringing": true, "joined": true})");
    const PlazaHuddleState quiet = huddle(R"({"active": true, "id": "h-q", "room_id": "rq"})");
    struct Case {
        const char* name;
        QList<PlazaHuddleState> visible;
        std::optional<QString> room;
        QSet<QString> dismissed;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"first ringing in list order", {quiet, a, b}, std::nullopt, {}, "h-a"},
        {"not now moves to the next", {a, b}, std::nullopt, {"h-a"}, "h-b"},
        {"both dismissed", {a, b}, std::nullopt, {"h-a", "h-b"}, std::nullopt},
        {"joined never rings", {joined}, std::nullopt, {}, std::nullopt},
        {"the joined room never rings", {a}, QString("ra"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ringing = huddleRinging(c.visible, c.room, c.dismissed);
        EXPECT_EQ(ringing ? ringing->id : std::nullopt, c.expected) << c.name;
    }
}

TEST(HuddleOverlay, BarShowsTheCallAndAsksBeforeSharingTheDisplay) {
    PlazaTestClient client;
    client.signIn(QStringLiteral("test-cookie"), testSession("u-1"));
    const QJsonObject state{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"}, {"version", 1},
                            {"participants", QJsonArray{
                                 QJsonObject{{"user_id", "u-1"}, {"name", "Maren"}, {"conn", "c-me"}, {"muted", false}, {"video", false}, {"screen", false}},
                                 QJsonObject{{"user_id", "u-2"}, {"name", "Tobias"}, {"conn", "c2"}, {"muted", false}, {"video", true}, {"screen", true}}}}};
    client.server.route("POST", "/api/rooms/:room/huddle/join", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"sid", "s"}, {"conn", "c-me"}, {"state", state}, {"ice_servers", QJsonArray()}});
    });
    client.server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [](const PlazaHttpRequest&, PlazaHttpServer::Reply) {});
    client.server.route("POST", "/api/rooms/:room/huddle/state", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(state); });
    client.server.route("POST", "/api/rooms/:room/huddle/signal", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("POST", "/api/rooms/:room/huddle/leave", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("GET", "/api/huddles", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"huddles", QJsonArray{state}}}); });
    NativeHuddle engine(client.api, nullptr, [](QObject* parent) { return new FakeMedia(parent); });
    NativeHuddleBar bar(engine, [] { return QStringLiteral("u-1"); });
    runTask(engine.join(QStringLiteral("r-1"), {}));

    EXPECT_EQ(bar.summary(), "2 in call · Live");
    QStringList names;
    for (NativeHuddleTile* t : bar.tiles()) names.append(t->name());
    EXPECT_EQ(names, (QStringList{"Tobias · Screen", "Tobias"})) << "the screen tile first, none for oneself";
    EXPECT_TRUE(bar.tilesShown());
    EXPECT_FALSE(bar.tiles().first()->showsVideo()) << "Connecting video… until a frame arrives";

    // Sharing starts only through the confirmation; on X11 it names the whole display.
    EXPECT_TRUE(bar.shareConfirmationText().contains("whole display, this window included"));
    bool asked = false;
    bar.setConfirmation([&] {
        asked = true;
        return false;
    });
    bar.screenButton()->click();
    QTest::qWait(50);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(engine.screenOn());
    bar.setConfirmation([] { return true; });
    bar.screenButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.screenOn(); }, 2000));
    EXPECT_EQ(bar.screenButton()->text(), "Stop sharing");
    bar.muteButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.muted(); }, 2000));
    EXPECT_EQ(bar.muteButton()->accessibleName(), "Unmute microphone");
    bar.leaveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.roomID(); }, 2000));
}
