// The support board in the client as main.cpp assembles it, over the sandbox: the palette's
// Websites place opens the board on its Websites tab, the Work tab comes to the front, a task
// is chosen in the painted list and its status changed through the detail's menu.
#include "shipped_client.h"

#include "app/workspace.h"
#include "design/headers.h"
#include "support_board/support_board_view.h"

#include <QListView>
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

    // Its status menu: "In progress".
    QPushButton* status = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : board->detailPane()->findChildren<QPushButton*>())
            if (b->isVisible() && b->accessibleName() == QLatin1String("Status") && b->isEnabled()) status = b;
        return status != nullptr;
    }));
    QAction* inProgress = nullptr;
    for (QAction* a : status->menu()->actions())
        if (a->text() == QLatin1String("In progress")) inProgress = a;
    EXPECT_EQ(status->menu()->actions().size(), 4) << "the board's statuses";
    ASSERT_TRUE(inProgress);
    inProgress->trigger();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto task = board->model().task();
        return task && task->status == QLatin1String("In progress") && !board->model().busy() &&
               board->model().selectedDetail().has_value();
    }));
    EXPECT_EQ(board->model().error(), "");
    EXPECT_TRUE(c.urls.opened.isEmpty());
}
