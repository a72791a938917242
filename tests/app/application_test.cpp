// The client as main.cpp assembles it: PlazaApplication against the loopback service, driven
// through its menu bar, shortcuts and widgets.
#include "shipped_client.h"

#include "app/plaza_application.h"

#include "api/session_store.h"
#include "app/record_sheet.h"
#include "app/root_view.h"
#include "chat/chat_parts.h"
#include "chat/chat_model.h"
#include "chat/chat_view.h"
#include "design/buttons.h"
#include "design/components.h"
#include "huddle/fake_media.h"
#include "huddle/huddle_overlay.h"
#include "huddle/native_huddle.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A feature screen used only here: two buttons that open customer records, as a CRM board
// does. Registering it is the one line a screen library adds to the composition root.
struct TestBoard {
    // Static, so the count outlives one client and is shared by the tests of this process.
    // AppClient sets it back to 0 before it starts, otherwise a build from an earlier test would
    // break the checks for 1 and 0.
    static inline int builds = 0;
    static void registerScreen(PlazaScreenRegistry& registry) {
        registry.add({QStringLiteral("crmBoards"), QStringLiteral("CRM"), QStringLiteral("CRM"),
                      QStringLiteral("Lead Generation"), PlazaScreenView::crmBoards, &TestBoard::build});
    }
    // Gives back a page without a parent, holding one button for each name in the loop. The
    // buttons carry the object names "openAlder" and "openBirch", by which the record test finds
    // them.
    static QWidget* build(const PlazaScreenRequest& request) {
        ++builds;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("testBoard"));
        auto* col = new QVBoxLayout(page);
        // The pointer is used on a click, long after build has returned, so the actions object has
        // to outlive the page.
        const PlazaRouterActions* actions = &request.actions;
        for (const char* name : {"Alder", "Birch"}) {
            auto* open = new QPushButton(QString::fromLatin1(name), page);
            open->setObjectName(QStringLiteral("open") + QString::fromLatin1(name));
            // The page is the connection's context, so the connection ends with it. The captured
            // name points at a string literal and stays valid. For "Alder" the click opens the
            // record with id "c-alder" and title "Alder"; only the id is lowercased.
            QObject::connect(open, &QPushButton::clicked, page, [actions, name] {
                actions->openRecord(QStringLiteral("c-") + QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
            });
            col->addWidget(open);
        }
        return page;
    }
};

// A client whose account is given by the areas it may open. The test board is registered for each
// such client, so whether it gets built depends on the areas and on what the test opens.
struct AppClient : PlazaShippedClient {
    static inline int registrations = 0;
    explicit AppClient(QJsonArray areas) {
        // The session is served and both counters are zeroed before start(), so that what the
        // client asks for or registers while starting meets the right answers and is counted from
        // 0.
        serveSession(std::move(areas));
        TestBoard::builds = 0;
        registrations = 0;
        PlazaApplication::Options options;
        // Runs when the client asks for its screens, not here. It counts the call, registers the
        // shipped screens and then adds the test board, so one run of the hook is one
        // registration.
        options.registerScreens = [](PlazaScreenRegistry& registry) {
            ++registrations;
            plazaRegisterScreens(registry);
            TestBoard::registerScreen(registry);
        };
        start(std::move(options));
    }
};

}  // namespace

TEST(Application, ViewMenuCommandsAndTheirShortcutsActOnce) {
    AppClient c(QJsonArray{"Home", "CRM"});
    ASSERT_TRUE(c.signedIn());
    PlazaNavigation& nav = c.app->navigation();
    ASSERT_TRUE(AppClient::waitFor([&] { return c.action("View", "Toggle Sidebar") != nullptr; }));

    // Menu items: each choice flips its flag exactly once.
    const bool collapsed = nav.sidebarCollapsed();
    // The flag is compared with the value read just before, so the check holds whether the sidebar
    // started open or collapsed. A choice that acted twice would bring the flag back and fail.
    c.action("View", "Toggle Sidebar")->trigger();
    EXPECT_EQ(nav.sidebarCollapsed(), !collapsed);
    const bool quill = nav.quillPanelOpen();
    c.action("View", "Talk to Quill")->trigger();
    EXPECT_EQ(nav.quillPanelOpen(), !quill);

    // Shortcuts on the window: Ctrl+Alt+S and Ctrl+J.
    c.window()->activateWindow();
    // Window shortcuts need the active window; without this wait the keys below could be sent
    // before the window can act on them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    // The menu left the flag at !collapsed, so a single toggle returns it to its first value. A
    // shortcut that did nothing, or acted twice, would leave it at !collapsed. Ctrl+J is checked
    // the same way.
    QTest::keyClick(c.window(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(nav.sidebarCollapsed(), collapsed);
    QTest::keyClick(c.window(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(nav.quillPanelOpen(), quill);

    // A Plaza menu choice is one open.
    QAction* sales = c.action("Plaza", "CRM");
    ASSERT_NE(sales, nullptr);
    // Read right before the choice, because the client may have opened pages while starting. What
    // counts is the difference: one choice adds exactly 1, even if the menu and the router both
    // react to it.
    const qint64 opens = nav.openCount();
    sales->trigger();
    EXPECT_EQ(nav.openCount(), opens + 1);
    EXPECT_EQ(nav.destination().screen, PlazaScreen::sales);
}

TEST(Application, AScreenRegisteredInOneLineIsBuiltAndOpeningAnotherRecordReplacesTheSheet) {
    AppClient c(QJsonArray{"Home", "CRM"});
    // The screens register when the workspace first needs them, not while the window opens.
    EXPECT_EQ(AppClient::registrations, 0);
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(AppClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    QPushButton* alder = nullptr;
    // The board is built some time after the menu choice, so the button is looked up again on each
    // round, and the pointer is kept from the round that finds it.
    ASSERT_TRUE(AppClient::waitFor([&] { return (alder = c.window()->findChild<QPushButton*>("openAlder")) != nullptr; }));
    EXPECT_EQ(TestBoard::builds, 1);
    EXPECT_EQ(AppClient::registrations, 1);
    QTest::mouseClick(alder, Qt::LeftButton);
    ASSERT_TRUE(AppClient::waitFor([&] { return c.openSheets().size() == 1; }));
    EXPECT_EQ(c.openSheets().first()->model().record().id, "c-alder");

    // Another record while the sheet shows: its sheet takes the place of the first.
    c.window()->findChild<QPushButton*>("openBirch")->click();
    // The size alone would already be 1 while the first sheet still shows, so the wait also asks
    // for the new record's id. It ends when "c-birch" is the one sheet left.
    ASSERT_TRUE(AppClient::waitFor([&] {
        const auto sheets = c.openSheets();
        return sheets.size() == 1 && sheets.first()->model().record().id == "c-birch";
    }));
    // Leaves time for late work of the first sheet's closing. If that cleared the open record or
    // brought a second sheet, the checks below would see it.
    QTest::qWait(50);
    ASSERT_TRUE(c.app->navigation().openRecord());
    EXPECT_EQ(c.app->navigation().openRecord()->id, "c-birch");
    EXPECT_EQ(c.openSheets().size(), 1);
    EXPECT_EQ(AppClient::registrations, 1) << "record sheets read the registered pages without registering again";

    // Escape closes it and the open record with it.
    QTest::keyClick(c.openSheets().first(), Qt::Key_Escape);
    ASSERT_TRUE(AppClient::waitFor([&] { return c.openSheets().isEmpty(); }));
    EXPECT_FALSE(c.app->navigation().openRecord());
}

TEST(Application, TheRouterBuildsNoScreenTheAccountMayNotOpen) {
    // The account has Home but not CRM, so the sales destination opened below is one it may not
    // see.
    AppClient c(QJsonArray{"Home"});
    ASSERT_TRUE(c.signedIn());
    c.app->navigation().open(PlazaDestination(PlazaScreen::sales));
    // That something does not happen cannot be waited for with a condition, so the event loop runs
    // for a fixed time before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(TestBoard::builds, 0) << "a refused destination loads nothing";
    EXPECT_TRUE(AppClient::waitFor([&] {
        for (auto* e : c.window()->findChildren<PlazaEmptyState*>())
            for (auto* label : e->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == QStringLiteral("No access to CRM")) return true;
        return false;
    })) << "the workspace's no-access page shows instead";
}

TEST(Application, ARingingHuddleInvitesJoiningShowsTheBarOnTheChatAndLeavingRemovesIt) {
    AppClient c(QJsonArray{"Home"});
    // The room's huddle as the service reports it before the join: another person is in it and it
    // rings. The joined state below is a copy with two flags changed, so id, room and participants
    // stay the same across the join.
    const QJsonObject ringing{{"active", true}, {"id", "h-1"}, {"room_id", "r-1"}, {"room_name", "Launch"}, {"version", 1},
                              {"ringing", true},
                              {"participants", QJsonArray{QJsonObject{{"user_id", "u-2"}, {"name", "Tobias"}, {"conn", "c2"},
                                                                      {"muted", false}, {"video", false}, {"screen", false}}}}};
    QJsonObject joined = ringing;
    joined.insert("joined", true);
    joined.insert("ringing", false);
    bool inCall = false;
    int leaves = 0;
    // The answer follows inCall: the ringing state before the join, the joined one during the call
    // and the ringing one again after the leave. The handlers hold these locals by reference, so a
    // change in one route shows in the next.
    c.server.route("GET", "/api/huddles", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"huddles", QJsonArray{inCall ? joined : ringing}}});
    });
    c.server.route("POST", "/api/rooms/:room/huddle/join", [&](const PlazaHttpRequest&) {
        inCall = true;
        return PlazaHttpResponse::json(QJsonObject{{"sid", "s-1"}, {"conn", "c-me"}, {"state", joined}, {"ice_servers", QJsonArray()}});
    });
    // The handler never calls its reply, so the poll brings no news and the call's state comes
    // from the join answer and the huddle list.
    c.server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [](const PlazaHttpRequest&, PlazaHttpServer::Reply) {});
    c.server.route("POST", "/api/rooms/:room/huddle/leave", [&](const PlazaHttpRequest&) {
        ++leaves;
        inCall = false;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    ASSERT_TRUE(c.signedIn());
    c.app->navigation().open(PlazaDestination(PlazaScreen::overview));
    c.app->root().huddle().refreshVisible();

    // The invitation names the ringing room; no bar while no huddle is joined.
    NativeHuddleInvitation* invitation = nullptr;
    // The invitation appears once the refresh is answered. It is asked to be visible too, since a
    // widget can exist while still hidden.
    ASSERT_TRUE(AppClient::waitFor([&] {
        invitation = c.window()->findChild<NativeHuddleInvitation*>();
        return invitation && invitation->isVisible();
    }));
    // The bar must not exist at all here, not merely be hidden; the leave check at the end uses
    // the same measure.
    EXPECT_EQ(c.window()->findChild<NativeHuddleBar*>(), nullptr);

    // Join joins the room's huddle and opens the chat on that room; the bar shows the call.
    invitation->joinButton()->click();
    NativeHuddleBar* bar = nullptr;
    ASSERT_TRUE(AppClient::waitFor([&] {
        bar = c.window()->findChild<NativeHuddleBar*>();
        return bar && bar->isVisible();
    }));
    EXPECT_EQ(c.app->root().huddle().roomID(), QString("r-1"));
    EXPECT_EQ(c.app->navigation().destination().screen, PlazaScreen::chat);
    EXPECT_EQ(QSettings().value("plaza.lastRoom.u-1").toString(), "r-1");
    EXPECT_FALSE(invitation->isVisible()) << "the joined room does not ring";

    // Leave ends the call on the service and removes the bar.
    bar->leaveButton()->click();
    // From here on the old pointer must not be used, as the bar it named is gone.
    ASSERT_TRUE(AppClient::waitFor([&] { return c.window()->findChild<NativeHuddleBar*>() == nullptr; }));
    EXPECT_FALSE(c.app->root().huddle().roomID());
    // The bar can go before the service has handled the request, so the count gets its own wait.
    // It also has to be exactly 1, which a leave sent twice would miss if both came in before it
    // was read.
    EXPECT_TRUE(AppClient::waitFor([&] { return leaves == 1; })) << "the service hears of it";
}

TEST(Application, AStartWithoutASessionHasTheKeyboardOnSignInAndReturnOpensTheBrowser) {
    PlazaShippedClient c;
    c.serveSession({});
    (void)c.keyring.remove(QString::fromLatin1(NativeSessionStore::service), QString::fromLatin1(NativeSessionStore::account));
    // Started only after the stored session has been removed from the keyring, so that the client
    // finds none and shows the sign-in card.
    c.start();
    PlazaSignInCard* card = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (card = c.shown<PlazaSignInCard>()) != nullptr; }));
    c.window()->activateWindow();
    // Focus arrives through the event loop after the window is activated, hence a wait and not a
    // direct check. On failure the message names the widget that has the keyboard.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::focusWidget() == card->signInButton(); }))
        << "the keyboard is on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->accessibleName()) : "nothing");
    // The key goes to whatever has the focus, as a real key press would, not to the button by
    // name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !c.urls.opened.isEmpty(); }));
    EXPECT_EQ(c.urls.opened.constFirst().path(), QStringLiteral("/api/mobile/start"));
    EXPECT_EQ(card->signInButton()->text(), QStringLiteral("Signing in…"));
}

// Leave from the huddle bar by keyboard: the keyboard goes back to the room the chat shows (its
// message field), not on to the window's next control ("New conversation").
TEST(Application, LeavingAHuddleFromTheBarGivesTheKeyboardBackToTheRoom) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    c.app->navigation().open(PlazaDestination(PlazaScreen::chat));
    NativeChatView* chat = nullptr;
    // The selected room is read through an optional right after this, so the wait has to see it
    // set; the composer must be visible as it is where the focus should return.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        chat = c.shown<NativeChatView>();
        return chat && chat->model().selectedRoom() && chat->composer()->isVisible();
    }));
    const QString room = *chat->model().selectedRoom();
    // Guarded pointer: it turns null if the engine is destroyed, while the lambda below still
    // reads through it.
    QPointer<PlazaHuddleEngine> engine(&c.app->root().huddle());
    auto joining = engine->join(room, {});
    NativeHuddleBar* bar = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        bar = c.window()->findChild<NativeHuddleBar*>();
        return bar && bar->isVisible();
    }));
    // The button has the focus when it is pressed and then disappears with its bar, so Qt has to
    // place the keyboard somewhere else. A mouse click would not set up the same case.
    bar->leaveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->leaveButton(), Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !engine->roomID() && !c.window()->findChild<NativeHuddleBar*>(); }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // Passes for the composer and for whatever lies inside it, such as its message field, so the
    // check does not depend on which part takes the focus.
    EXPECT_TRUE(chat->composer()->isAncestorOf(focused))
        << "the keyboard is on " << focused->accessibleName().toStdString();
}
