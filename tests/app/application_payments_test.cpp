// The payment desk in the client as main.cpp assembles it, against the sandbox: the sidebar's
// Bookkeeping, its Payments page (the money home) and its All payments page (the desk), then an open invoice charged to its saved card through the
// charge sheet (one charge at the sandbox, its receipt shown, the invoice gone from the list).
#include "shipped_client.h"

#include "app/section_column.h"
#include "app/sidebar.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "money/money_views.h"
#include "payments/money_home_view.h"
#include "payments/payments_view.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int posts(const PlazaLoopbackServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == "POST" && r.path == path ? 1 : 0;
    return n;
}

template <class T> T* visibleDeskChild(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->isVisible() && (w->accessibleName() == name || w->text() == name)) return w;
    return nullptr;
}

}  // namespace

TEST(ApplicationPayments, SidebarToAllPaymentsThenChargeAnInvoice) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());

    NativeSidebarRow* books = c.sidebarRow(QStringLiteral("Bookkeeping"));
    ASSERT_TRUE(books);
    QTest::mouseClick(books, Qt::LeftButton);
    const auto pageRow = [&](const QString& name) {
        NativeSectionPageRow* found = nullptr;
        PlazaShippedClient::waitFor([&] {
            for (auto* row : c.window()->findChildren<NativeSectionPageRow*>())
                if (row->isVisible() && row->accessibleName() == name) found = row;
            return found != nullptr;
        });
        return found;
    };
    // The Payments page is the money home.
    NativeSectionPageRow* overview = pageRow("Payments");
    ASSERT_TRUE(overview);
    QTest::mouseClick(overview, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.shown<NativeMoneyHome>() != nullptr; }));

    NativeSectionPageRow* allPayments = pageRow("All payments");
    ASSERT_TRUE(allPayments);
    QTest::mouseClick(allPayments, Qt::LeftButton);
    NativePaymentsView* desk = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        desk = c.shown<NativePaymentsView>();
        return desk && desk->desk().invoices && !desk->desk().loadInFlight;
    }));
    EXPECT_TRUE(desk->desk().error.isEmpty()) << desk->desk().error.toStdString();

    // Cedar Roofing's invoice, charged to its one saved card.
    PlazaButton* charge = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        charge = visibleDeskChild<PlazaButton>(desk, "Charge card Cedar Roofing Co.");
        return charge && charge->isEnabled();
    }));
    QTest::mouseClick(charge, Qt::LeftButton);
    QDialog* sheet = nullptr;
    PlazaButton* review = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        sheet = desk->openSheet();
        review = sheet ? visibleDeskChild<PlazaButton>(sheet, "Review charge") : nullptr;
        return review && review->isEnabled();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTest::mouseClick(review, Qt::LeftButton);
    PlazaButton* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        confirm = nullptr;
        for (PlazaButton* b : sheet->findChildren<PlazaButton*>())
            if (b->isVisible() && b->text().startsWith("Confirm charge")) confirm = b;
        return confirm && confirm->isEnabled();
    }));
    EXPECT_TRUE(confirm->text().startsWith("Confirm charge $")) << confirm->text().toStdString();
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return visibleDeskChild<QLabel>(sheet, "captured") != nullptr && !desk->desk().busy;
    }));
    EXPECT_EQ(posts(c.server, "/api/payments-terminal/charge"), 1);
    // The receipt stays although the reload no longer lists the invoice.
    for (const auto& inv : desk->desk().invoices->invoices) EXPECT_NE(inv.client_name, "Cedar Roofing Co.");
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->openSheet() == nullptr; }));
    EXPECT_FALSE(desk->desk().showingCharge);
}

TEST(ApplicationPayments, TheKeyboardStaysInTheDeskAfterMarkPaidAndATabChosenWithTheMouse) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    QTest::mouseClick(c.sidebarRow(QStringLiteral("Bookkeeping")), Qt::LeftButton);
    NativeSectionPageRow* allPayments = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* row : c.window()->findChildren<NativeSectionPageRow*>())
            if (row->isVisible() && row->accessibleName() == "All payments") allPayments = row;
        return allPayments != nullptr;
    }));
    QTest::mouseClick(allPayments, Qt::LeftButton);
    NativePaymentsView* desk = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        desk = c.shown<NativePaymentsView>();
        return desk && desk->desk().invoices && !desk->desk().loadInFlight;
    }));
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    const auto inDesk = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && desk->isAncestorOf(f);
    };

    // "Mark paid" on Lakeside's invoice by keyboard, through the sheet and the confirmation.
    PlazaButton* markPaid = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        markPaid = visibleDeskChild<PlazaButton>(desk, "Mark paid Lakeside Family Law");
        return markPaid != nullptr;
    }));
    markPaid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(markPaid, Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = desk->openSheet()) != nullptr; }));
    // (Without a window manager the sheet is made the active window by hand.)
    sheet->activateWindow();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::activeWindow() == sheet; }));
    QTest::keyClicks(QApplication::focusWidget(), "Check 1043");
    // On to the day received (filled with today), whose Return asks for the review.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        confirm = qobject_cast<PlazaDialog*>(desk->openConfirmation());
        return confirm && confirm->isVisible();
    }));
    QTest::mouseClick(confirm->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        if (desk->desk().busy || desk->openConfirmation()) return false;
        for (const auto& i : desk->desk().invoices->invoices)
            if (i.client_name == "Lakeside Family Law") return false;
        return true;
    }));
    EXPECT_EQ(posts(c.server, "/api/payments-terminal/invoices/oi3/record"), 1);
    ASSERT_TRUE(PlazaShippedClient::waitFor(inDesk)) << (QApplication::focusWidget()
                                                             ? QApplication::focusWidget()->accessibleName().toStdString()
                                                             : std::string("no focus"));

    // Another tab chosen with the mouse: the keyboard follows it, not the sidebar, and the tab
    // left behind keeps no focus frame.
    QWidget* invoicesTab = desk->tabStrip()->segment("Open invoices");
    invoicesTab->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(desk->tabStrip()->segment("History"), Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->desk().tab == "History"; }));
    EXPECT_TRUE(inDesk());
    EXPECT_FALSE(invoicesTab->hasFocus());
}
