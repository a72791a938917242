// The support board page's widgets over the sandbox: website links, the Portals tab's pane and
// its access, access links with and without a handler, and a service file name made safe
// before the save dialog sees it.
#include "api/support.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "screenkit/navigation.h"
#include "support_board/support_board_view.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct FakePane : PlazaPortalsPane {
    explicit FakePane(QWidget* parent) : w(new QWidget(parent)) {}
    QWidget* widget() override { return w; }
    void setBoardAccess(const QStringList& ids, bool admin) override {
        writable = ids;
        isAdmin = admin;
        ++calls;
    }
    QWidget* w;
    QStringList writable;
    bool isAdmin = false;
    int calls = 0;
};

struct Page {
    PlazaTestClient client;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    FakeUrlOpener urls;
    FakeFileDialogs files;
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment{&navigation};
    PlazaRouterActions actions{navigation};
    FakePane* pane = nullptr;
    int panes = 0;
    std::unique_ptr<NativeSupportView> view;

    Page() {
        client.signInSandbox("u-1");
        NativeSupportView::Services services;
        services.urlOpener = &urls;
        services.files = &files;
        services.hostedWebsites = PlazaHostedWebsites::parse(
            {"Cedar Roofing Co.|cedar-roofing.example|cedar-roofing.example",
             "Hill Country Landscaping|hill-country-landscaping.example|cedar-roofing.example", "Broken|bad host|bad host"});
        services.portals = [this](const PlazaScreenRequest&, QWidget* parent) -> PlazaPortalsPane* {
            ++panes;
            pane = new FakePane(parent);
            return pane;
        };
        services.request = std::make_shared<const PlazaScreenRequest>(
            PlazaScreenRequest{client.api, navigation, [] {}, environment, actions, PlazaRoute{}});
        view = std::make_unique<NativeSupportView>(client.api, [] {}, services, PlazaSupportViewMemory(&settings));
        view->resize(1280, 820);
        view->show();
    }
    QAbstractButton* button(const QString& name) const {
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->accessibleName() == name || b->text() == name)) return b;
        return nullptr;
    }
};

}  // namespace

TEST(SupportBoardView, WebsitesAndPortals) {
    Page p;
    p.view->start(QStringLiteral("Websites"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    ASSERT_TRUE(p.button("Visit Hill Country Landscaping"));
    p.button("Visit Hill Country Landscaping")->click();
    p.button("Edit Hill Country Landscaping")->click();
    EXPECT_EQ(p.urls.opened, (QList<QUrl>{QUrl("https://hill-country-landscaping.example"),
                                          QUrl("https://cedar-roofing.example/_quill/cms")}));
    EXPECT_FALSE(p.button("Visit Broken")) << "an address that is not a URL gives no link";

    // The Portals tab builds its pane when it comes to the front, with the board's access.
    p.view->model().setTab(QStringLiteral("Portals"));
    ASSERT_EQ(p.panes, 1);
    EXPECT_TRUE(p.pane->isAdmin);
    EXPECT_FALSE(p.pane->writable.contains("c-1005"));
    EXPECT_TRUE(p.pane->writable.contains("c-1001"));
    runTask(p.view->model().load());
    EXPECT_GE(p.pane->calls, 2) << "the pane hears every board";
    p.view->model().setTab(QStringLiteral("Work"));
    p.view->model().setTab(QStringLiteral("Portals"));
    EXPECT_EQ(p.panes, 2) << "a new pane each time the tab comes to the front";
}

TEST(SupportBoardView, AccessLinksAndUnhandledSchemes) {
    Page p;
    p.view->start(QStringLiteral("Clients"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    p.view->model().setSelectedClientKey(QString("c-1001"));
    ASSERT_TRUE(waitUntil([&] { return p.button("Open Google Business in 1Password") != nullptr; }));
    EXPECT_TRUE(p.button("Open WordPress admin in 1Password"));
    EXPECT_FALSE(p.button("Open Old host panel in 1Password")) << "http links are not offered";
    p.urls.result = false;  // nothing on this computer handles onepassword:
    p.button("Open Google Business in 1Password")->click();
    ASSERT_EQ(p.urls.opened.size(), 1);
    EXPECT_EQ(p.urls.opened.first().scheme(), "onepassword");
    bool banner = false;
    for (auto* l : p.view->findChildren<QLabel*>())
        banner |= l->isVisible() && l->text() == QLatin1String("No application on this computer opens 1Password links.");
    EXPECT_TRUE(banner);
}

TEST(SupportBoardView, SavedFilesTakeASafeName) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    runTask(attachSupportFile(p.client.api, "t4", "../../.bashrc", QByteArray("alias x=y")));
    p.view->model().setSelectedTask(QString("t4"));
    ASSERT_TRUE(waitUntil([&] { return p.button("Save ../../.bashrc") != nullptr; }));
    p.files.saveAnswer = p.dir.filePath("saved.txt");
    p.button("Save ../../.bashrc")->click();
    ASSERT_TRUE(waitUntil([&] { return !p.files.proposed.isEmpty(); }));
    const QString proposed = p.files.proposed.first();
    EXPECT_EQ(proposed, PlazaFileDialogs::safeFileName("../../.bashrc", "file"));
    EXPECT_FALSE(proposed.contains('/'));
    EXPECT_FALSE(proposed.startsWith('.'));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(p.dir.filePath("saved.txt")); }));
    QFile saved(p.dir.filePath("saved.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "alias x=y");
}

// From the search field the keyboard reaches the task list and then the detail beside it,
// though the detail is rebuilt after the page was made.
TEST(SupportBoardView, KeyboardReachesListAndDetail) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    p.view->model().setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().selectedDetail().has_value(); }));
    QCoreApplication::processEvents();
    p.view->activateWindow();
    p.view->searchField()->setFocus();
    bool list = false;
    bool status = false;
    for (int i = 0; i < 40 && !status; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        list |= f == p.view->taskList();
        status |= list && f && f->accessibleName() == QLatin1String("Status");
    }
    EXPECT_TRUE(list);
    EXPECT_TRUE(status);
}

// Rows of layouts not shown never point into a board that was replaced: after the calendar and
// the board were drawn, a smaller board and a new selection are safe.
TEST(SupportBoardView, HiddenLayoutsLetGoOfOldRows) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    for (const char* layout : {"calendar", "board", "list"}) {
        PlazaSupportViewState s = p.view->model().viewState();
        s.layout = layout;
        p.view->model().setViewState(s);
        QCoreApplication::processEvents();
    }
    PlazaSupportBoard small = *p.view->model().board();
    small.tasks = small.tasks.mid(0, 1);
    p.view->model().showBoard(small);
    p.view->model().setSelectedTask(small.tasks.first().id);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.view->model().task()->id, small.tasks.first().id);
    EXPECT_EQ(p.view->taskList()->model()->rowCount(), 2) << "one heading and one task";
}
