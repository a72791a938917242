// The support board page's widgets over the sandbox: website links, the Portals tab's pane and
// its access, access links with and without a handler, and a service file name made safe
// before the save dialog sees it.
#include "api/support.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "screenkit/navigation.h"
#include "design/dialogs.h"
#include "design/tokens.h"
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"
#include "support_board/support_rows.h"

#include "support/loopback.h"
#include "support/test_api.h"
#include "support/screenshot/screenshot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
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
    // The shown task's comment field, none while it does not show.
    QLineEdit* commentField() const {
        QLineEdit* comment = nullptr;
        for (auto* e : view->detailPane()->findChildren<QLineEdit*>())
            if (e->accessibleName() == QLatin1String("Add a comment") && e->isVisible()) comment = e;
        return comment;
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

namespace {

PlazaDialog* openDialog() {
    PlazaDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<PlazaDialog*>(w); d && d->isVisible()) found = d;
    return found;
}

int writesTo(const PlazaLoopbackServer& server, const QByteArray& pathPrefix) {
    int n = 0;
    for (const auto& r : server.requests())
        if (r.method != "GET" && r.path.startsWith(pathPrefix)) ++n;
    return n;
}

}  // namespace

// Every confirmation of the page is a child of it, without a nested event loop: signing out or
// navigating away while one is open takes it along, and its action never runs.
TEST(SupportBoardView, ConfirmationsGoWithThePage) {
    struct Case {
        const char* name;
        const char* tab;
        std::function<void(Page&)> open;
        QByteArray writes;
    };
    const QList<Case> cases{
        {"publish", "Posts",
         [](Page& p) {
             ASSERT_TRUE(waitUntil([&] { return p.view->model().postsFeed().has_value(); }));
             p.view->model().setSelectedPostID(QString("c-1012:post3"));
             ASSERT_TRUE(waitUntil([&] { return p.button("Approve and publish") && p.button("Approve and publish")->isEnabled(); }));
             p.button("Approve and publish")->click();
         },
         "/api/posts/"},
        {"stop", "Recurring", [](Page& p) { p.button("Stop Social posts")->click(); }, "/api/support/board/recurring"},
        {"save for everyone", "Work",
         [](Page& p) {
             p.view->model().applyView("v3");
             PlazaSupportViewState s = p.view->model().viewState();
             s.sort = "title";
             p.view->model().setViewState(s);
             ASSERT_TRUE(p.button("Save changes"));
             p.button("Save changes")->click();
         },
         "/api/support/board/views"},
        {"delete view", "Work",
         [](Page& p) {
             p.view->model().applyView("v1");
             QCoreApplication::processEvents();
             p.button("View options")->click();
             QMenu* menu = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
                 return menu != nullptr;
             }));
             for (QAction* a : menu->actions())
                 if (a->text() == QStringLiteral("Delete view…")) a->trigger();
             menu->close();
         },
         "/api/support/board/views"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        p.view->start(QString::fromLatin1(c.tab));
        ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
        QCoreApplication::processEvents();
        c.open(p);
        PlazaDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog()) != nullptr; }));
        if (QByteArray(c.name) != "save for everyone") {
            EXPECT_FALSE(dialog->actionButton()->isDefault()) << "Return never destroys";
        }
        QPointer<PlazaDialog> guard(dialog);
        p.client.server.clearRequests();
        // The page goes (sign-out, another place) while the question is open.
        p.view.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(guard.isNull());
        EXPECT_TRUE(waitUntil([] { return openDialog() == nullptr; }));
        EXPECT_EQ(writesTo(p.client.server, c.writes), 0);
    }
}

// The page's sheets are window-modal children without a nested event loop: the page going
// while one is open (sign-out, another place) takes the sheet along, and nothing is sent.
TEST(SupportBoardView, SheetsGoWithThePage) {
    struct Case {
        const char* name;
        const char* tab;
        const char* opener;
        QByteArray writes;
    };
    const QList<Case> cases{
        {"new task", "Work", "New task", "/api/support/board/tasks"},
        {"filters", "Work", "Filter", "/api/support/board/views"},
        {"recurring", "Recurring", "Add deliverable", "/api/support/board/recurring"},
        {"send back", "Posts", "Send back for changes", "/api/posts/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        p.view->start(QString::fromLatin1(c.tab));
        ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
        if (QByteArray(c.tab) == "Posts") {
            ASSERT_TRUE(waitUntil([&] { return p.view->model().postsFeed().has_value(); }));
            p.view->model().setSelectedPostID(QString("c-1012:post3"));
        }
        ASSERT_TRUE(waitUntil([&] {
            QAbstractButton* b = p.button(QString::fromLatin1(c.opener));
            return b && b->isEnabled();
        }));
        p.button(QString::fromLatin1(c.opener))->click();
        QPointer<QDialog> sheet;
        ASSERT_TRUE(waitUntil([&] {
            for (QDialog* d : p.view->findChildren<QDialog*>())
                if (d->isVisible()) sheet = d;
            return !sheet.isNull();
        }));
        EXPECT_TRUE(sheet->isModal());
        p.client.server.clearRequests();
        p.view.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.isNull());
        EXPECT_EQ(writesTo(p.client.server, c.writes), 0);
    }
}

// A confirmation acts on the record it names: when a reload no longer shows that record as it
// was named, the question closes unanswered and the banner says why.
TEST(SupportBoardView, AConfirmationClosesWhenItsRecordIsReplaced) {
    Page p;
    p.view->start(QStringLiteral("Recurring"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    QCoreApplication::processEvents();
    p.button("Stop Social posts")->click();
    PlazaDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog()) != nullptr; }));
    QPointer<PlazaDialog> guard(dialog);
    // Someone else stops it meanwhile; the board comes again without it.
    runTask(stopSupportRecurring(p.client.api, "rc2"));
    p.client.server.clearRequests();
    runTask(p.view->model().load());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !p.view->model().error().isEmpty(); }));
    EXPECT_EQ(p.view->model().error(), "The deliverable changed while the question was open. Check it, then stop it again.");
    QCoreApplication::processEvents();
    EXPECT_EQ(writesTo(p.client.server, "/api/support/board/recurring"), 0);
}

// The list row draws the whole title, wrapped, and its review mark explains itself to the
// pointer and to screen readers.
TEST(SupportBoardView, RowsShowTheWholeTitleAndExplainTheReviewMark) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    PlazaSupportBoard board = *p.view->model().board();
    for (PlazaSupportTask& t : board.tasks)
        if (t.id == QLatin1String("t5"))
            t.title = "Check the ad spend of every campaign against the budget the owner set for the winter months and report back";
    p.view->model().showBoard(board);
    QCoreApplication::processEvents();
    QListView* list = p.view->taskList();
    int longRow = -1, shortRow = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QString id = list->model()->index(r, 0).data(PlazaSupportRowsModel::IDRole).toString();
        if (id == QLatin1String("t5")) longRow = r;
        if (id == QLatin1String("t1")) shortRow = r;
    }
    ASSERT_GE(longRow, 0);
    ASSERT_GE(shortRow, 0);
    const QModelIndex longIndex = list->model()->index(longRow, 0);
    list->scrollTo(longIndex);
    QCoreApplication::processEvents();
    EXPECT_GT(list->visualRect(longIndex).height(), list->visualRect(list->model()->index(shortRow, 0)).height() + 10)
        << "the long title takes more lines";
    EXPECT_TRUE(longIndex.data(Qt::AccessibleTextRole).toString().endsWith("Needs review before it goes out"));
    EXPECT_FALSE(list->model()->index(shortRow, 0).data(Qt::AccessibleTextRole).toString().contains("Needs review before"));
    // The pointer over the mark.
    const QRectF mark = PlazaSupportLook::reviewMarkRect(list->visualRect(longIndex), longIndex);
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_TRUE(list->visualRect(longIndex).contains(mark.center().toPoint()));
    QHelpEvent help(QEvent::ToolTip, mark.center().toPoint(), list->viewport()->mapToGlobal(mark.center().toPoint()));
    QCoreApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Needs review before it goes out");
    QToolTip::hideText();
}

// The toolbar's and the detail's drop-downs are the design's pickers: a click pops a menu up
// (it is in the accessibility tree while open), the page goes on, and a choice applies.
// Titles are laid out as their rows come into sight: what the first paint shows is exact, a row
// out of sight counts one line until it is scrolled to, and then takes the lines its title needs.
TEST(SupportBoardView, ALongListLaysOutOnlyTheTitlesInSight) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    PlazaSupportBoard board = *p.view->model().board();
    const PlazaSupportTask model = board.tasks.first();
    const QString longTitle =
        "Check the ad spend of every campaign against the budget the owner set for the winter months and report back";
    board.tasks.clear();
    const int n = 1200;  // well over what a list measures whole
    for (int i = 0; i < n; ++i) {
        PlazaSupportTask t = model;
        t.id = QStringLiteral("bulk-%1").arg(i);
        t.title = QStringLiteral("Task %1").arg(i);
        t.status = QStringLiteral("To do");
        t.parent_id.reset();
        t.due_date = QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate);
        if (i == 0 || i == n - 1) t.title = longTitle;
        board.tasks.append(t);
    }
    p.view->model().showBoard(board);
    QListView* list = p.view->taskList();
    list->viewport()->repaint();
    const auto rowOf = [&](const QString& id) {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data(PlazaSupportRowsModel::IDRole).toString() == id) return list->model()->index(r, 0);
        return QModelIndex();
    };
    const QModelIndex first = rowOf("bulk-0"), second = rowOf("bulk-1"), last = rowOf(QStringLiteral("bulk-%1").arg(n - 1));
    ASSERT_TRUE(first.isValid() && second.isValid() && last.isValid());
    const int oneLine = list->visualRect(second).height();
    EXPECT_GT(list->visualRect(first).height(), oneLine + 10) << "the long title in sight is laid out";
    EXPECT_EQ(list->visualRect(last).height(), oneLine) << "the long title out of sight is not laid out yet";

    // Keyboard: End goes to the last row, which comes into sight whole.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    list->viewport()->repaint();
    EXPECT_EQ(list->currentIndex(), last);
    EXPECT_GT(list->visualRect(last).height(), oneLine + 10) << "scrolled to, it takes the lines its title needs";
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last))) << "and it is in sight whole";
    EXPECT_EQ(p.view->model().selectedTask(), QStringLiteral("bulk-%1").arg(n - 1));
}

// The heights the list counts for titles it did not lay out are the heights laying them out gives.
TEST(SupportBoardView, TitleHeightsMatchTheTitlesLaidOut) {
    const QFont font = PlazaTokens::Typeface::bodyStrong();
    const QStringList titles{"Fix contact form 12",
                             "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                             "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                             "Replace the hero photo on the Cedar Roofing home page before the spring sale",
                             QString::fromUtf8("Čeština, Łódź, Ærø and Ølstykke: résumé"),
                             QString::fromUtf8("Fix the 🎉 banner"),
                             QString::fromUtf8("日本語のタイトルが長い場合の折り返し"),
                             QString::fromUtf8("עדכון שעות החג באתר"),
                             "Two\nlines",
                             QString::fromUtf8("Soft\u00adhyphen\u00adeverywhere\u00adin\u00adthis\u00adtitle"),
                             "",
                             "Office/ AV-Tower \"fi\" ffl"};
    for (int width = 30; width <= 420; width += 7) {
        PlazaSupportTitleHeights heights;
        heights.use(font, width, 1, int(titles.size()));
        for (int i = 0; i < int(titles.size()); ++i) {
            heights.settle(i, titles.at(i));
            EXPECT_EQ(heights.height(i), PlazaSupportTitleHeights::laidOut(font, titles.at(i), width))
                << titles.at(i).toStdString() << " at " << width;
        }
    }
}

TEST(SupportBoardView, PickersPopUpMenus) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.view->findChildren<QComboBox*>().isEmpty());
    auto* group = qobject_cast<PlazaSupportPicker*>(p.button("Group"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->accessibleDescription(), "Status");
    QTest::mouseClick(group, Qt::LeftButton);
    QMenu* menu = group->optionsMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::PopupMenu);
    EXPECT_EQ(a11y->childCount(), 6);
    QAction* client = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Client")) client = a;
    ASSERT_TRUE(client);
    client->trigger();
    menu->close();
    EXPECT_EQ(p.view->model().viewState().group, "client");
    EXPECT_EQ(group->accessibleDescription(), "Client");
}

// A task just picked can be changed at once: its Status and Priority pickers do not wait for the
// task's detail, and the Status menu is in the accessibility tree while open.
TEST(SupportBoardView, APickedTasksPickersWorkBeforeItsDetailComes) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    p.client.server.delayReplies("GET", "/api/support/board/tasks/t1", 8000);
    p.view->model().setSelectedTask(QString("t1"));
    const auto picker = [&](const QString& name) -> PlazaSupportPicker* {
        for (auto* w : p.view->detailPane()->findChildren<PlazaSupportPicker*>())
            if (w->isVisible() && w->accessibleName() == name) return w;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return picker("Status") && picker("Priority"); }));
    EXPECT_FALSE(p.view->model().selectedDetail().has_value()) << "the detail is still on its way";
    PlazaSupportPicker* status = picker("Status");
    EXPECT_TRUE(status->isEnabled());
    EXPECT_TRUE(picker("Priority")->isEnabled());
    QTest::mouseClick(status, Qt::LeftButton);
    QMenu* menu = status->optionsMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::PopupMenu);
    EXPECT_EQ(a11y->childCount(), int(p.view->model().board()->statuses.size()));
    menu->close();
}

// A reload of the task shown (after a write, or a refresh) keeps its pane: what is typed, the
// field with the keyboard, the caret and the scroll position.
TEST(SupportBoardView, AReloadKeepsTypingFocusAndPlace) {
    Page p;
    p.view->resize(1000, 600);
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    p.view->model().setSelectedTask(QString("t1"));
    QLineEdit* comment = nullptr;
    const auto findComment = [&] { return (comment = p.commentField()) != nullptr; };
    ASSERT_TRUE(waitUntil(findComment));
    p.view->activateWindow();
    QScrollArea* area = qobject_cast<QScrollArea*>(p.view->detailPane());
    area->ensureWidgetVisible(comment);
    comment->setFocus();
    QTest::keyClicks(comment, "abc");
    comment->setCursorPosition(1);
    const int scroll = area->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    runTask(p.view->model().load());
    runTask(p.view->model().loadTaskDetail(QString("t1")));
    ASSERT_TRUE(findComment());
    EXPECT_EQ(comment->text(), "abc");
    EXPECT_EQ(QApplication::focusWidget(), comment);
    EXPECT_EQ(comment->cursorPosition(), 1);
    EXPECT_EQ(area->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(area->verticalScrollBar()->sizeHint().width(), plaza::ui::kScrollBarWidth) << "the client's thin scroll bars";
}

// A comment posted from the keyboard in a small window: the keyboard stays in the comment field,
// which is empty again, and the pane stays where the user was, with the new comment in sight.
TEST(SupportBoardView, APostedCommentStaysInSight) {
    Page p;
    p.view->resize(1000, 600);
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    p.view->model().setSelectedTask(QString("t1"));
    QLineEdit* comment = nullptr;
    const auto findComment = [&] { return (comment = p.commentField()) != nullptr; };
    ASSERT_TRUE(waitUntil(findComment));
    p.view->activateWindow();
    QScrollArea* area = qobject_cast<QScrollArea*>(p.view->detailPane());
    area->ensureWidgetVisible(comment);
    ASSERT_GT(area->verticalScrollBar()->value(), 0) << "the comment field lies below the pane's first screen";
    comment->setFocus();
    QTest::keyClicks(comment, "Looks good to me");
    QTest::keyClick(comment, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& d = p.view->model().selectedDetail();
        if (!d || p.view->model().busy()) return false;
        for (const auto& cm : d->comment_list)
            if (cm.body == QLatin1String("Looks good to me")) return true;
        return false;
    }));
    QLabel* posted = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* l : p.view->detailPane()->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == QLatin1String("Looks good to me")) posted = l;
        return posted != nullptr;
    }));
    ASSERT_TRUE(findComment());
    EXPECT_EQ(QApplication::focusWidget(), comment);
    EXPECT_TRUE(comment->text().isEmpty());
    const auto inSight = [&](QWidget* w) {
        return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };
    ASSERT_TRUE(waitUntil([&] { return inSight(posted) && inSight(comment); }));
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

// A create whose answer was lost is held with the sheet: cancelled and opened again, the sheet
// still refuses it and says why.
TEST(SupportBoardView, AHeldNewTaskOutlivesItsSheet) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    QCoreApplication::processEvents();
    const auto sheet = [] {
        QDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == QLatin1String("New support task")) found = d;
        return found;
    };
    const auto sheetButton = [](QDialog* d, const QString& text) -> QAbstractButton* {
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        return nullptr;
    };
    p.button("New task")->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = sheet()) != nullptr; }));
    QTest::keyClicks(d->findChild<QLineEdit*>(), "Order shingles");
    p.client.server.clearRequests();
    p.client.server.loseReplies("POST", "/api/support/board/tasks", PlazaLostReply::failedWithMessage, 1);
    p.client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::drop, 1);
    sheetButton(d, "Create task")->click();
    ASSERT_TRUE(waitUntil([&] { return !p.view->model().busy() && p.view->model().newTaskError.contains("may have been created"); }));
    EXPECT_FALSE(sheetButton(d, "Create task")->isEnabled());
    sheetButton(d, "Cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    p.button("New task")->click();
    ASSERT_TRUE(waitUntil([&] { return (d = sheet()) != nullptr; }));
    EXPECT_FALSE(sheetButton(d, "Create task")->isEnabled());
    bool notice = false;
    for (auto* l : d->findChildren<QLabel*>()) notice |= l->isVisible() && l->text().contains("may have been created");
    EXPECT_TRUE(notice);
    EXPECT_EQ(writesTo(p.client.server, "/api/support/board/tasks"), 1);
    // The next board read shows the task: the sheet is done and the page offers the task (it
    // does not move the user onto it); Open chooses it.
    runTask(p.view->model().load());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_FALSE(p.view->model().selectedTask().has_value());
    QAbstractButton* open = p.button("Open");
    ASSERT_TRUE(open && open->isVisible());
    open->click();
    ASSERT_TRUE(p.view->model().task().has_value());
    EXPECT_EQ(p.view->model().task()->title, "Order shingles");
    EXPECT_EQ(writesTo(p.client.server, "/api/support/board/tasks"), 1);
}

// The room the detail has where the window gives the board little: the board's size in a
// 1280 × 820 window (the sidebar and its section column beside it) and in a 1000 × 600 one. The
// detail is wide enough for its rows, and the comment field reached by the keyboard comes into
// sight: in the pane and in the page around it.
TEST(SupportBoardView, TheDetailHasRoomAndItsCommentFieldComesIntoSight) {
    const struct {
        const char* window;
        QSize board;
    } cases[] = {{"1280 x 820", {790, 749}}, {"1000 x 600", {936, 529}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        Page p;
        // Opened on another tab, as the palette's Websites place opens it, and made at another
        // size before the window gave it its own; then Work.
        p.view->resize(640, 480);
        p.view->start(QStringLiteral("Websites"));
        ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
        plaza::test::settleLayouts(p.view.get(), 200);
        p.view->resize(c.board);
        plaza::test::settleLayouts(p.view.get(), 200);
        p.view->model().setTab(QStringLiteral("Work"));
        p.view->model().setSelectedTask(QString("t1"));
        QLineEdit* comment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (comment = p.commentField()) != nullptr; }));
        plaza::test::settleLayouts(p.view.get(), 300);
        QWidget* detail = p.view->detailPane();
        EXPECT_GE(detail->width(), kPlazaSupportDetailRoom) << "the detail's rows need the room";
        EXPECT_GE(p.view->taskList()->width(), 340);
        // From the field before it, Tab by Tab to the comment field.
        QLineEdit* note = nullptr;
        for (auto* e : detail->findChildren<QLineEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("Note (optional)")) note = e;
        ASSERT_TRUE(note);
        p.view->activateWindow();
        note->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 12 && QApplication::focusWidget() != comment; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), comment);
        const auto inSight = [&] {
            const QRect field(comment->mapTo(p.view.get(), QPoint(0, 0)), comment->size());
            QWidget* pane = qobject_cast<QScrollArea*>(detail)->viewport();
            return p.view->rect().contains(field) &&
                   QRect(pane->mapTo(p.view.get(), QPoint(0, 0)), pane->size()).contains(field);
        };
        EXPECT_TRUE(waitUntil(inSight)) << "the comment field stays out of sight";
    }
}

// Status and priority of a task whose client this user may only read: disabled, and the pane
// says why, under them and in their accessible description.
TEST(SupportBoardView, ALockedHeaderSaysWhy) {
    Page p;
    p.view->start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
    const QString why = "Status and priority can't be changed: you can view the work of Pecan Street Pediatrics but not change it.";
    const auto pickers = [&] {
        QList<PlazaSupportPicker*> out;
        for (auto* w : p.view->detailPane()->findChildren<PlazaSupportPicker*>())
            if (w->isVisible() && (w->accessibleName() == QLatin1String("Status") || w->accessibleName() == QLatin1String("Priority")))
                out << w;
        return out;
    };
    const auto shownReason = [&] {
        for (auto* l : p.view->detailPane()->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == why) return true;
        return false;
    };
    // "Monthly report" of Pecan Street Pediatrics, a client the board marks read-only.
    p.view->model().setSelectedTask(QString("t4"));
    ASSERT_TRUE(waitUntil([&] { return pickers().size() == 2 && p.view->model().selectedDetail().has_value(); }));
    for (PlazaSupportPicker* picker : pickers()) {
        SCOPED_TRACE(picker->accessibleName().toStdString());
        EXPECT_FALSE(picker->isEnabled());
        EXPECT_EQ(picker->accessibleDescription(), picker->current() + ". " + why) << "its value, then why";
    }
    EXPECT_TRUE(shownReason());
    // A task of a client the user may change: enabled, and no such sentence.
    p.view->model().setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] {
        return pickers().size() == 2 && p.view->model().selectedDetail() && p.view->model().selectedDetail()->id == "t1";
    }));
    for (PlazaSupportPicker* picker : pickers()) {
        EXPECT_TRUE(picker->isEnabled());
        EXPECT_EQ(picker->accessibleDescription(), picker->current());
    }
    EXPECT_FALSE(shownReason());
    // A task whose client is not on the board at all is locked as well, and says so.
    PlazaSupportTask task = *p.view->model().task();
    task.client_key = QStringLiteral("c-gone");
    EXPECT_EQ(p.view->model().headerLockReason(task),
              "Status and priority can't be changed: this task's client is not one you can change.");
}

// The saved view's pill shows its tooltip as written: an owner's name with "&" (and one that
// looks like markup) is not shown as "&amp;".
TEST(SupportBoardView, TheSavedViewPillsTooltipIsPlainText) {
    for (const QString& owner : {QStringLiteral("Sales & Support"), QStringLiteral("Sales & Support <team>")}) {
        SCOPED_TRACE(owner.toStdString());
        Page p;
        p.view->start(QStringLiteral("Work"));
        ASSERT_TRUE(waitUntil([&] { return p.view->model().board().has_value(); }));
        PlazaSupportBoard board = *p.view->model().board();
        PlazaSupportSavedView shared = board.views.value().first();
        shared.id = QStringLiteral("v-amp");
        shared.shared = true;
        shared.mine = false;
        shared.owner = owner;
        shared.updated_at.reset();
        board.views->append(shared);
        p.view->model().showBoard(board);
        p.view->model().applyView(QStringLiteral("v-amp"));
        PlazaStatusPill* pill = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* w : p.view->findChildren<PlazaStatusPill*>())
                if (w->isVisible() && w->toolTip().contains(QLatin1String("Sales"))) pill = w;
            return pill != nullptr;
        }));
        QHelpEvent help(QEvent::ToolTip, pill->rect().center(), pill->mapToGlobal(pill->rect().center()));
        QApplication::sendEvent(pill, &help);
        ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
        QString shown = QToolTip::text();
        // What the tooltip draws: its text as Qt reads it (rich text when it looks like markup).
        if (Qt::mightBeRichText(shown)) {
            QTextDocument doc;
            doc.setHtml(shown);
            shown = doc.toPlainText();
        }
        EXPECT_EQ(shown, QStringLiteral("Shared by ") + owner);
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
    }
}
