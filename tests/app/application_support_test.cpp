// The support board in the client as main.cpp assembles it, over the sandbox: the palette's
// Websites place opens the board on its Websites tab, the Work tab comes to the front, a task
// is chosen in the painted list and its status changed through the detail's menu.
#include "shipped_client.h"

#include "app/workspace.h"
#include "design/headers.h"
#include "app/header_bar.h"
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"
#include "profile/product_boards_model.h"
#include "support/test_api.h"
#include "support/screenshot/screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ApplicationSupport, PaletteWebsitesThenWorkAndAStatusChange) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    ASSERT_TRUE(c.shown<PlazaWorkspace>());
    ASSERT_TRUE(c.openPlaceFromPalette(QStringLiteral("Websites")));

    NativeSupportView* board = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        board = c.shown<NativeSupportView>();
        return board && board->model().board() && !board->model().loading();
    }));
    EXPECT_EQ(board->model().tab(), "Websites");
    EXPECT_EQ(board->model().headerSubtitle(), "Sites we host and edit");

    // The Work tab button, by keyboard.
    PlazaIconTab* work = nullptr;
    for (auto* t : board->findChildren<PlazaIconTab*>())
        if (t->text() == QLatin1String("Work")) work = t;
    ASSERT_TRUE(work);
    work->setFocus();
    QTest::keyClick(work, Qt::Key_Space);
    ASSERT_EQ(board->model().tab(), "Work");

    // A task chosen in the painted list: its detail loads.
    QListView* list = board->taskList();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::UserRole + 2).toString() == QLatin1String("t8")) row = r;
    ASSERT_GE(row, 0);
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return board->model().selectedDetail().has_value(); }));
    EXPECT_EQ(board->model().selectedTask(), QString("t8"));

    // Its status picker, right away: it pops its menu up (the page goes on meanwhile), "In progress".
    PlazaSupportPicker* status = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : board->detailPane()->findChildren<PlazaSupportPicker*>())
            if (b->isVisible() && b->accessibleName() == QLatin1String("Status") && b->isEnabled()) status = b;
        return status != nullptr;
    }));
    QTest::mouseClick(status, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return status->optionsMenu()->isVisible(); }));
    QAction* inProgress = nullptr;
    for (QAction* a : status->optionsMenu()->actions())
        if (a->text() == QLatin1String("In progress")) inProgress = a;
    EXPECT_EQ(status->optionsMenu()->actions().size(), 4) << "the board's statuses";
    ASSERT_TRUE(inProgress);
    // Chosen by keyboard: Down to the option, Return.
    status->optionsMenu()->setActiveAction(inProgress);
    QTest::keyClick(status->optionsMenu(), Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto task = board->model().task();
        return task && task->status == QLatin1String("In progress") && !board->model().busy() &&
               board->model().selectedDetail().has_value();
    }));
    EXPECT_EQ(board->model().error(), "");
    EXPECT_TRUE(c.urls.opened.isEmpty());
}

// Opened from Portals, the board names the tab in front in the shell's header; a comment posted
// from the keyboard keeps the keyboard in the comment field, and the new comment is in sight.
TEST(ApplicationSupport, PortalsThenWorkAndACommentFromTheKeyboard) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    ASSERT_TRUE(c.openPlaceFromPalette(QStringLiteral("Portals")));
    NativeSupportView* board = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        board = c.shown<NativeSupportView>();
        return board && board->model().board() && !board->model().loading();
    }));
    NativePlazaHeader* header = c.shown<NativePlazaHeader>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), "Portals");
    PlazaIconTab* work = nullptr;
    for (auto* t : board->findChildren<PlazaIconTab*>())
        if (t->text() == QLatin1String("Work")) work = t;
    ASSERT_TRUE(work);
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_EQ(board->model().tab(), "Work");
    EXPECT_EQ(header->title(), "Work");

    QListView* list = board->taskList();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::UserRole + 2).toString() == QLatin1String("t1")) row = r;
    ASSERT_GE(row, 0);
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    QLineEdit* comment = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* e : board->detailPane()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("Add a comment")) comment = e;
        return comment != nullptr;
    }));
    auto* area = qobject_cast<QScrollArea*>(board->detailPane());
    area->ensureWidgetVisible(comment);
    QTest::mouseClick(comment, Qt::LeftButton);
    QTest::keyClicks(comment, "Looks good to me");
    QTest::keyClick(comment, Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto& d = board->model().selectedDetail();
        if (!d || board->model().busy()) return false;
        for (const auto& cm : d->comment_list)
            if (cm.body == QLatin1String("Looks good to me")) return true;
        return false;
    }));
    QCoreApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->accessibleName(), "Add a comment") << "the keyboard stays where the user worked";
    EXPECT_TRUE(qobject_cast<QLineEdit*>(focused)->text().isEmpty());
    // The new comment stands in the pane's visible part.
    QLabel* posted = nullptr;
    for (auto* l : board->detailPane()->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == QLatin1String("Looks good to me")) posted = l;
    ASSERT_TRUE(posted);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const QRect inViewport(posted->mapTo(area->viewport(), QPoint(0, 0)), posted->size());
        return area->viewport()->rect().intersects(inViewport);
    }));
    int writes = 0;
    for (const auto& r : c.server.requests())
        if (r.method == "POST" && r.path == "/api/support/tasks/t1/comments") ++writes;
    EXPECT_EQ(writes, 1);
}

// A status change of a task whose answer was lost on the support board is held under the key the
// product boards' card move asks too: the card of that task does not move until a read tells,
// while its priority can still change on the board.
TEST(ApplicationSupport, AHeldStatusChangeHoldsTheProductBoardsMoveOfThatTask) {
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    QTemporaryDir dir;
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    PlazaSupportBoardModel board(client.api, [] {}, PlazaSupportViewMemory(&settings));
    runTask(board.load());
    board.setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return board.selectedDetail() && board.selectedDetail()->id == "t1"; }));
    client.server.loseReplies("PATCH", "/api/support/board/tasks/t1", PlazaLostReply::drop, 1);
    client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::failedWithMessage, 1);
    runTask(board.update(*board.task(), "status", "In progress"));
    PlazaProductBoardsModel products(client.api, [] {});
    runTask(products.load());
    client.server.clearRequests();
    client.server.clearFaults();
    runTask(products.move(QStringLiteral("t1"), QStringLiteral("Done")));
    int patches = 0;
    for (const PlazaHttpRequest& r : client.server.requests()) patches += r.method == "PATCH";
    EXPECT_EQ(patches, 0) << "the card moved while the board's change was held";
    // The priority is another change.
    client.server.clearRequests();
    runTask(board.update(*board.task(), "priority", "High"));
    patches = 0;
    for (const PlazaHttpRequest& r : client.server.requests()) patches += r.method == "PATCH";
    EXPECT_EQ(patches, 1);
}

// At the launch size, in light and dark, the Work tab's list and task detail have most of the
// page under its header, tiles, view bar and toolbar.
TEST(ApplicationSupport, TheWorkTabGivesTheListAndDetailMostOfThePageAtTheLaunchSize) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    c.window()->resize(1280, 820);
    c.app->navigation().open(PlazaDestination(PlazaScreen::portals));
    NativeSupportView* board = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        board = c.shown<NativeSupportView>();
        return board && board->model().board() && !board->model().loading();
    }));
    board->model().setTab(QStringLiteral("Work"));
    QListView* list = board->taskList();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    QSplitter* split = nullptr;
    for (QWidget* w = list; w && !split; w = w->parentWidget()) split = qobject_cast<QSplitter*>(w);
    ASSERT_TRUE(split);
    plaza::test::inLightAndDark([&](const QString& scheme) {
        plaza::test::settleLayouts(c.window());
        const int page = c.shown<PlazaWorkspace>()->pageArea()->height();
        EXPECT_GE(split->height() * 2, page) << scheme.toStdString() << ": list and detail " << split->height() << " of " << page;
        if (const QString shots = qEnvironmentVariable("PLAZA_SHOT_DIR"); !shots.isEmpty())
            c.window()->grab().save(shots + "/support-work-1280-" + scheme + ".png");
    });
}
