// The bookkeeping pages in the client as main.cpp assembles it: Bookkeeping from the sidebar
// opens the dashboard, and the section column switches the page without a reload.
#include "shipped_client.h"

#include "app/sidebar.h"
#include "books/home/books_home_view.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(ApplicationBooksHome, BookkeepingFromTheSidebarAndItsPages) {
    PlazaShippedClient c;
    c.serveSandbox(QStringLiteral("u-1"));
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    NativeSidebarRow* bookkeeping = c.sidebarRow(QStringLiteral("Bookkeeping"));
    ASSERT_TRUE(bookkeeping);
    QTest::mouseClick(bookkeeping, Qt::LeftButton);
    NativeBooksHome* home = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeBooksHome>();
        return home && home->model().loaded() && !home->model().loading();
    }));
    EXPECT_EQ(home->model().title(), "Dashboard");
    EXPECT_TRUE(home->model().error().isEmpty()) << home->model().error().toStdString();

    // Scrolled down the dashboard, then Transactions: the page opens at its top.
    auto* scroll = home->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return scroll->verticalScrollBar()->maximum() > 100; }));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());

    // The page follows the section, with no new load.
    const int requests = c.server.requestCount();
    QAbstractButton* transactions = nullptr;
    for (auto* b : c.window()->findChildren<QAbstractButton*>())
        if ((b->text() == QLatin1String("Transactions") || b->accessibleName() == QLatin1String("Transactions")) && b->isVisible())
            transactions = b;
    ASSERT_TRUE(transactions);
    QTest::mouseClick(transactions, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* shown = c.shown<NativeBooksHome>();
        return shown && shown->model().title() == QLatin1String("Transactions");
    }));
    EXPECT_EQ(c.shown<NativeBooksHome>(), home);  // the same page, not a new one
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] { return scroll->verticalScrollBar()->value() == 0; }));
    int accounting = 0;
    const QList<PlazaHttpRequest> all = c.server.requests();
    for (int i = requests; i < all.size(); ++i)
        if (all[i].target.startsWith("/api/accounting")) ++accounting;
    EXPECT_EQ(accounting, 0);
}
