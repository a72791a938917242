// The huddle overlay: which invitation shows, the bar's summary, buttons and tiles, and the
// screen-sharing confirmation, driven through its widgets with a fake media back end.
#include "design/theme.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "fake_media.h"
#include "huddle/huddle_overlay.h"
#include "huddle/native_huddle.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include "support/layout_checks.h"
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Goes through the client's own decoder, so a case spells out just the keys it depends on: `quiet`
// below leaves out "ringing" and has to count as not ringing.
PlazaHuddleState huddle(const char* json) { return plaza::decode::fromBytes<PlazaHuddleState>(QByteArray(json)); }

// The sandbox routes of one huddle in room r-1 whose state is `state`.
void serveHuddle(PlazaTestClient& client, const QJsonObject& state) {
    // The handlers run after this function has returned, so they hold `state` by value. The "conn"
    // answered here matches the one the callers give u-1 in the participant list, so the join and
    // the state agree on the user's own entry.
    client.server.route("POST", "/api/rooms/:room/huddle/join", [state](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"sid", "s"}, {"conn", "c-me"}, {"state", state}, {"ice_servers", QJsonArray()}});
    });
    // The Reply is never called, so no poll brings news, and what the engine learns of the call
    // comes from the other routes.
    client.server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [](const PlazaHttpRequest&, PlazaHttpServer::Reply) {});
    // Answers the same state whatever was posted, so a change the user makes never shows up in the
    // server's participant list.
    client.server.route("POST", "/api/rooms/:room/huddle/state", [state](const PlazaHttpRequest&) { return PlazaHttpResponse::json(state); });
    client.server.route("POST", "/api/rooms/:room/huddle/signal", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("POST", "/api/rooms/:room/huddle/leave", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("GET", "/api/huddles", [state](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"huddles", QJsonArray{state}}}); });
}

// "screen" is fixed to false, so a person made here can have a camera tile at most, and `video`
// alone decides whether there is one.
QJsonObject overlayParticipant(const char* id, const char* name, const char* conn, bool video) {
    return QJsonObject{{"user_id", id}, {"name", name}, {"conn", conn}, {"muted", false}, {"video", video}, {"screen", false}};
}

}  // namespace

// Runs huddleRinging as a plain function over a table, with no client or widgets. Room ids (ra)
// and huddle ids (h-a) differ on purpose: the joined room is matched by the first, dismissals by
// the second, and mixing them up would fail a row.
TEST(HuddleOverlay, RingingHuddleFollowsTheRules) {
    const PlazaHuddleState a = huddle(R"({"active": true, "id": "h-a", "room_id": "ra", "ringing": true})");
    const PlazaHuddleState b = huddle(R"({"active": true, "id": "h-b", "room_id": "rb", "ringing": true})");
    const PlazaHuddleState joined = huddle(R"({"active": true, "id": "h-j", "room_id": "rj", "ringing": true, "joined": true})");
    const PlazaHuddleState quiet = huddle(R"({"active": true, "id": "h-q", "room_id": "rq"})");
    struct Case {
        const char* name;
        // The order matters: the first huddle that may ring is the answer.
        QList<PlazaHuddleState> visible;
        std::optional<QString> room;
        // Ids of huddles, not of rooms.
        QSet<QString> dismissed;
        std::optional<QString> expected;
    };
    // With {quiet, a, b} and nothing dismissed, h-q is passed over because it is not ringing, and
    // h-a wins over h-b. Once h-a is dismissed the answer is h-b, and with both dismissed it is
    // empty. The last two rows cover the two ways of being in a call: the huddle's own joined
    // flag, and the room passed in.
    const Case cases[] = {
        {"first ringing in list order", {quiet, a, b}, std::nullopt, {}, "h-a"},
        {"not now moves to the next", {a, b}, std::nullopt, {"h-a"}, "h-b"},
        {"both dismissed", {a, b}, std::nullopt, {"h-a", "h-b"}, std::nullopt},
        {"joined never rings", {joined}, std::nullopt, {}, std::nullopt},
        {"the joined room never rings", {a}, QString("ra"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ringing = huddleRinging(c.visible, c.room, c.dismissed);
        // The id is itself optional, so "nobody rings" and a concrete id go through one
        // comparison.
        EXPECT_EQ(ringing ? ringing->id : std::nullopt, c.expected) << c.name;
    }
}

// Follows one call from joining to leaving through the bar's own buttons. The steps build on each
// other: the refused share must come before the accepted one, because the check after it relies on
// the screen still being off.
TEST(HuddleOverlay, BarShowsTheCallAndAsksBeforeSharingTheDisplay) {
    PlazaTestClient client;
    client.signIn(QStringLiteral("test-cookie"), testSession("u-1"));
    // Tobias has both video and screen on, which gives him two tiles; Maren is the signed-in user
    // and gets none.
    const QJsonObject state{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"}, {"version", 1},
                            {"participants", QJsonArray{
                                 QJsonObject{{"user_id", "u-1"}, {"name", "Maren"}, {"conn", "c-me"}, {"muted", false}, {"video", false}, {"screen", false}},
                                 QJsonObject{{"user_id", "u-2"}, {"name", "Tobias"}, {"conn", "c2"}, {"muted", false}, {"video", true}, {"screen", true}}}}};
    client.server.route("POST", "/api/rooms/:room/huddle/join", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"sid", "s"}, {"conn", "c-me"}, {"state", state}, {"ice_servers", QJsonArray()}});
    });
    client.server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [](const PlazaHttpRequest&, PlazaHttpServer::Reply) {});
    // Repeats the starting state, where u-1 is neither muted nor sharing. The checks below
    // therefore read the engine's own screenOn() and muted(), which must hold although this answer
    // says otherwise.
    client.server.route("POST", "/api/rooms/:room/huddle/state", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(state); });
    client.server.route("POST", "/api/rooms/:room/huddle/signal", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("POST", "/api/rooms/:room/huddle/leave", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    client.server.route("GET", "/api/huddles", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"huddles", QJsonArray{state}}}); });
    NativeHuddle engine(client.api, nullptr, [](QObject* parent) { return new FakeMedia(parent); });
    // Built before the join, so it has to pick up the call from the engine while already existing.
    // It refers to the engine and is declared after it, so it is destroyed first.
    NativeHuddleBar bar(engine, [] { return QStringLiteral("u-1"); });
    // The empty list invites nobody.
    runTask(engine.join(QStringLiteral("r-1"), {}));

    // The 2 counts people, Maren included; that there are also two tiles is a coincidence, as both
    // belong to Tobias.
    EXPECT_EQ(bar.summary(), "2 in call · Live");
    QStringList names;
    for (NativeHuddleTile* t : bar.tiles()) names.append(t->name());
    EXPECT_EQ(names, (QStringList{"Tobias · Screen", "Tobias"})) << "the screen tile first, none for oneself";
    EXPECT_TRUE(bar.tilesShown());
    EXPECT_FALSE(bar.tiles().first()->showsVideo()) << "Connecting video… until a frame arrives";

    // Sharing starts only through the confirmation; on X11 it names the whole display.
    EXPECT_TRUE(bar.shareConfirmationText().contains("whole display, this window included"));
    bool asked = false;
    // Replaces the dialog with a function whose result is the user's answer, so the click needs no
    // window to be answered.
    bar.setConfirmation([&] {
        asked = true;
        return false;
    });
    bar.screenButton()->click();
    // A refusal leaves no change to wait for, so a fixed pause gives a share started by mistake
    // time to show.
    QTest::qWait(50);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(engine.screenOn());
    bar.setConfirmation([] { return true; });
    bar.screenButton()->click();
    // Sharing starts asynchronously after the click, hence the wait with a limit rather than a
    // direct check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.screenOn(); }, 2000));
    EXPECT_EQ(bar.screenButton()->text(), "Stop sharing");
    bar.muteButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.muted(); }, 2000));
    EXPECT_EQ(bar.muteButton()->accessibleName(), "Unmute microphone");
    bar.leaveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.roomID(); }, 2000));
}

// The bar is drawn from the tokens in light and dark: the tile strip is the bar's card surface
// (not the toolkit's grey), its scroll bar the client's thin one without arrows, and the
// screen-sharing confirmation the design's dialog with its whole title.
TEST(HuddleOverlay, BarAndItsConfirmationAreDrawnFromTheTokens) {
    PlazaTestClient client;
    client.signIn(QStringLiteral("test-cookie"), testSession("u-1"));
    QJsonArray people{overlayParticipant("u-1", "Maren", "c-me", false)};
    const char* names[] = {"Tobias", "Ines", "Pavel", "Odile", "Kwame", "Lior"};
    // Ids start at 2 because u-1 is Maren: i = 0 gives u-2 and c2, i = 5 gives u-7 and c7. The
    // temporary byte arrays live until the append is done, long enough for constData().
    for (int i = 0; i < 6; ++i)
        people.append(overlayParticipant(QByteArray("u-" + QByteArray::number(i + 2)).constData(), names[i],
                                  QByteArray("c" + QByteArray::number(i + 2)).constData(), true));
    const QJsonObject state{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"}, {"version", 1},
                            {"participants", people}};
    serveHuddle(client, state);
    NativeHuddle engine(client.api, nullptr, [](QObject* parent) { return new FakeMedia(parent); });
    QWidget window;
    window.resize(1000, 600);
    // Owned by the window, which is declared after the engine, so the bar is gone before the
    // engine it refers to.
    auto* bar = new NativeHuddleBar(engine, [] { return QStringLiteral("u-1"); }, &window);
    bar->setGeometry(0, 600 - 260, 1000, 260);
    window.show();
    runTask(engine.join(QStringLiteral("r-1"), {}));
    ASSERT_TRUE(bar->tilesShown());
    ASSERT_EQ(bar->tiles().size(), 6);
    // Asserted because the loop below dereferences it.
    auto* strip = bar->findChild<QScrollArea*>();
    ASSERT_NE(strip, nullptr);

    for (const bool dark : {false, true}) {
        PlazaAppearance::apply(dark ? PlazaBackground::night : PlazaBackground::sky);
        // Lets the change of colours reach the widgets before the picture is taken.
        QTest::qWait(20);
        const QImage picture = bar->grab().toImage();
        // Kept for looking at; no check reads the file.
        picture.save(QDir::temp().filePath(dark ? "huddle-bar-dark.png" : "huddle-bar-light.png"));
        // Between the first tile and the strip's edge: the card colour.
        const QColor card = PlazaTokens::card.current();
        const QColor at = picture.pixelColor(4, 40);
        // rgb() leaves transparency out, so just the colour itself is compared.
        EXPECT_EQ(at.rgb(), card.rgb()) << (dark ? "dark" : "light") << ": the strip is " << at.name().toStdString()
                                        << ", the card " << card.name().toStdString();
        // Six tiles overflow 1000 points: the thin scroll bar, no arrow buttons.
        QScrollBar* scroll = strip->horizontalScrollBar();
        EXPECT_TRUE(scroll->isVisible());
        EXPECT_LE(scroll->height(), plaza::ui::kScrollBarWidth + 2);
    }

    // The confirmation, answered by Cancel: nothing is shared.
    PlazaDialog* shown = nullptr;
    // Everything is copied out while the dialog is open and compared after Cancel, so no check
    // touches `shown` once it may be gone.
    QStringList cut;
    QString title, message;
    bar->screenButton()->click();
    // Window-modal, without a nested loop: the click returns with the confirmation open.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // No setConfirmation in this test, so the real dialog opens. The test holds no pointer to
        // it and has to look among the application's top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PlazaDialog*>(w); d && d->isVisible()) shown = d;
        return shown != nullptr;
    }, 5000)) << "the confirmation is the design's dialog";
    title = shown->titleLabel()->text();
    message = shown->messageLabel()->text();
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    shown->grab().save(QDir::temp().filePath("huddle-share-confirmation.png"));
    cut = plazaClippedTexts(shown);
    for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel") b->click();
    // Delivers what the click on Cancel queued, so that screenOn() is read after the answer has
    // been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(title, "Share your entire display?");
    EXPECT_EQ(message, bar->shareConfirmationText());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_FALSE(engine.screenOn());
    // The appearance belongs to the whole process and the loop ended in dark.
    PlazaAppearance::apply(PlazaBackground::sky);
    runTask(engine.leave());
}

// The engine's notice beside a narrow page (1000 x 600 beside the full sidebar leaves 780, the
// rail 936): the whole text shows, on as many lines as it needs, in light and dark.
TEST(HuddleOverlay, TheNoticeShowsWholeAtTheSmallestWindow) {
    PlazaTestClient client;
    client.signIn(QStringLiteral("test-cookie"), testSession("u-1"));
    const QJsonObject state{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"}, {"version", 1},
                            {"participants", QJsonArray{overlayParticipant("u-1", "Maren", "c-me", false)}}};
    serveHuddle(client, state);
    NativeHuddle engine(client.api, nullptr, [](QObject* parent) { return new FakeMedia(parent); });
    const QString notice = QStringLiteral("Microphone access is off. You can listen; enable it in system settings to speak.");
    // Each width gets a new window and bar, while the engine and its call carry on across both
    // passes.
    for (int width : {780, 936}) {
        QWidget window;
        window.resize(width, 600);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Takes the spare height above the bar, so the bar gets the height it asks for; without it
        // a bar that asks for too little could be stretched and hide a cut notice.
        layout->addStretch(1);
        auto* bar = new NativeHuddleBar(engine, [] { return QStringLiteral("u-1"); }, &window);
        layout->addWidget(bar);
        window.show();
        // Joins on the first pass only. On the second the engine is still in r-1, so that bar is
        // built for a call already running.
        if (!engine.roomID()) runTask(engine.join(QStringLiteral("r-1"), {}));
        engine.setNotice(notice);
        for (const bool dark : {false, true}) {
            PlazaAppearance::apply(dark ? PlazaBackground::night : PlazaBackground::sky);
            QTest::qWait(20);
            PlazaLabel* shown = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                // Matches the full text and visibility, so other labels in the bar are not
                // measured by mistake.
                for (PlazaLabel* l : bar->findChildren<PlazaLabel*>())
                    if (l->isVisible() && l->text() == notice) shown = l;
                return shown != nullptr;
            }, 2000));
            QApplication::processEvents();
            // The height the wrapped text needs at the width it was really given. If it wraps to
            // two lines in a label one line high, this exceeds height() and the check fails.
            const int needs = shown->heightForWidth(shown->width());
            EXPECT_LE(needs, shown->height()) << width << (dark ? " dark" : " light") << ": the notice is cut";
            EXPECT_LE(shown->geometry().right(), bar->width()) << width;
            // Width and colour are in the name, as in huddle-bar-notice-780-light.png, so the four
            // pictures do not overwrite each other.
            bar->grab().save(QDir::temp().filePath(QStringLiteral("huddle-bar-notice-%1-%2.png").arg(width).arg(dark ? "dark" : "light")));
        }
        // Cleared so that the next pass has to show the notice anew in its own bar.
        engine.setNotice(QString());
    }
    PlazaAppearance::apply(PlazaBackground::automatic);
}
