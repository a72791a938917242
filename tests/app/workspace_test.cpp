/*
 * Exercises the workspace at three depths: the model alone with its services supplied as lambdas,
 * the PlazaWorkspace widget built on that model with parts made by the test, and the whole
 * PlazaShellRoot talking to a scripted HTTP server. PlazaNavigation is the state they share: a
 * call on the model, a click or the test itself changes it, and the checks read it back or look at
 * the widgets that follow it. In the widget tests the view is built once and then has to follow
 * each navigation change. The shell tests must register their routes and sign in before start(),
 * then wait for the replies, since loading is asynchronous.
 */
#include "app/workspace.h"

#include "app/app_delegate.h"
#include "app/root_view.h"
#include "app/section_column.h"
#include "app_test_print.h"
#include "design/components.h"
#include "loop_fakes.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PlazaSession workspaceSession(QList<QString> apps, QString id = "u-1") {
    PlazaSession s;
    s.id = id;
    s.name = "Ada Quill";
    s.email = "ada@halvorn.example";
    s.csrf = "c";
    s.apps = std::move(apps);
    return s;
}

// The services read these fields when they are called, so a test can change session or lastRoom
// after construction and the next call sees the new value. They capture this, so the fixture has
// to stay where it was built. The model is declared after navigation, which it is given, and is
// therefore destroyed before it.
struct ModelFixture {
    std::optional<PlazaSession> session = workspaceSession({"Home", "CRM", "Clients"});
    QString lastRoom;
    QStringList joined;
    PlazaNavigation navigation;
    std::unique_ptr<PlazaWorkspaceModel> model;
    ModelFixture() {
        PlazaWorkspaceModel::Services s;
        s.session = [this] { return session; };
        // Only the id "u-1", the default of workspaceSession, has a last room. A session with
        // another id would always get an empty one.
        s.lastRoom = [this](const QString& id) { return id == "u-1" ? lastRoom : QString(); };
        s.joinHuddle = [this](const QString& room) { joined.append(room); };
        model = std::make_unique<PlazaWorkspaceModel>(navigation, std::move(s));
    }
};

}  // namespace

TEST(Workspace, CreateKindsAndTheChatCreateRequest) {
    ModelFixture f;
    f.model->create("dm");
    EXPECT_EQ(f.model->newConversation(), PlazaWorkspaceModel::NewConversation::dm);
    ASSERT_TRUE(f.navigation.chatCreate());
    // Copied, not referenced, because each later create() replaces the request and the ids are
    // compared at the end.
    const auto first = *f.navigation.chatCreate();
    EXPECT_EQ(first.mode, "dm");
    f.model->create("channel");
    EXPECT_EQ(f.model->newConversation(), PlazaWorkspaceModel::NewConversation::channel);

    // "team" does two things: it opens the company screen at its "Team & access" section and still
    // leaves a create request with that mode.
    f.model->create("team");
    EXPECT_EQ(f.navigation.destination(), PlazaDestination(PlazaScreen::company, QString("Team & access")));
    EXPECT_EQ(f.navigation.chatCreate()->mode, "team");

    // lastRoom is still empty, so this press joins nothing and leaves a notice. Once a room is
    // known, the same press joins it and also clears the notice.
    f.model->create("huddle");
    EXPECT_EQ(f.model->shellNotice(), "Open a conversation first, then start a Zerizi Dezu in it.");
    EXPECT_TRUE(f.joined.isEmpty());
    f.lastRoom = "r-7";
    f.model->create("huddle");
    EXPECT_EQ(f.model->shellNotice(), "");
    EXPECT_EQ(f.joined, QStringList{"r-7"});

    // A kind without a case of its own above is passed on as the mode unchanged. The later request
    // carries a different id from the first, so a new press can be told from one already handled.
    f.model->create("other");
    EXPECT_EQ(f.navigation.chatCreate()->mode, "other");
    f.model->create("other");
    EXPECT_NE(first.id, f.navigation.chatCreate()->id);
}

TEST(Workspace, OpenPersonByItemAndByArea) {
    ModelFixture f;
    // The last field is the record's item id. With one, the match opens as a record, taking its
    // title from the first field; without one, the portals screen opens instead.
    f.model->openPerson(PlazaPaletteMatch{"Acme", "", "", QString("item-1")});
    ASSERT_TRUE(f.navigation.openRecord());
    EXPECT_EQ(*f.navigation.openRecord(), (PlazaOpenRecord{"item-1", "Acme", {}}));

    f.model->openPerson(PlazaPaletteMatch{"Prospect", "", "", std::nullopt});
    EXPECT_EQ(f.navigation.destination(), PlazaDestination(PlazaScreen::portals));

    // A second fixture, so that the destination is the starting one and openCount() is still zero.
    // The count also rules out an open() that lands on the same destination, which comparing
    // destinations alone would not notice.
    ModelFixture g;
    g.session = workspaceSession({"Home", "CRM"});
    const PlazaDestination before = g.navigation.destination();
    g.model->openPerson(PlazaPaletteMatch{"Prospect", "", "", std::nullopt});
    EXPECT_EQ(g.navigation.destination(), before) << "without the Clients area nothing happens";
    EXPECT_EQ(g.navigation.openCount(), 0);
}

TEST(Workspace, SectionColumnAndNoAccessPage) {
    ModelFixture f;
    for (PlazaScreen screen : {PlazaScreen::chat, PlazaScreen::calls, PlazaScreen::schedule, PlazaScreen::mail}) {
        f.navigation.open(PlazaDestination(screen));
        EXPECT_FALSE(f.model->sectionColumnItem()) << PlazaScreens::rawValue(screen).toStdString();
    }
    // Replaces the session under an existing model: with Home alone the owner screen is closed to
    // the user, while chat, opened further down, is not.
    f.session = workspaceSession({"Home"});
    f.navigation.open(PlazaDestination(PlazaScreen::owner));
    EXPECT_FALSE(f.model->canOpenDestination());
    EXPECT_EQ(f.model->noAccessTitle(), "No access to " + PlazaShell::fallbackTitle(PlazaDestination(PlazaScreen::owner)));

    PlazaWorkspaceParts parts;
    int screens = 0;
    parts.screen = [&](const PlazaDestination&, QWidget* parent) {
        ++screens;
        return new QWidget(parent);
    };
    PlazaWorkspace view(f.model.get(), parts);
    EXPECT_EQ(screens, 0) << "a destination the user may not open shows the empty state";
    EXPECT_FALSE(view.page()->findChildren<PlazaEmptyState*>().isEmpty());
    // The same view moves from the empty state to a real screen on a navigation change, so the
    // factory runs for the first time here.
    f.navigation.open(PlazaDestination(PlazaScreen::chat));
    EXPECT_EQ(screens, 1);
}

TEST(Workspace, SectionColumnKeepsItsSearchWhileItStaysOnScreen) {
    ModelFixture f;
    // Declared before the view, so it is destroyed after the view and the column, which was handed
    // client.api.
    PlazaTestClient client;
    client.signIn(QStringLiteral("test-cookie"), f.session);
    PlazaWorkspaceParts parts;
    int built = 0;
    parts.sectionColumn = [&](const PlazaNavItem& item, QWidget* parent) -> QWidget* {
        ++built;
        return new NativeSectionColumn(client.api, item, f.navigation, parent);
    };
    // Opened before the view exists, so the first column is built by the view's constructor and
    // counts as build number one.
    f.navigation.open(PlazaDestination(PlazaScreen::sales));
    PlazaWorkspace view(f.model.get(), parts);
    auto* column = qobject_cast<NativeSectionColumn*>(view.sectionColumn());
    ASSERT_NE(column, nullptr);
    // The typed text is state that lives only in the widget. It would be lost if moving from sales
    // to support built a new column.
    column->searchField()->setText("pipe");
    f.navigation.open(PlazaDestination(PlazaScreen::support));
    EXPECT_EQ(view.sectionColumn(), column) << "another item is shown in the same column";
    EXPECT_EQ(column->searchField()->text(), "pipe");
    EXPECT_EQ(built, 1);
    // Chat has no section column, so the old one goes. The column pointer is not used after this
    // point; only the build count is.
    f.navigation.open(PlazaDestination(PlazaScreen::chat));
    EXPECT_EQ(view.sectionColumn(), nullptr);
    f.navigation.open(PlazaDestination(PlazaScreen::sales));
    EXPECT_EQ(built, 2) << "a column that left the screen starts afresh";
}

TEST(Workspace, NoticeDismissQuillPanelAndPalette) {
    ModelFixture f;
    PlazaWorkspaceParts parts;
    int panels = 0;
    parts.quillPanel = [&](QWidget* parent) {
        ++panels;
        return new QWidget(parent);
    };
    PlazaWorkspace view(f.model.get(), parts);
    view.resize(1200, 800);
    // isVisible() is true only when all ancestors are shown too, so without this the notice could
    // never count as visible.
    view.show();
    EXPECT_FALSE(view.notice()->parentWidget()->isVisible());
    // The fixture has no last room, so this is the short way to raise a shell notice.
    f.model->create("huddle");
    EXPECT_TRUE(view.notice()->parentWidget()->isVisible());
    ASSERT_NE(view.notice()->retryButton(), nullptr);
    // On this notice the retry button serves as dismiss: clicking it empties the model's notice,
    // which in turn hides the notice's container.
    view.notice()->retryButton()->click();
    EXPECT_EQ(f.model->shellNotice(), "");
    EXPECT_FALSE(view.notice()->parentWidget()->isVisible());

    f.navigation.setQuillPanelOpen(true);
    f.navigation.setQuillPanelOpen(false);
    f.navigation.setQuillPanelOpen(true);
    EXPECT_EQ(panels, 2) << "a new panel each time it shows";
    f.navigation.setQuillPanelOpen(false);

    f.navigation.setSearchOpen(true);
    ASSERT_NE(view.palette(), nullptr);
    EXPECT_EQ(view.paletteModel()->prompt(), "Search people, clients and conversations");
    QTest::keyClicks(view.palette()->field(), "Team");
    EXPECT_EQ(view.paletteModel()->query(), "Team");
    QTest::keyClick(view.palette()->field(), Qt::Key_Escape);
    EXPECT_FALSE(f.navigation.searchOpen());
    // Delivers pending deleteLater() calls. No event loop runs between these lines, so a palette
    // closed that way would otherwise still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.palette(), nullptr);
    f.navigation.setSearchOpen(true);
    EXPECT_EQ(view.paletteModel()->query(), "") << "each opening starts empty";
    f.navigation.setQuillPanelOpen(false);
}

TEST(Workspace, ViewAndPlazaMenusOnlyWhileTheWorkspaceIsOpen) {
    PlazaTestClient client;
    QJsonArray apps{"CRM"};
    // apps is captured by reference, so changing the array later changes what the next session
    // request answers.
    client.server.route("GET", "/api/session", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}, {"name", "Ada"}, {"email", "a@h.example"},
                                                   {"csrf", "c"}, {"apps", apps}});
    });
    client.server.route("GET", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray{}); });
    client.server.route("POST", "/api/logout", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    client.server.route("POST", "/api/appearance", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"background", "auto"}, {"accent", "blue"}});
    });
    FakeUrlOpener urls;
    FakeNotifier notifier;
    FakeAutostart autostart;
    FakeSingleInstance instance;
    PlazaAppDelegate delegate{{&client.keyring, &urls, &notifier, &client.badge, &autostart}, &instance};
    delegate.finishLaunching();
    PlazaNavigation navigation;
    auto* delay = new ManualDelay;
    // The delay is needed to construct the root, so it is created without a parent and handed to
    // the root as its QObject child just afterwards.
    PlazaShellRoot root(client.api, navigation, notifier, {}, delay);
    delay->setParent(&root);
    root.attach(delegate);
    auto titles = [&] {
        // Handles pending events first, so that a menu change still in the queue is included in
        // the titles.
        QCoreApplication::processEvents();
        QStringList out;
        for (QAction* a : delegate.window()->menuBar()->actions()) out << a->text();
        return out;
    };
    // Only the cookie is given and no session, so start() has to obtain the session from the
    // server route.
    client.signIn("cookie", std::nullopt);
    root.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.gate().face() != PlazaSignInGate::Face::opening; }, 10000));
    ASSERT_TRUE(client.api.session().has_value()) << "a session exists, but without Home";
    EXPECT_EQ(titles(), (QStringList{"Quill Plaza", "Edit", "Window"}));
    delegate.openSearch();
    EXPECT_FALSE(navigation.searchOpen()) << "no palette without the workspace";

    // The restore asks for the session again. With Home now among the apps the gate reaches the
    // workspace, and the View and Plaza menus appear.
    apps = QJsonArray{"Home"};
    root.gate().startRestore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.gate().face() == PlazaSignInGate::Face::workspace; }, 10000));
    EXPECT_EQ(titles(), (QStringList{"Quill Plaza", "Edit", "View", "Plaza", "Window"}));

    // Ctrl+K from a text field inside the window opens the palette.
    auto* field = new QLineEdit(delegate.window()->rootView());
    field->setText("text");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(navigation.searchOpen());
    EXPECT_EQ(field->text(), "text");
    navigation.setSearchOpen(false);

    // signOutAction() returns a callable; the second pair of parentheses starts the task, and
    // waitFor runs the event loop until it ends.
    EXPECT_EQ(QCoro::waitFor(root.signOutAction()()), std::nullopt);
    EXPECT_EQ(titles(), (QStringList{"Quill Plaza", "Edit", "Window"}));
}

#include "app/header_bar.h"
#include "app/record_sheet.h"
#include "app/sidebar.h"

TEST(Workspace, TheShellsOwnPartsFillTheWorkspace) {
    PlazaTestClient client;
    client.server.route("GET", "/api/session", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}, {"name", "Ada Quill"}, {"email", "a@h.example"},
                                                   {"csrf", "c"}, {"apps", QJsonArray{"Home", "CRM"}}});
    });
    client.server.route("GET", "/api/rooms", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonArray{QJsonObject{{"id", "r1"}, {"name", "General"}, {"kind", "channel"}, {"unread", 4}}});
    });
    FakeNotifier notifier;
    PlazaNavigation navigation;
    auto* delay = new ManualDelay;
    PlazaShellRoot root(client.api, navigation, notifier, {}, delay);
    delay->setParent(&root);
    // Declared after root, so the view is destroyed first.
    std::unique_ptr<PlazaRootView> view(root.createView());
    view->resize(1280, 820);
    view->show();
    client.signIn("cookie", std::nullopt);
    root.start();
    // The total can only become 4 once the rooms reply has been read, so this one wait covers the
    // session and the rooms loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.loop().unreadTotal() == 4; }, 10000));
    ASSERT_NE(view->workspace(), nullptr);
    auto* sidebar = view->workspace()->findChild<NativePlazaSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_FALSE(sidebar->groups().isEmpty());
    EXPECT_NE(sidebar->findChild<PlazaAccountMenuButton*>(), nullptr);
    EXPECT_EQ(sidebar->findChild<PlazaAccountMenuButton*>()->accessibleName(), "Account: Ada Quill");
    EXPECT_NE(view->workspace()->findChild<NativePlazaHeader*>(), nullptr);

    navigation.setOpenRecord(PlazaOpenRecord{"item-1", "Acme", {}});
    // Searched from the window, not the workspace, so the sheet is found wherever in the window it
    // is parented.
    auto* sheet = view->window()->findChild<NativeRecordSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The link runs both ways: setting the open record shows the sheet, and rejecting the sheet
    // clears the record in navigation.
    sheet->reject();
    EXPECT_FALSE(navigation.openRecord().has_value()) << "dismissing the sheet closes the record";
}
