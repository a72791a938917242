// The CRM screen as the shell builds it: the router's own builder table against the sandbox,
// the section picking the board, a card opening the record sheet's record with its column as
// siblings, and a change saved in the record sheet reloading the boards.
#include "app/plaza_application.h"
#include "app/router.h"

#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(CRMBoardsRoute, TheShellBuildsTheBoardsForTheCRMScreen) {
    QSettings().remove(QStringLiteral("crm.leadSet"));
    PlazaTestClient client;
    client.signInSandbox("u-1");
    PlazaNavigation nav;
    FakeUrlOpener urls;
    int signedOut = 0;
    NativePlazaScreen screen(client.api, nav, [&] { ++signedOut; });
    screen.setUrlOpener(&urls);
    plazaRegisterScreens(screen.registry());
    screen.resize(1200, 800);
    screen.show();

    nav.open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Deal")));
    auto* boards = qobject_cast<NativeCRMBoardsView*>(screen.currentPage());
    ASSERT_TRUE(boards);
    ASSERT_TRUE(waitUntil([&] { return boards->model().loaded(); }));
    EXPECT_EQ(boards->model().board(), PlazaCRMBoards::Board::deal);

    nav.open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Lead Generation")));
    boards = qobject_cast<NativeCRMBoardsView*>(screen.currentPage());
    ASSERT_TRUE(boards);
    ASSERT_TRUE(waitUntil([&] { return boards->model().loaded(); }));
    EXPECT_EQ(boards->model().board(), PlazaCRMBoards::Board::leads);
    QCoreApplication::processEvents();

    // A double-click opens the record with the card's column as siblings.
    const auto column = boards->model().columns().value(0);
    ASSERT_FALSE(column.rows.isEmpty());
    const QString first = column.rows.front()->id;
    NativeCRMCard* card = boards->column(column.name)->list()->cardFor(first);
    ASSERT_TRUE(card);
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(nav.openRecord());
    EXPECT_EQ(nav.openRecord()->id, first);
    EXPECT_EQ(nav.openRecord()->siblings.size(), qMin<qsizetype>(column.rows.size(), 200));

    // A change saved in the record sheet reloads the list.
    const int before = client.server.requestCount();
    nav.notifyRecordChanged(first);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : client.server.requests().mid(before))
            if (r.path == "/api/rir360/clients") return true;
        return false;
    }));
    EXPECT_EQ(signedOut, 0);
}

}  // namespace
