// The payment desk in the client as main.cpp assembles it, against the sandbox: the sidebar's
// Bookkeeping, its Payments page (the money home) and its All payments page (the desk), then an open invoice charged to its saved card through the
// charge sheet (one charge at the sandbox, its receipt shown, the invoice gone from the list).
#include "shipped_client.h"

#include "app/section_column.h"
#include "app/sidebar.h"
#include "design/buttons.h"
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
        confirm = visibleDeskChild<PlazaButton>(sheet, "Confirm charge");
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
