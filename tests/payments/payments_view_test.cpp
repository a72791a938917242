// The money home and the payment desk as drawn, against the sandbox: each tab and the money
// home in light and dark, the month picker that sends nothing, and the desk sheet the money home
// opens (window-modal, a reload when it closes).
#include "design/buttons.h"
#include "design/headers.h"
#include "money/money_views.h"
#include "payments/money_home_view.h"
#include "payments/payments_view.h"

#include "platform/fake_seams.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PaymentsViews : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        client.signInSandbox("u-1");
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    int gets(const QByteArray& path) const {
        int n = 0;
        for (const auto& r : client.server.requests()) n += r.method == "GET" && r.path == path ? 1 : 0;
        return n;
    }
    PlazaTestClient client;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
};

TEST_F(PaymentsViews, EveryTabInLightAndDark) {
    NativePaymentsView view(client.api, [] {}, nullptr, &clock);
    view.resize(1180, 820);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.desk().externalBalance && !view.desk().loadInFlight; }));
    for (const QString& tab : view.desk().tabs()) {
        view.desk().setTab(tab);
        QTest::qWait(50);
        QString name = "desk-" + tab.toLower().replace(' ', '-');
        const QString failures = plaza::test::compareInLightAndDark("payments", name, [&] {
            QTest::qWait(30);
            return plaza::test::grab(&view);
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
    // The history's rows are painted by one list view, one row per payment shown.
    view.desk().setTab(PlazaPaymentsDesk::historyTab);
    ASSERT_TRUE(view.historyList());
    EXPECT_EQ(view.historyList()->model()->rowCount(), view.desk().ledger->size());
}

TEST_F(PaymentsViews, TheMoneyHomeShowsTheServiceMonthAndOpensTheDeskInASheet) {
    QWidget window;
    window.resize(1180, 900);
    auto* home = new NativeMoneyHome(client.api, [] {}, [this] { return new NativePaymentsView(client.api, [] {}, nullptr, &clock); },
                                     &clock, &window);
    home->resize(1180, 900);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return home->model().ledger && !home->model().loading; }));
    EXPECT_EQ(home->model().month, "2026-12");
    EXPECT_EQ(home->monthPicker()->currentText(), "December 2026");
    const QString failures = plaza::test::compareInLightAndDark("payments", "money-home", [&] {
        QTest::qWait(30);
        return plaza::test::grab(home);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();

    // Another month only draws again.
    const int before = gets("/api/payments");
    const int november = home->monthPicker()->findData("2026-11");
    ASSERT_GE(november, 0);
    home->monthPicker()->setCurrentIndex(november);
    emit home->monthPicker()->activated(november);
    EXPECT_EQ(home->model().month, "2026-11");
    EXPECT_EQ(gets("/api/payments"), before);

    // The first card opens a desk in a window-modal sheet; closing it by Escape reloads, and the
    // month still offered stays.
    QTest::mouseClick(home->actionCard(0), Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(waitUntil([&] { return home->openSheet() != nullptr; }));
    MoneyHomeSheet* sheet = home->openSheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->hint(), "Pick an open invoice, then Charge card.");
    ASSERT_TRUE(qobject_cast<NativePaymentsView*>(sheet->content()));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return gets("/api/payments") >= before + 1 && !home->model().loading; }));
    EXPECT_EQ(home->model().month, "2026-11");
}

}  // namespace

namespace {

TEST_F(PaymentsViews, SheetsInLightAndDark) {
    QWidget window;
    window.resize(1180, 820);
    auto* view = new NativePaymentsView(client.api, [] {}, nullptr, &clock, &window);
    view->resize(1180, 820);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return view->desk().invoices && !view->desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view->desk();
    // The charge sheet's review of Bluebonnet Bakery's invoice.
    desk.prepareCharge(desk.invoices->invoices.at(1));
    ASSERT_TRUE(waitUntil([&] { return desk.chargeCards.has_value(); }));
    desk.set(&PlazaPaymentsDesk::chargeStep, QStringLiteral("Review"));
    ASSERT_TRUE(view->openSheet());
    EXPECT_TRUE(plaza::test::compareInLightAndDark("payments", "sheet-charge-review", [&] {
                    // The sheet is laid out once its window is shown, and its first field draws
                    // focus once the window is active (both later on a busy machine).
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->openSheet()));
                    view->openSheet()->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(view->openSheet()));
                    QTest::qWait(100);
                    return plaza::test::grab(view->openSheet());
                }).isEmpty());
    desk.set(&PlazaPaymentsDesk::showingCharge, false);
    ASSERT_TRUE(waitUntil([&] { return view->openSheet() == nullptr; }));
    // A new hand-recorded payment marked Refunded by the owner: the refund warning shows.
    desk.openPaymentForm(std::nullopt);
    desk.set(&PlazaPaymentsDesk::formStatus, QStringLiteral("Refunded"));
    ASSERT_TRUE(view->openSheet());
    EXPECT_TRUE(plaza::test::compareInLightAndDark("payments", "sheet-payment-form", [&] {
                    // The sheet is laid out once its window is shown, and its first field draws
                    // focus once the window is active (both later on a busy machine).
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->openSheet()));
                    view->openSheet()->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(view->openSheet()));
                    QTest::qWait(100);
                    return plaza::test::grab(view->openSheet());
                }).isEmpty());
    QTest::keyClick(view->openSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view->openSheet() == nullptr; }));
    EXPECT_FALSE(desk.paymentForm);
}

}  // namespace

namespace {

TEST_F(PaymentsViews, AHistoryRowsActionsOpenByKeyboard) {
    QWidget window;
    window.resize(1180, 820);
    auto* view = new NativePaymentsView(client.api, [] {}, nullptr, &clock, &window);
    view->resize(1180, 820);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return view->desk().ledger && !view->desk().loadInFlight; }));
    view->desk().setTab(PlazaPaymentsDesk::historyTab);
    QListView* list = view->historyList();
    ASSERT_TRUE(list);
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().toString().contains("Zelle from the front desk")) row = i;
    ASSERT_GE(row, 0);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    QStringList offered;
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) offered << a->text();
        for (QAction* a : menu->actions())
            if (a->text() == "Edit payment record") {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    QTest::keyClick(list, Qt::Key_Return);
    // The owner records refunds made in Maverick; the hand-recorded payment can be edited.
    EXPECT_EQ(offered, (QStringList{"Record a refund made in Maverick", "Edit payment record"}));
    ASSERT_TRUE(waitUntil([&] { return view->desk().paymentForm.has_value(); }));
    EXPECT_EQ(view->desk().paymentForm->editing->id, "pay/7");
    ASSERT_TRUE(view->openSheet());
    EXPECT_EQ(view->openSheet()->windowTitle(), "Edit payment record");
}

}  // namespace

namespace {

// Presses Return on the sheet with no button focused.
void pressReturn(QWidget* sheet) {
    if (QWidget* f = QApplication::focusWidget(); f && sheet->isAncestorOf(f)) f->clearFocus();
    QTest::keyClick(sheet, Qt::Key_Return);
}

TEST_F(PaymentsViews, ReturnPressesTheSheetsPrimaryButton) {
    QWidget window;
    window.resize(1180, 820);
    auto* view = new NativePaymentsView(client.api, [] {}, nullptr, &clock, &window);
    view->resize(1180, 820);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return view->desk().invoices && !view->desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view->desk();
    // The charge sheet: Return moves on to the review ("Review charge"), once a card is chosen.
    desk.prepareCharge(desk.invoices->invoices.at(1));
    ASSERT_TRUE(waitUntil([&] { return desk.chargeCards.has_value() && view->openSheet(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->openSheet()));
    ASSERT_FALSE(desk.chargeCards->isEmpty());
    desk.set(&PlazaPaymentsDesk::selectedCardID, desk.chargeCards->first().payment_profile_id);
    QApplication::processEvents();
    pressReturn(view->openSheet());
    EXPECT_EQ(desk.chargeStep, QStringLiteral("Review"));
    desk.set(&PlazaPaymentsDesk::showingCharge, false);
    ASSERT_TRUE(waitUntil([&] { return view->openSheet() == nullptr; }));
    // Return on a focused button presses that button (Cancel closes the sheet).
    desk.prepareCharge(desk.invoices->invoices.at(1));
    ASSERT_TRUE(waitUntil([&] { return view->openSheet() != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->openSheet()));
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* b : view->openSheet()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("Cancel")) cancel = b;
    ASSERT_TRUE(cancel);
    cancel->setFocus();
    QTest::keyClick(view->openSheet(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->openSheet() == nullptr; }));
    EXPECT_FALSE(desk.showingCharge);
}

}  // namespace
