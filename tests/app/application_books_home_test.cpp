// The bookkeeping pages in the client as main.cpp assembles it: Bookkeeping from the sidebar
// opens the dashboard, and the section column switches the page without a reload; the reports
// page in the smallest window.
#include "shipped_client.h"

#include "app/sidebar.h"
#include "books/home/books_home_view.h"
#include "design/widgets.h"
#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QLabel>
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

// Bookkeeping › Reports in the smallest window (1000 × 600): every text of the profit and loss
// table and its note reads whole inside the page, none over another (the figures on one line;
// the month titles, the source and the note wrapped where they do not fit).
TEST(ApplicationBooksHome, TheReportsTableReadsWholeInTheSmallestWindow) {
    PlazaShippedClient c;
    c.serveSandbox(QStringLiteral("u-1"));
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    NativeSidebarRow* bookkeeping = c.sidebarRow(QStringLiteral("Bookkeeping"));
    ASSERT_TRUE(bookkeeping);
    QTest::mouseClick(bookkeeping, Qt::LeftButton);
    QAbstractButton* reports = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : c.window()->findChildren<QAbstractButton*>())
            if ((b->text() == QLatin1String("Reports") || b->accessibleName() == QLatin1String("Reports")) && b->isVisible()) reports = b;
        return reports != nullptr;
    }));
    QTest::mouseClick(reports, Qt::LeftButton);
    // Opened from its section, then the window at its smallest (the section column steps aside).
    c.window()->resize(1000, 600);
    NativeBooksHome* home = nullptr;
    QWidget* table = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeBooksHome>();
        if (!home || home->model().title() != QLatin1String("Reports") || !home->model().loaded() || home->model().loading()) return false;
        for (auto* w : home->findChildren<QWidget*>())
            if (w->accessibleName() == QLatin1String("Profit and loss by month") && w->isVisible() && !qobject_cast<QLabel*>(w)) table = w;
        return table != nullptr && c.window()->width() == 1000;
    }));
    auto* scroll = home->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const auto cut = [&] {
        QStringList out;
        const int right = scroll->viewport()->mapTo(c.window(), QPoint(scroll->viewport()->width(), 0)).x();
        QList<QLabel*> labels = table->findChildren<QLabel*>();
        for (auto* l : home->findChildren<QLabel*>())
            if (l->text().startsWith(QLatin1String("Income comes from"))) labels << l;
        for (QLabel* l : labels) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            const int need = plaza::ui::textWidth(l->font(), l->text());
            const bool whole = l->wordWrap() && need > l->width() ? l->height() >= l->heightForWidth(l->width()) : need <= l->width() + 1;
            const int end = l->mapTo(c.window(), QPoint(l->width(), 0)).x();
            if (!whole || end > right) out << QStringLiteral("“%1” %2 wide to %3 of %4").arg(l->text()).arg(l->width()).arg(end).arg(right);
        }
        // Nor does one text stand over another.
        out << plazaOverlappingChildren(table);
        return out.join(QStringLiteral("; "));
    };
    // Judged once the page's layouts have settled: its texts shown and standing still.
    QString last;
    int still = 0;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        QString where;
        for (QLabel* l : table->findChildren<QLabel*>()) {
            if (!l->isVisible()) return false;
            const QRect r(l->mapTo(c.window(), QPoint()), l->size());
            where += QStringLiteral("%1,%2,%3,%4;").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        still = where == last ? still + 1 : 0;
        last = where;
        return still >= 5;
    }));
    const QString faults = cut();
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
}
