// The sign-in gate and the background loop against a real local HTTPS service.
#include "app/root_view.h"

#include "app/main_window.h"
#include "design/settings_window.h"
#include "design/widgets.h"
#include "screenkit/navigation.h"
#include "app_test_print.h"
#include "loop_fakes.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QApplication>
#include <QJsonArray>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Face = PlazaSignInGate::Face;

QJsonObject sessionJson(QJsonArray apps) {
    return QJsonObject{{"id", "u-1"}, {"name", "Ada Quill"}, {"email", "ada@halvorn.example"},
                       {"csrf", "csrf-1"}, {"apps", apps}};
}

// Sales stays at 1 unread, so the badge total is the argument plus one: 2 gives "3" and 4 gives
// "5".
QJsonArray roomList(qint64 general) {
    return QJsonArray{QJsonObject{{"id", "r1"}, {"name", "General"}, {"kind", "channel"}, {"unread", general}},
                      QJsonObject{{"id", "r2"}, {"name", "Sales"}, {"kind", "channel"}, {"unread", 1}}};
}

// A complete shell root talking to the test client's server. The route handlers read apps, general
// and roomsSignedOut at each request, so a test changes the service's behaviour by assigning them.
// The root is declared after the client, notifier and navigation it uses and is therefore
// destroyed before them.
struct Service {
    PlazaTestClient client;
    QJsonArray apps{"Home", "CRM"};
    qint64 general = 2;
    bool roomsSignedOut = false;
    FakeNotifier notifier;
    PlazaNavigation navigation;
    // Becomes a child of the root in the constructor and is deleted with it. The loop waits on it
    // between rounds, so a new round starts when a test fires it.
    ManualDelay* delay = new ManualDelay;
    std::unique_ptr<PlazaShellRoot> root;
    int settingsClosed = 0;

    explicit Service(std::optional<PlazaAlertPermission> alerts = std::nullopt) {
        client.server.route("GET", "/api/session", [this](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(sessionJson(apps));
        });
        client.server.route("GET", "/api/rooms", [this](const PlazaHttpRequest&) {
            if (roomsSignedOut) return PlazaHttpResponse::error(401, "Sign in.");
            return PlazaHttpResponse::json(roomList(general));
        });
        client.server.route("POST", "/api/logout", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        });
        client.server.route("POST", "/api/appearance", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"background", "auto"}, {"accent", "blue"}});
        });
        PlazaShellRoot::Hooks hooks;
        hooks.closeSettings = [this] { ++settingsClosed; };
        // Set only when a test supplies one; otherwise the hooks keep their default.
        if (alerts) hooks.alerts = *alerts;
        // Plays the browser's part by saving a cookie before it returns the name, so the session
        // read that follows can use it. The value differs from the stored one, which lets tests
        // tell a browser sign-in from a restore.
        hooks.browserSignIn = [this]() -> QCoro::Task<QString> {
            co_await client.store.save(QStringLiteral("fresh-cookie"));
            co_return QStringLiteral("Ada Quill");
        };
        root = std::make_unique<PlazaShellRoot>(client.api, navigation, notifier, std::move(hooks), delay);
        delay->setParent(root.get());
    }
    // Runs the event loop while it polls, which the local server and client need to make progress.
    // It gives up after 10 seconds and returns false.
    bool waitFor(std::function<bool()> f) { return QTest::qWaitFor(f, 10000); }
    int count(const QByteArray& method, const QByteArray& path) const {
        int n = 0;
        for (const auto& r : client.server.requests()) n += r.method == method && r.path == path;
        return n;
    }
};

}  // namespace

TEST(RootLoopback, RestoreOpensTheWorkspaceOnTheStartPageAndTheLoopRuns) {
    Service s;
    s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
    // Left over on purpose: opening the workspace has to clear it, as checked below.
    s.navigation.setOpenRecord(PlazaOpenRecord{"x", "X", {}});
    s.root->start();
    // Waits for any face but the opening one, so a wrong outcome fails on the next check at once
    // and not after a full timeout.
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
    EXPECT_EQ(s.root->gate().face(), Face::workspace);
    EXPECT_EQ(s.navigation.destination(), PlazaDestination(PlazaScreen::agent)) << "the start page of the Home area";
    EXPECT_FALSE(s.navigation.openRecord().has_value());
    EXPECT_EQ(s.root->workspaceSession()->id, "u-1");
    const auto first = s.client.server.requests().first();
    EXPECT_EQ(first.path, "/api/session");
    EXPECT_TRUE(first.header("cookie").contains("stored-cookie"));

    ASSERT_TRUE(s.waitFor([&] { return s.client.badge.label() == "3"; }));
    // The rooms that were already unread in the first round reach the badge but raise no
    // notification.
    EXPECT_TRUE(s.notifier.notes.isEmpty());
    s.general = 4;
    // The delay must be armed before it is fired, as firing does nothing otherwise. The badge can
    // change before the round has ended, so it is no substitute for this wait.
    ASSERT_TRUE(s.waitFor([&] { return s.delay->isActive(); })) << "the loop waits for its next round";
    s.delay->fire();
    ASSERT_TRUE(s.waitFor([&] { return s.client.badge.label() == "5"; }));
}

TEST(RootLoopback, RestoreFailures) {
    {
        Service s;  // nothing stored
        s.root->start();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
        EXPECT_EQ(s.root->gate().face(), Face::signIn);
        EXPECT_EQ(s.root->gate().error(), "");
        // Without a cookie the gate decides by itself and sends no request.
        EXPECT_EQ(s.client.server.requestCount(), 0);
    }
    {
        Service s;
        s.apps = QJsonArray{"CRM"};
        s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
        s.root->start();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
        EXPECT_EQ(s.root->gate().error(), "This account cannot open Plaza Home.");
        EXPECT_EQ(s.root->workspaceSession(), std::nullopt) << "menus and commands see no workspace";
    }
    {
        Service s;
        s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
        // A pushed fault answers the next request in place of its route, here the session read.
        s.client.server.pushFault(PlazaHttpResponse::error(401, "Signed out."));
        s.root->start();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
        EXPECT_EQ(s.root->gate().error(), "Sign in to continue.");
        // The rejected cookie is removed from the store, so a later start will not try it again.
        EXPECT_EQ(s.client.store.token(), std::nullopt);
    }
    {
        Service s;
        s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
        // A failure that says nothing about the cookie. It must be kept, because the retry below
        // reaches the workspace without a browser sign-in.
        s.client.server.pushFault(PlazaHttpResponse::raw(502, "text/html", "<html>"));
        s.root->start();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
        EXPECT_EQ(s.root->gate().error(), "Plaza is unreachable. Check your connection and retry.");
        // Retry repeats the check and opens the workspace once the service answers.
        s.root->gate().startRestore();
        // Read before the event loop runs again, so the face must change within startRestore()
        // itself.
        EXPECT_EQ(s.root->gate().face(), Face::opening);
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
    }
}

// A keyring locked when the client started and unlocked later: the user's sign-in or retry
// reads it again and restores the stored session (no browser when one is stored).
TEST(RootLoopback, AKeyringUnlockedAfterTheStartIsReadAgain) {
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retry" : "sign in");
        Service s;
        // Written straight to the keyring and not through the store, so the client can learn of it
        // only by reading the keyring.
        s.client.keyring.setItem(NativeSessionStore::service, NativeSessionStore::account, "stored-cookie");
        s.client.keyring.failReads = true;  // locked
        s.root->start();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
        EXPECT_EQ(s.root->gate().face(), Face::signIn);
        EXPECT_EQ(s.client.server.requestCount(), 0);
        s.client.keyring.failReads = false;  // the user unlocked it
        if (retry)
            s.root->gate().startRestore();
        else
            s.root->gate().startSignIn();
        ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
        ASSERT_GE(s.count("GET", "/api/session"), 1);
        // Nothing was sent while the keyring was locked, so the first request is the one made
        // after unlocking, and it must carry the stored cookie.
        EXPECT_EQ(s.client.server.requests().first().header("cookie"), "plaza_session=stored-cookie");
        EXPECT_EQ(s.client.store.token(), "stored-cookie") << "no browser sign-in replaced it";
    }
    // A stored cookie the service no longer knows: the sign-in goes on in the browser.
    Service s;
    s.client.keyring.setItem(NativeSessionStore::service, NativeSessionStore::account, "old-cookie");
    s.client.keyring.failReads = true;
    s.root->start();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() != Face::opening; }));
    s.client.keyring.failReads = false;
    // Rejects the session read made with "old-cookie". The routes answer normally again
    // afterwards, so the read with the browser's cookie succeeds.
    s.client.server.pushFault(PlazaHttpResponse::error(401, "Signed out."));
    s.root->gate().startSignIn();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
    EXPECT_EQ(s.client.store.token(), "fresh-cookie");
}

TEST(RootLoopback, LostSessionMidWorkspaceReturnsToTheCard) {
    Service s;
    s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
    s.root->start();
    // The badge shows that the first round has read the rooms, so the 401 set below meets a
    // workspace that is already running.
    ASSERT_TRUE(s.waitFor([&] { return s.client.badge.label() == "3"; }));
    s.navigation.setSearchOpen(true);
    s.roomsSignedOut = true;
    ASSERT_TRUE(s.waitFor([&] { return s.delay->isActive(); })) << "the loop waits for its next round";
    s.delay->fire();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::signIn; }));
    EXPECT_EQ(s.root->gate().error(), "") << "the card's message stays as it was";
    EXPECT_EQ(s.settingsClosed, 1);
    EXPECT_FALSE(s.navigation.searchOpen()) << "navigation reset";
    // Unread counts belong to the session, so the badge and the loop's own record must both be
    // empty once it has ended.
    EXPECT_EQ(s.client.badge.label(), "");
    EXPECT_EQ(s.client.store.token(), std::nullopt);
    EXPECT_TRUE(s.root->loop().observedUnread().isEmpty());
}

TEST(RootLoopback, WithdrawnHomeEndsTheWorkspaceAndTellsTheService) {
    Service s;
    s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
    s.root->start();
    ASSERT_TRUE(s.waitFor([&] { return s.root->loop().rounds() == 1; }));
    s.apps = QJsonArray{"CRM"};
    // Round 1 has been counted already, so this fires seven more. The loop has to keep going
    // through round 7 although Home is gone from the session; the end of round 8 is awaited
    // through the face below, since the workspace closes there.
    for (int round = 2; round <= 8; ++round) {
        ASSERT_TRUE(s.waitFor([&] { return s.delay->isActive(); }));
    s.delay->fire();
        if (round < 8) {
            ASSERT_TRUE(s.waitFor([&] { return s.root->loop().rounds() == round; }));
        }
    }
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::signIn; }));
    EXPECT_EQ(s.root->gate().error(), "Your Plaza access changed. Sign in again if you need this workspace.");
    EXPECT_EQ(s.count("POST", "/api/logout"), 1);
    EXPECT_EQ(s.client.store.token(), std::nullopt);
    EXPECT_EQ(s.client.api.session(), std::nullopt);
    EXPECT_EQ(s.client.badge.label(), "");
    EXPECT_EQ(s.settingsClosed, 1);

    // Signing in again with the Home area back opens the workspace.
    s.apps = QJsonArray{"Home"};
    // The store is empty by now, so this goes through the browser hook, which is why the token is
    // "fresh-cookie" afterwards.
    s.root->gate().startSignIn();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
    EXPECT_EQ(s.client.store.token(), QString("fresh-cookie"));
}

// The account menu and Settings › Quill tell the same alert status: the one the shell root
// holds (a desktop without a notification service is "blocked" in both).
TEST(RootLoopback, AccountMenuAndSettingsReadOneAlertStatus) {
    PlazaAlertPermission blocked;
    // Reports a fixed answer, so both places can show "blocked" only if they ask this object.
    blocked.status = [] { return PlazaAlertStatus::denied; };
    Service s(blocked);
    s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
    // Declared after the service, so the view is destroyed before the root that created it.
    std::unique_ptr<PlazaRootView> view(s.root->createView());
    view->resize(1280, 820);
    view->show();
    s.root->start();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
    auto* button = view->findChild<PlazaAccountMenuButton*>();
    ASSERT_NE(button, nullptr);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    // The popup may not exist until the key press has been handled, hence the null check before
    // asking whether it is visible.
    ASSERT_TRUE(s.waitFor([&] { return button->popup() && button->popup()->isVisible(); }));
    auto* alerts = button->popup()->findChild<PlazaLabel*>("alertsText");
    ASSERT_NE(alerts, nullptr);
    // The text may be filled in after the popup appears, so it is polled. Looking the label up
    // again each time avoids relying on the earlier pointer should the content be rebuilt.
    ASSERT_TRUE(s.waitFor([&] { return button->popup()->findChild<PlazaLabel*>("alertsText")->text().startsWith("Alerts are blocked"); }));
    EXPECT_EQ(s.root->alertPermission().status(), PlazaAlertStatus::denied);

    PlazaSettingsNavigationFor<PlazaNavigation> settingsNavigation(s.navigation, {});
    // Gets the permission from the root and not the local variable, so the pane reads the same
    // source as the account menu.
    PlazaQuillPane pane(settingsNavigation, s.root->alertPermission());
    pane.load();
    EXPECT_EQ(pane.alerts(), PlazaAlertStatus::denied);
    EXPECT_EQ(pane.alertsRow()->title(), "Alerts are off");
}

// At the window's minimum size, with its menu bar, the whole workspace is on screen: the
// account button at the foot of the sidebar is not cut off.
TEST(RootLoopback, WorkspaceFitsTheMinimumWindow) {
    Service s;
    s.client.signIn(QStringLiteral("stored-cookie"), std::nullopt);
    PlazaMainWindow window;
    // Gives the menu bar an entry so that it takes up height, which leaves less room for the
    // workspace and makes the fit harder.
    window.menuBar()->addMenu(QStringLiteral("Plaza"));
    window.setRootView(s.root->createView());
    // Lets the window be laid out and count as visible without appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    window.resize(window.minimumSize());
    s.root->start();
    ASSERT_TRUE(s.waitFor([&] { return s.root->gate().face() == Face::workspace; }));
    // The workspace has just replaced the opening screen, so pending layout work has to finish
    // before positions are measured.
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1000, 600));
    auto* button = window.findChild<PlazaAccountMenuButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // Maps the button into window coordinates, because its own geometry is relative to its parent
    // and would not reveal that it lies below the window's edge.
    const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
    EXPECT_TRUE(window.rect().contains(inWindow)) << "account button at y " << inWindow.y() << ".." << inWindow.bottom();
    // Being inside the window is not enough: a layout short of space could also squeeze the
    // button, so its height is checked as well.
    EXPECT_GE(button->height(), 48);
}
