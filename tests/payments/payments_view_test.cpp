// The money home and the payment desk as drawn, against the sandbox: each tab and the money
// home in light and dark, the month picker that sends nothing, and the desk sheet the money home
// opens (window-modal, a reload when it closes).
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "money/money_views.h"
#include "payments/money_home_view.h"
#include "payments/payments_history_row.h"
#include "payments/payments_view.h"

#include "platform/fake_seams.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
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
    // The desk's view in a shown window (the launch size unless given).
    NativePaymentsView* showDesk(QWidget& window, QSize size = {1280, 820}) {
        window.resize(size);
        auto* view = new NativePaymentsView(client.api, [] {}, nullptr, &clock, &window);
        view->resize(size);
        window.show();
        return view;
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
        // Whether the window was activated (and a card took the focus) is the machine's timing.
        if (QWidget* f = window.focusWidget()) f->clearFocus();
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
    auto* view = showDesk(window, {1180, 820});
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
    auto* view = showDesk(window, {1180, 820});
    ASSERT_TRUE(waitUntil([&] { return view->desk().ledger && !view->desk().loadInFlight; }));
    view->desk().setTab(PlazaPaymentsDesk::historyTab);
    QListView* list = view->historyList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().toString().contains("Zelle from the front desk")) row = i;
    ASSERT_GE(row, 0);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    // Return opens the row's actions in a popup menu (no nested loop): the owner records refunds
    // made in Maverick, and the hand-recorded payment can be edited.
    QTest::keyClick(list, Qt::Key_Return);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QStringList offered;
    for (QAction* a : menu->actions()) offered << a->text();
    EXPECT_EQ(offered, (QStringList{"Record a refund made in Maverick", "Edit payment record"}));
    EXPECT_FALSE(menu->accessibleName().isEmpty());
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    // The row's actions are buttons a screen reader finds and the keyboard reaches: Right goes
    // to the refund, Right again to the edit, Return presses it.
    EXPECT_TRUE(list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().contains("Edit payment record"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Right);
    auto* refund = qobject_cast<QAbstractButton*>(list->window()->focusWidget());
    ASSERT_TRUE(refund && refund->isVisible());
    EXPECT_EQ(refund->accessibleName(), "Record a refund made in Maverick");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(refund);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    QTest::keyClick(refund, Qt::Key_Right);
    auto* edit = qobject_cast<QAbstractButton*>(list->window()->focusWidget());
    ASSERT_TRUE(edit && edit != refund);
    EXPECT_EQ(edit->accessibleName(), "Edit payment record");
    QTest::keyClick(edit, Qt::Key_Return);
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
    auto* view = showDesk(window, {1180, 820});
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

namespace {

QAbstractButton* shownButton(QWidget* root, const QString& name) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->accessibleName() == name || b->text() == name)) return b;
    return nullptr;
}

// The charge review's confirmation, named (and drawn) with the amount it charges.
QAbstractButton* shownConfirmCharge(QWidget* root) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().startsWith(QLatin1String("Confirm charge "))) return b;
    return nullptr;
}

int posts(const PlazaLoopbackServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == "POST" && r.path == path ? 1 : 0;
    return n;
}

// A greyed Review says what is missing, field by field, in "Record a payment" and in "Mark
// invoice paid", and the line goes once the form can be reviewed.
TEST_F(PaymentsViews, AGreyedReviewSaysWhatIsMissing) {
    QWidget window;
    auto* view = showDesk(window, {1180, 820});
    ASSERT_TRUE(waitUntil([&] { return view->desk().invoices && !view->desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view->desk();
    const auto reason = [&](QDialog* sheet) -> QString {
        for (auto* l : sheet->findChildren<QLabel*>(QStringLiteral("greyedReason")))
            if (l->isVisible()) return l->text();
        return QStringLiteral("(none)");
    };
    const auto fieldOf = [](QDialog* sheet, const QString& name) -> QLineEdit* {
        for (auto* e : sheet->findChildren<QLineEdit*>())
            if (e->isVisible() && (e->accessibleName() == name || e->placeholderText() == name)) return e;
        return nullptr;
    };
    struct Step {
        const char* field;  // typed into, then
        const char* typed;
        const char* reason;  // the line under the form ("(none)": Review is enabled)
    };
    const struct {
        std::function<void()> open;
        const char* first;
        std::vector<Step> steps;
    } forms[] = {
        {[&] { desk.openPaymentForm(std::nullopt); }, "Enter the amount.",
         {{"Amount in USD", "12.5x", "Enter an amount Plaza can read (see above)."},
          {"Amount in USD", "125.00", "Say how it was paid."},
          {"How was it paid? e.g. Check 1043, Zelle", "Zelle", "(none)"},
          {"Date received (YYYY-MM-DD)", "2026-12-32", "Enter the date received as YYYY-MM-DD."}}},
        {[&] { desk.openMarkPaid(desk.invoices->invoices.at(0)); }, "Say how it was paid.",
         {{"How was it paid? e.g. Check 1043, Zelle, Maverick 31882", "Check 1043", "(none)"},
          {"Date received (YYYY-MM-DD)", "12/16/2026", "Enter the date received as YYYY-MM-DD."}}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.first);
        form.open();
        QDialog* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = view->openSheet()) && sheet->isVisible(); }));
        QAbstractButton* review = shownButton(sheet, "Review");
        ASSERT_TRUE(review);
        EXPECT_FALSE(review->isEnabled());
        EXPECT_EQ(reason(sheet), QString::fromUtf8(form.first));
        for (const Step& step : form.steps) {
            QLineEdit* edit = fieldOf(sheet, QString::fromUtf8(step.field));
            ASSERT_TRUE(edit) << step.field;
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(step.typed));
            const QString want = QString::fromUtf8(step.reason);
            EXPECT_TRUE(waitUntil([&] { return reason(sheet) == want; })) << step.typed << ": " << reason(sheet).toStdString();
            EXPECT_EQ(review->isEnabled(), want == QLatin1String("(none)")) << step.typed;
        }
        sheet->reject();
        ASSERT_TRUE(waitUntil([&] { return view->openSheet() == nullptr; }));
    }
}

TEST_F(PaymentsViews, TheChargeReviewIsReadFirstNeverDefaultedIntoAndStaysWhileItRuns) {
    QWidget window;
    auto* view = showDesk(window, {1180, 820});
    ASSERT_TRUE(waitUntil([&] { return view->desk().invoices && !view->desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view->desk();
    desk.prepareCharge(desk.invoices->invoices.at(1));
    QDialog* sheet = nullptr;
    QAbstractButton* review = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = view->openSheet();
        review = sheet ? shownButton(sheet, "Review charge") : nullptr;
        return review && review->isEnabled();
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // A double click on "Review charge": the second press lands where "Confirm charge" now is.
    const QPoint at = review->mapTo(sheet, review->rect().center());
    QTest::mouseClick(review, Qt::LeftButton);
    QApplication::processEvents();
    QWidget* under = sheet->childAt(at);
    if (under) QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(sheet, at));
    QTest::keyClick(sheet, Qt::Key_Return);  // and a second Return
    ASSERT_EQ(desk.chargeStep, "Review");
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/charge"), 0);
    // The review is what the keyboard (and a screen reader) meets first.
    QWidget* focused = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (focused = sheet->focusWidget()) && focused->objectName() == "chargeReview"; }))
        << (sheet->focusWidget() ? sheet->focusWidget()->metaObject()->className() : "no focus");
    EXPECT_TRUE(focused->accessibleName().startsWith("Review: charge $")) << focused->accessibleName().toStdString();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    ASSERT_TRUE(iface && iface->parent());
    EXPECT_GE(iface->parent()->indexOfChild(iface), 0);
    QAbstractButton* confirm = shownConfirmCharge(sheet);
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(static_cast<QPushButton*>(confirm)->isDefault());
    // Once up a moment the charge can be pressed; while it runs Escape leaves the sheet up.
    ASSERT_TRUE(waitUntil([&] { return confirm->isEnabled(); }));
    client.server.delayReplies("POST", "/api/payments-terminal/charge", 600);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(desk.busy);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return desk.chargeReceipt.has_value() && !desk.busy; }));
    EXPECT_EQ(view->openSheet(), sheet);
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/charge"), 1);
}

TEST_F(PaymentsViews, AConfirmationWhoseInvoiceChangesClosesAndSendsNothing) {
    QWidget window;
    auto* view = showDesk(window, {1180, 820});
    ASSERT_TRUE(waitUntil([&] { return view->desk().invoices && !view->desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view->desk();
    const PlazaOpenInvoice inv = desk.invoices->invoices.at(2);
    desk.openMarkPaid(inv);
    desk.set(&PlazaPaymentsDesk::reference, QStringLiteral("Check 1043"));
    desk.showingRecord = false;
    desk.set(&PlazaPaymentsDesk::showingConfirm, true);
    ASSERT_TRUE(waitUntil([&] { return view->openConfirmation() && view->openConfirmation()->isVisible(); }));
    // Marking paid is pressed, never defaulted into.
    auto* dialog = qobject_cast<PlazaDialog*>(view->openConfirmation());
    ASSERT_TRUE(dialog && dialog->actionButton());
    EXPECT_FALSE(dialog->actionButton()->isDefault());
    EXPECT_FALSE(dialog->actionButton()->hasFocus());
    // A reload lands with the invoice's amount raised: the dialog named another amount.
    desk.invoices->invoices[2].amount += 5000;
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return !view->openConfirmation(); }));
    EXPECT_FALSE(desk.showingConfirm);
    EXPECT_FALSE(desk.error.isEmpty());
    QTest::qWait(50);
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record"), 0);
}

TEST_F(PaymentsViews, EveryFieldAReloadChangesIsDrawnAndEveryRefundRequestIsReachable) {
    NativePaymentsView view(client.api, [] {}, nullptr, &clock);
    view.resize(1180, 820);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.desk().refunds && view.desk().externalBalance && !view.desk().loadInFlight; }));
    PlazaPaymentsDesk& desk = view.desk();
    const auto shows = [&](const QString& t) {
        for (QLabel* l : view.findChildren<QLabel*>())
            if (l->isVisible() && l->text().contains(t)) return true;
        return false;
    };
    desk.setTab(PlazaPaymentsDesk::schedulesTab);
    desk.schedules->plans[0].amount = 123456;
    desk.schedules->plans[0].client_name = QStringLiteral("Renamed & Co.");
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("$1,234.56") && shows("Renamed & Co."); }));
    desk.schedules->plans[0].cadence = QStringLiteral("fortnightly");
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("fortnightly"); }));

    desk.setTab(PlazaPaymentsDesk::openInvoicesTab);
    desk.invoices->invoices[0].title = QStringLiteral("Retitled invoice");
    desk.invoices->invoices[0].client_name = QStringLiteral("Moved Client LLC");
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("Retitled invoice") && shows("Moved Client LLC"); }));

    desk.setTab(PlazaPaymentsDesk::refundsTab);
    ASSERT_FALSE(desk.refunds->requests.isEmpty());
    desk.refunds->requests[0].amount = 43210;
    desk.refunds->requests[0].paid_amount = 98765;
    desk.refunds->requests[0].reason = QStringLiteral("Changed reason");
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("$432.10") && shows("$987.65") && shows("Changed reason"); }));

    desk.setTab(PlazaPaymentsDesk::externalTab);
    ASSERT_TRUE(desk.externalBalance && !desk.externalBalance->transfers.isEmpty());
    desk.externalBalance->transfers[0].status = QStringLiteral("returned");
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("returned"); }));

    desk.setTab(PlazaPaymentsDesk::refundsTab);
    PlazaRefundRequests many = *desk.refunds;
    const PlazaRefundRequest model = many.requests.first();
    many.requests.clear();
    for (int i = 0; i < 150; ++i) {
        PlazaRefundRequest r = model;
        r.id = QStringLiteral("rr-%1").arg(i);
        r.status = QStringLiteral("Requested");
        r.reason = QStringLiteral("Reason %1").arg(i);
        many.requests << r;
    }
    desk.refunds = many;
    desk.notify();
    ASSERT_TRUE(waitUntil([&] { return shows("Reason 99"); }));
    EXPECT_FALSE(shows("Reason 149"));
    QAbstractButton* more = shownButton(&view, "Show more refund requests");
    ASSERT_TRUE(more);
    more->click();
    ASSERT_TRUE(waitUntil([&] { return shows("Reason 149"); }));
}

}  // namespace

namespace {

TEST_F(PaymentsViews, TheMoneyHomeTooltipShowsTheDetailAsWritten) {
    NativeMoneyHome home(client.api, [] {}, {}, &clock);
    home.setLoadOnShow(false);
    home.resize(1180, 820);
    home.show();
    PlazaPayment p;
    p.id = QStringLiteral("pay-amp");
    p.amount = 1000;
    p.status = QStringLiteral("Paid");
    p.reference = QStringLiteral("Check <b>12</b> & Zelle");
    p.paid_on = QStringLiteral("2026-12-01");
    home.model().ledger = QList<PlazaPayment>{p};
    home.model().month = QStringLiteral("2026-12");
    emit home.model().changed();
    ASSERT_EQ(home.lineList()->model()->rowCount(), 1);
    const QString tip = home.lineList()->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    // As Qt shows a tooltip: rich text when it looks like it, plain otherwise.
    const QString shown = Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    EXPECT_EQ(shown, p.reference);
}

}  // namespace

namespace {

TEST_F(PaymentsViews, HistoryKeepsItsAmountsInANarrowWindow) {
    NativePaymentsView view(client.api, [] {}, nullptr, &clock);
    view.resize(620, 520);  // the desk's part of a 1000 × 600 window
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.desk().ledger && !view.desk().loadInFlight; }));
    view.desk().setTab(PlazaPaymentsDesk::historyTab);
    ASSERT_TRUE(waitUntil([&] { return view.historyList() && view.historyList()->isVisible(); }));
    QListView* list = view.historyList();
    ASSERT_TRUE(waitUntil([&] {
        const QRect inView(list->mapTo(&view, QPoint(0, 0)), list->size());
        return inView.right() <= view.width() - 24 && inView.width() > 300;
    })) << list->mapTo(&view, QPoint(0, 0)).x() << " + " << list->width() << " in " << view.width();
    const QString failures = plaza::test::compareInLightAndDark("payments", "desk-history-narrow", [&] {
        QTest::qWait(30);
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

}  // namespace

namespace {

// Reaches the charge review of `invoice` in `view`'s open sheet and waits until its
// confirmation takes presses. Returns the confirmation.
QAbstractButton* reachChargeReview(NativePaymentsView* view, const PlazaOpenInvoice& invoice) {
    PlazaPaymentsDesk& desk = view->desk();
    desk.prepareCharge(invoice);
    QAbstractButton* review = nullptr;
    if (!waitUntil([&] {
            review = view->openSheet() ? shownButton(view->openSheet(), "Review charge") : nullptr;
            return review && review->isEnabled();
        }))
        return nullptr;
    review->click();
    QAbstractButton* confirm = nullptr;
    waitUntil([&] {
        confirm = view->openSheet() ? shownConfirmCharge(view->openSheet()) : nullptr;
        return confirm && confirm->isEnabled();
    });
    return confirm;
}

// Inside the money home: while a charge runs neither its sheet nor the money home's sheet
// closes (Escape, the window's close), so the desk lives to mark a lost answer; the row then
// says why its "Charge card" is grey, also in a desk built again at the next opening.
TEST_F(PaymentsViews, InTheMoneyHomeAChargeOutlivesEveryCloseAndItsLostAnswerStaysMarked) {
    QWidget window;
    window.resize(1280, 820);
    auto* home = new NativeMoneyHome(client.api, [] {}, [this] { return new NativePaymentsView(client.api, [] {}, nullptr, &clock); },
                                     &clock, &window);
    home->resize(1280, 820);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return home->model().ledger && !home->model().loading; }));
    const auto openDesk = [&]() -> NativePaymentsView* {
        QTest::mouseClick(home->actionCard(0), Qt::LeftButton, {}, QPoint(60, 60));
        NativePaymentsView* view = nullptr;
        waitUntil([&] {
            view = home->openSheet() ? qobject_cast<NativePaymentsView*>(home->openSheet()->content()) : nullptr;
            return view && view->desk().invoices && !view->desk().loadInFlight;
        });
        return view;
    };
    NativePaymentsView* view = openDesk();
    ASSERT_TRUE(view);
    QPointer<MoneyHomeSheet> outer = home->openSheet();
    const PlazaOpenInvoice inv = view->desk().invoices->invoices.at(1);
    QAbstractButton* confirm = reachChargeReview(view, inv);
    ASSERT_TRUE(confirm);
    QPointer<QDialog> chargeSheet = view->openSheet();
    // A gateway's 502 with a message: the charge may be settling at the processor, and the
    // invoice stays open in every read after it.
    client.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Upstream request timeout")), "POST",
                            "/api/payments-terminal/charge");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(view->desk().busy);
    QTest::keyClick(chargeSheet, Qt::Key_Escape);
    chargeSheet->close();
    QTest::keyClick(outer, Qt::Key_Escape);
    outer->close();
    ASSERT_TRUE(chargeSheet && chargeSheet->isVisible());
    ASSERT_TRUE(outer && outer->isVisible());
    ASSERT_EQ(home->openSheet(), outer.data());
    ASSERT_TRUE(waitUntil([&] { return !view->desk().busy && !view->desk().showingCharge; }));
    EXPECT_TRUE(view->desk().error.startsWith("Charge result is unclear")) << view->desk().error.toStdString();
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/charge"), 1);
    // The error banner offers no "Try again" beside the charge (it would read as charging again);
    // Refresh is at hand.
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
        EXPECT_FALSE(b->isVisibleTo(view) && b->text() == QLatin1String("Try again"));

    // The grey button of the invoice says why, in this desk and in the next one.
    const auto saysWhy = [&](NativePaymentsView* v) {
        QAbstractButton* charge = shownButton(v, "Charge card " + inv.client_name);
        if (!charge || charge->isEnabled()) return false;
        for (QLabel* l : v->findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith("Charge result unclear")) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return saysWhy(view); }));
    QTest::keyClick(outer, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !outer; }));
    view = openDesk();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return saysWhy(view); }));
    view->desk().prepareCharge(inv);
    view->desk().chargeStep = QStringLiteral("Review");
    view->desk().charge();
    QTest::qWait(50);
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/charge"), 1);
}

}  // namespace

namespace {

int postsUnder(const PlazaLoopbackServer& server, const QByteArray& prefix) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == "POST" && r.path.startsWith(prefix) ? 1 : 0;
    return n;
}

// A charge, a recorded payment, a refund made in Maverick and every decision on a refund
// request are pressed, never defaulted into: the review reached by the keyboard has the
// keyboard on what it shows, and Return and Enter there (or with nothing focused) send nothing
// and leave the sheet up.
TEST_F(PaymentsViews, ReturnInNoReviewOrDecisionWritesAnything) {
    QWidget window;
    auto* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.ledger && desk.refunds && !desk.loadInFlight; }));
    std::optional<PlazaPayment> refundable;
    const PlazaPaymentRefundState state = desk.refundState();
    for (const PlazaPayment& p : *desk.ledger)
        if (!refundable && desk.canOfferRefund(p, state)) refundable = p;
    ASSERT_TRUE(refundable);
    std::optional<PlazaRefundRequest> waiting;
    for (const PlazaRefundRequest& r : desk.refunds->requests)
        if (!waiting && r.status == QLatin1String("Requested")) waiting = r;
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(desk.refunds->can_decide);

    struct Case {
        const char* name;
        std::function<void()> open;
        QByteArray path;
        const char* reviewButton = nullptr;  // the first step's button that opens the review
    };
    const auto decision = [&](const char* action, const char* note) {
        return [&desk, &waiting, action, note] {
            desk.pendingRefund = waiting;
            desk.refundAction = QString::fromLatin1(action);
            desk.refundNote = QString::fromLatin1(note);
            desk.notify();
        };
    };
    const Case cases[] = {
        {"charge", [&] { desk.prepareCharge(desk.invoices->invoices.at(1)); }, "/api/payments-terminal/charge", "Review charge"},
        {"recorded payment",
         [&] {
             desk.openPaymentForm(std::nullopt);
             desk.formAmount = QStringLiteral("125.00");
             desk.formReference = QStringLiteral("Check 12");
             desk.formDate = QStringLiteral("2026-12-16");
             desk.notify();
         },
         "/api/payments", "Review"},
        {"refund made in Maverick",
         [&] {
             desk.openExternalRefund(*refundable);
             desk.externalRefundReason = QStringLiteral("Charged twice");
             desk.externalRefundMaverickRef = QStringLiteral("Refund 5521");
             desk.externalRefundDoneInMaverick = true;
             desk.notify();
         },
         "/api/payments-terminal/refund-requests", "Review"},
        {"marked refunded", decision("done", "Refund 5521"), "/api/payments-terminal/refund-requests"},
        {"declined", decision("decline", "Out of policy"), "/api/payments-terminal/refund-requests"},
        {"withdrawn", decision("withdraw", ""), "/api/payments-terminal/refund-requests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = postsUnder(client.server, c.path);
        c.open();
        QPointer<QDialog> sheet;
        ASSERT_TRUE(waitUntil([&] { return (sheet = view->openSheet()) && sheet->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        if (c.reviewButton) {
            QAbstractButton* review = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (review = shownButton(sheet, c.reviewButton)) && review->isEnabled(); }));
            review->setFocus();
            QTest::keyClick(review, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shownButton(sheet, c.reviewButton); }));
        }
        QWidget* focused = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (focused = sheet->focusWidget()) != nullptr; }))
            << "the keyboard is nowhere in " << sheet->windowTitle().toStdString();
        // The keyboard starts on what is reviewed (or on Cancel), never on the write.
        auto* focusedButton = qobject_cast<QAbstractButton*>(focused);
        const bool onCancel = focusedButton && focusedButton->text() == QStringLiteral("Cancel");
        EXPECT_TRUE(!focusedButton || onCancel) << focusedButton->text().toStdString();
        if (c.reviewButton) {
            EXPECT_TRUE(focused->accessibleName().startsWith("Review: ")) << focused->accessibleName().toStdString();
        }
        QTest::keyClick(focused, Qt::Key_Return);
        if (!onCancel) {
            QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
            ASSERT_TRUE(sheet);
            pressReturn(sheet);
        }
        QTest::qWait(50);
        EXPECT_EQ(postsUnder(client.server, c.path), before);
        if (onCancel) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
            continue;
        }
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));  // gone, not only closed
    }
}

}  // namespace

namespace {

// A new recurring charge from the keyboard alone: the client list a search brings comes next
// in the Tab order after the search, and a client chosen there brings its card picker next.
TEST_F(PaymentsViews, TheNewPlanClientListIsReachedByTab) {
    QWidget window;
    auto* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.schedules && !desk.loadInFlight; }));
    desk.setTab(PlazaPaymentsDesk::schedulesTab);
    desk.prepareNewSchedule();
    QPointer<QDialog> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = view->openSheet()) != nullptr; }));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QWidget* query = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (query = QApplication::focusWidget()) && query->accessibleName() == "Find a client"; }));
    QTest::keyClicks(query, "cedar");
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.scheduleClients.isEmpty(); }));
    QApplication::processEvents();
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == name) return true;
        }
        return false;
    };
    query->setFocus();
    ASSERT_TRUE(tabTo("Client"));
    auto* clients = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(clients);
    EXPECT_EQ(clients->currentText(), "Choose a client");
    QTest::keyClick(clients, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.scheduleClientID.isEmpty() && !desk.scheduleCards.isEmpty(); }));
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "Client");
    ASSERT_TRUE(tabTo("Saved card"));
}

}  // namespace

namespace {

// Every accessible name under `iface`, walking the tree as a screen reader does.
void collectAccessibleNames(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
    if (!iface || depth > 40) return;
    out << iface->text(QAccessible::Name);
    for (int i = 0; i < iface->childCount(); ++i) collectAccessibleNames(iface->child(i), out, depth + 1);
}

// A screen reader reads the charge review as it comes (its controls in the tree under the
// sheet), and a refund request's "Review" menu while it is open (a popup menu in the tree,
// named as its button, with its choices).
TEST_F(PaymentsViews, TheChargeReviewAndTheRefundMenuAreReadByAScreenReader) {
    QWidget window;
    auto* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.invoices && desk.refunds && !desk.loadInFlight; }));
    desk.prepareCharge(desk.invoices->invoices.at(1));
    QAbstractButton* review = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        review = view->openSheet() ? shownButton(view->openSheet(), "Review charge") : nullptr;
        return review && review->isEnabled();
    }));
    QDialog* sheet = view->openSheet();
    review->click();
    QAbstractButton* confirm = nullptr;
    QAbstractButton* back = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        confirm = shownConfirmCharge(sheet);
        back = shownButton(sheet, "Back");
        return confirm && back && confirm->isVisible();
    }));
    QStringList names;
    collectAccessibleNames(QAccessible::queryAccessibleInterface(sheet), names);
    EXPECT_TRUE(names.contains(confirm->text()) && confirm->text().startsWith("Confirm charge $"))
        << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains("Back")) << names.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString& n) { return n.startsWith("Review: charge $"); }))
        << names.join(" | ").toStdString();
    desk.set(&PlazaPaymentsDesk::showingCharge, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->openSheet(); }));

    // The refund request's "Review" menu, open, is a popup menu in the tree with its choices.
    desk.setTab(PlazaPaymentsDesk::refundsTab);
    QAbstractButton* menuButton = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName().startsWith("Review refund request of ")) menuButton = b;
        return menuButton != nullptr;
    }));
    menuButton->click();
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible(); }));
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(popup && popup->parent());
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->text(QAccessible::Name), menuButton->accessibleName());
    QStringList items;
    for (int i = 0; i < popup->childCount(); ++i) items << popup->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(items.contains(QStringLiteral("Decline\u2026"))) << items.join(" | ").toStdString();
    menu->close();
}

}  // namespace

namespace {

// Pixels that differ between two pictures of one size, leaving out `margin` pixels at the edges.
int paymentsInnerDifference(const QImage& a, const QImage& b, int margin) {
    int n = 0;
    for (int y = margin; y < qMin(a.height(), b.height()) - margin; ++y)
        for (int x = margin; x < qMin(a.width(), b.width()) - margin; ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// A row's filled "Charge card" button reached by Tab shows its focus inside its fill (the accent
// ring around its edge melts into the fill), in light and dark.
TEST_F(PaymentsViews, AFilledRowButtonShowsKeyboardFocusInsideItsFill) {
    QWidget window;
    auto* view = showDesk(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.invoices && !desk.loadInFlight; }));
    const QString name = "Charge card " + desk.invoices->invoices.at(1).client_name;
    QAbstractButton* charge = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (charge = shownButton(view, name)) && charge->isEnabled(); }));
    QAbstractButton* markPaid = shownButton(view, "Mark paid " + desk.invoices->invoices.at(1).client_name);
    ASSERT_TRUE(markPaid);
    plaza::test::inLightAndDark([&](const QString& scheme) {
        SCOPED_TRACE(scheme.toStdString());
        markPaid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return markPaid->hasFocus(); }));
        // grab() paints the button as it is now: nothing to wait for once the focus has moved.
        const QImage plain = charge->grab().toImage();
        charge->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return charge->hasFocus(); }));
        const QImage focused = charge->grab().toImage();
        ASSERT_EQ(plain.size(), focused.size());
        // Inside the outer ring (its 3 pixels at the edge) the focus still shows.
        EXPECT_GT(paymentsInnerDifference(plain, focused, 3 * int(plain.devicePixelRatio())), 40);
    });
}

}  // namespace

namespace {

// After a refund request is declined from its Review menu, the keyboard stays in the desk (it
// went to the window's first control, the sidebar in the shipped client).
// The keyboard comes back to the row it left: Escape on the card charge's review returns it to
// that row's "Charge card", and once "Mark invoice paid" has closed the invoice (it leaves the
// list) it goes to the next row's first button, never to the tabs above.
TEST_F(PaymentsViews, AfterAnInvoiceSheetTheKeyboardIsBackOnItsRow) {
    QWidget window;
    auto* view = showDesk(window, {1180, 820});
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.invoices && desk.invoices->invoices.size() >= 3 && !desk.loadInFlight; }));
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString(); };
    const auto sheetUp = [&](QPointer<QDialog>& sheet) {
        return waitUntil([&] { return (sheet = view->openSheet()) && sheet->isVisible(); });
    };
    // The window manager gives the window back its activation once a sheet is gone.
    const auto backInWindow = [&] {
        if (QApplication::activeWindow() != &window) window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };

    // Charge card, the review, then Escape (twice: back to the cards, then out).
    const PlazaOpenInvoice second = desk.invoices->invoices.at(1);
    const QString charge = QStringLiteral("Charge card ") + second.client_name;
    QAbstractButton* opener = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (opener = shownButton(view, charge)) && opener->isEnabled(); }));
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    QPointer<QDialog> sheet;
    ASSERT_TRUE(sheetUp(sheet));
    ASSERT_TRUE(waitUntil([&] { return desk.chargeCards.has_value() && !desk.chargeCards->isEmpty(); }));
    desk.set(&PlazaPaymentsDesk::selectedCardID, desk.chargeCards->first().payment_profile_id);
    desk.set(&PlazaPaymentsDesk::chargeStep, QStringLiteral("Review"));
    ASSERT_TRUE(waitUntil([&] { return shownConfirmCharge(sheet) != nullptr; }));
    for (int i = 0; i < 3 && sheet; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return !view->openSheet(); }));
    ASSERT_TRUE(backInWindow());
    EXPECT_TRUE(waitUntil([&] { return focusName() == charge; })) << focusName().toStdString();

    // Mark paid on the first row, reviewed and confirmed: the invoice leaves the list.
    const PlazaOpenInvoice first = desk.invoices->invoices.at(0);
    const PlazaOpenInvoice next = desk.invoices->invoices.at(1);
    ASSERT_TRUE(waitUntil([&] { return (opener = shownButton(view, "Mark paid " + first.client_name)) && opener->isEnabled(); }));
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_TRUE(sheetUp(sheet));
    QLineEdit* ref = nullptr;
    for (auto* e : sheet->findChildren<QLineEdit*>())
        if (e->isVisible() && e->accessibleName().startsWith("How was it paid?")) ref = e;
    ASSERT_TRUE(ref);
    QTest::keyClicks(ref, QStringLiteral("Check 1043"));
    QAbstractButton* review = shownButton(sheet, "Review");
    ASSERT_TRUE(review && review->isEnabled());
    QTest::mouseClick(review, Qt::LeftButton);
    QAbstractButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (confirm = shownButton(top, "Mark invoice paid")) && qobject_cast<QPushButton*>(confirm)) return true;
        return false;
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        if (desk.busy || desk.loadInFlight || !desk.invoices) return false;
        for (const auto& inv : desk.invoices->invoices)
            if (inv.id == first.id) return false;
        return true;
    }));
    ASSERT_TRUE(backInWindow());
    EXPECT_TRUE(waitUntil([&] {
        return focusName() == "Charge card " + next.client_name || focusName() == "Mark paid " + next.client_name;
    })) << focusName().toStdString();
}

TEST_F(PaymentsViews, AfterADeclineTheKeyboardStaysInTheDesk) {
    QWidget window;
    window.resize(1280, 820);
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Work with Quill"), &window);
    sidebar->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(sidebar);
    auto* view = new NativePaymentsView(client.api, [] {}, nullptr, &clock, &window);
    layout->addWidget(view, 1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.refunds && !desk.loadInFlight; }));
    desk.setTab(PlazaPaymentsDesk::refundsTab);
    QAbstractButton* review = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
            if (!review && b->isVisible() && b->isEnabled() && b->accessibleName().startsWith("Review refund request of ")) review = b;
        return review != nullptr;
    }));
    review->setFocus(Qt::TabFocusReason);
    QTest::keyClick(review, Qt::Key_Space);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QAction* decline = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith("Decline")) decline = a;
    ASSERT_TRUE(decline);
    decline->trigger();
    menu->close();
    QPointer<QDialog> sheet;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = view->openSheet()) && sheet->isVisible(); }));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QAbstractButton* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (confirm = shownButton(sheet, "Decline request")) && confirm->isEnabled(); }));
    const int before = postsUnder(client.server, "/api/payments-terminal/refund-requests/");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet && !desk.busy && !desk.loadInFlight; }));
    EXPECT_EQ(postsUnder(client.server, "/api/payments-terminal/refund-requests/"), before + 1);
    // The window manager gives the window back its activation once the sheet is gone.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget* f = QApplication::focusWidget();
        return f && view->isAncestorOf(f);
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() + " " +
                                              QApplication::focusWidget()->metaObject()->className()
                                        : std::string("no focus"));
}

}  // namespace

namespace {

// The desk's confirmations (a plan cancelled, a new plan started, a refund request sent) are
// pressed, never defaulted into: Return on each as it opens sends nothing.
TEST_F(PaymentsViews, ReturnInNoDeskConfirmationWritesAnything) {
    QWidget window;
    auto* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.schedules && desk.ledger && desk.refunds && !desk.loadInFlight; }));
    std::optional<PlazaPaymentSchedule> plan;
    for (const PlazaPaymentSchedule& p : desk.schedules->plans)
        if (!plan && desk.canManage(p)) plan = p;
    ASSERT_TRUE(plan);
    std::optional<PlazaPayment> refundable;
    const PlazaPaymentRefundState state = desk.refundState();
    for (const PlazaPayment& p : *desk.ledger)
        if (!refundable && desk.canOfferRefund(p, state)) refundable = p;
    ASSERT_TRUE(refundable);
    const struct {
        const char* name;
        std::function<void()> open;
        QByteArray path;
    } cases[] = {
        {"plan cancelled", [&] { desk.askScheduleChange(*plan, QStringLiteral("cancel")); }, "/api/payments-terminal/"},
        {"new plan",
         [&] {
             desk.prepareNewSchedule();
             desk.showingNewSchedule = false;
             desk.scheduleClientID = QStringLiteral("c-1");
             desk.scheduleDescription = QStringLiteral("Monthly care");
             desk.scheduleAmount = QStringLiteral("120.00");
             desk.set(&PlazaPaymentsDesk::confirmingNewSchedule, true);
         },
         "/api/payments-terminal/"},
        {"refund request",
         [&] {
             desk.openRefundRequest(*refundable);
             desk.refundReason = QStringLiteral("Charged twice");
             desk.showingRefundRequest = false;
             desk.set(&PlazaPaymentsDesk::showingRefundRequestConfirm, true);
         },
         "/api/payments-terminal/refund-requests"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = postsUnder(client.server, c.path);
        c.open();
        QPointer<QDialog> dialog;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = view->openConfirmation()) && dialog->isVisible(); }));
        auto* confirmation = qobject_cast<PlazaDialog*>(dialog.data());
        ASSERT_TRUE(confirmation && confirmation->actionButton());
        EXPECT_FALSE(confirmation->actionButton()->isDefault());
        QWidget* focused = dialog->focusWidget() ? dialog->focusWidget() : dialog.data();
        EXPECT_NE(focused, confirmation->actionButton());
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_EQ(postsUnder(client.server, c.path), before);
        if (dialog) dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog && !view->openConfirmation(); }));
    }
}

}  // namespace

namespace {

// A charge that never reached the service, its invoice still listed: no read can tell, so the
// invoices page shows its notice with "I checked", which lets the invoice be charged again.
TEST_F(PaymentsViews, AChargeNoReadCanTellIsLiftedByICheckedOnTheInvoicesPage) {
    QWidget window;
    NativePaymentsView* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.invoices && !desk.loadInFlight; }));
    const PlazaOpenInvoice inv = desk.invoices->invoices.at(1);
    QAbstractButton* confirm = reachChargeReview(view, inv);
    ASSERT_TRUE(confirm);
    client.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST",
                            "/api/payments-terminal/charge");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !desk.busy && !desk.showingCharge && !view->openSheet(); }));
    desk.load();
    ASSERT_TRUE(waitUntil([&] { return !desk.loadInFlight; }));
    QAbstractButton* checked = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (checked = shownButton(view, "I checked")) != nullptr; }));
    EXPECT_TRUE(checked->accessibleDescription().startsWith("Charge result unclear for " + inv.client_name))
        << checked->accessibleDescription().toStdString();
    EXPECT_TRUE(checked->focusPolicy() & Qt::TabFocus);
    QAbstractButton* charge = shownButton(view, "Charge card " + inv.client_name);
    ASSERT_TRUE(charge);
    EXPECT_FALSE(charge->isEnabled());
    QTest::mouseClick(checked, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        QAbstractButton* c = shownButton(view, "Charge card " + inv.client_name);
        return c && c->isEnabled() && !shownButton(view, "I checked");
    }));
    EXPECT_EQ(posts(client.server, "/api/payments-terminal/charge"), 1);
}

}  // namespace

namespace {

// Escape in "Start this recurring charge?" goes back to the form with everything it held, its
// review button under the keyboard; Cancel there ends the plan. Neither sends anything.
TEST_F(PaymentsViews, EscapeInTheNewPlansConfirmationGoesBackToTheFilledForm) {
    QWidget window;
    auto* view = showDesk(window);
    PlazaPaymentsDesk& desk = view->desk();
    ASSERT_TRUE(waitUntil([&] { return desk.schedules && !desk.loadInFlight; }));
    desk.setTab(PlazaPaymentsDesk::schedulesTab);
    desk.prepareNewSchedule();
    desk.scheduleClientQuery = QStringLiteral("cedar");
    desk.searchScheduleClients();
    ASSERT_TRUE(waitUntil([&] { return !desk.scheduleClients.isEmpty(); }));
    desk.set(&PlazaPaymentsDesk::scheduleClientID, desk.scheduleClients.first().id);
    desk.loadScheduleCards(desk.scheduleClientID);
    ASSERT_TRUE(waitUntil([&] { return !desk.scheduleCardID.isEmpty(); }));
    const QString cardID = desk.scheduleCardID;
    desk.set(&PlazaPaymentsDesk::scheduleDescription, QStringLiteral("Monthly care"));
    desk.set(&PlazaPaymentsDesk::scheduleAmount, QStringLiteral("120.00"));
    desk.set(&PlazaPaymentsDesk::scheduleCadence, QStringLiteral("quarterly"));
    desk.set(&PlazaPaymentsDesk::scheduleStart, QStringLiteral("2027-01-04"));
    const int before = postsUnder(client.server, "/api/payments-terminal/plans");

    const auto reviewFromTheForm = [&]() -> QPointer<QDialog> {
        QAbstractButton* review = nullptr;
        if (!QTest::qWaitFor([&] {
                review = view->openSheet() ? shownButton(view->openSheet(), "Review schedule") : nullptr;
                return review && review->isEnabled();
            }))
            return nullptr;
        review->click();
        QPointer<QDialog> dialog;
        if (!QTest::qWaitFor([&] { return (dialog = view->openConfirmation()) && dialog->isVisible(); })) return nullptr;
        return dialog;
    };
    QPointer<QDialog> dialog = reviewFromTheForm();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(qobject_cast<PlazaDialog*>(dialog.data()));
    EXPECT_EQ(qobject_cast<PlazaDialog*>(dialog.data())->titleLabel()->text(), "Start this recurring charge?");
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
    QPointer<QDialog> sheet;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog && (sheet = view->openSheet()) != nullptr; }))
        << "dialog " << bool(dialog) << " showing " << desk.showingNewSchedule << " confirming " << desk.confirmingNewSchedule;
    EXPECT_FALSE(desk.confirmingNewSchedule);
    EXPECT_TRUE(desk.showingNewSchedule);
    // The form as it was filled, drawn so.
    EXPECT_EQ(desk.scheduleClientQuery, "cedar");
    EXPECT_EQ(desk.scheduleCardID, cardID);
    EXPECT_EQ(desk.scheduleDescription, "Monthly care");
    EXPECT_EQ(desk.scheduleAmount, "120.00");
    EXPECT_EQ(desk.scheduleCadence, "quarterly");
    EXPECT_EQ(desk.scheduleStart, "2027-01-04");
    QStringList shown;
    for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
        if (e->isVisible()) shown << e->text();
    for (QComboBox* c : sheet->findChildren<QComboBox*>())
        if (c->isVisible()) shown << c->currentText();
    for (const char* value : {"cedar", "Monthly care", "120.00", "2027-01-04", "Every 3 months"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(value))) << value << " in " << shown.join(" | ").toStdString();
    QAbstractButton* review = shownButton(sheet, "Review schedule");
    ASSERT_TRUE(review);
    EXPECT_EQ(sheet->focusWidget(), review);

    // Cancel in the confirmation ends the plan.
    dialog = reviewFromTheForm();
    ASSERT_TRUE(dialog);
    QAbstractButton* cancel = shownButton(dialog, "Cancel");
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog && !view->openConfirmation(); }));
    QApplication::processEvents();
    EXPECT_FALSE(view->openSheet());
    EXPECT_FALSE(desk.showingNewSchedule);
    EXPECT_EQ(postsUnder(client.server, "/api/payments-terminal/plans"), before);
}

}  // namespace

namespace {

// The desk's page in the smallest window (1000 × 600) is 510 × 529 beside the sidebar and the
// section column, 936 × 529 with the sidebar in its narrow form and the column aside.
// At every page width from 500 up the tabs keep their whole names (wrapping onto another line
// when one is too short for them), and so do History's clients (wrapping within their row).
TEST_F(PaymentsViews, TheTabsAndHistorysNamesFitAtEveryPageWidthFrom500) {
    NativePaymentsView view(client.api, [] {}, nullptr, &clock);
    view.resize(510, 529);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.desk().ledger && view.desk().externalBalance && !view.desk().loadInFlight; }));
    view.desk().setTab(PlazaPaymentsDesk::historyTab);
    ASSERT_TRUE(waitUntil([&] { return view.historyList() && view.historyList()->isVisible(); }));
    ASSERT_EQ(view.tabStrip()->names().size(), 5);
    const QFont strong = PlazaTokens::Typeface::bodyStrong();
    for (const int width : {500, 510, 560, 620, 700, 800, 936, 1000, 1180}) {
        SCOPED_TRACE(width);
        view.resize(width, 529);
        plaza::test::settleLayouts(&view);
        QList<QRect> taken;
        for (const QString& name : view.tabStrip()->names()) {
            PlazaSegment* tab = view.tabStrip()->segment(name);
            ASSERT_TRUE(tab);
            const QRect at(tab->mapTo(&view, QPoint(0, 0)), tab->size());
            EXPECT_TRUE(tab->isVisible()) << name.toStdString();
            EXPECT_GE(at.width(), tab->sizeHint().width()) << name.toStdString();
            EXPECT_GE(at.left(), 0) << name.toStdString();
            EXPECT_LE(at.right(), width - 24) << name.toStdString();
            for (const QRect& other : taken) EXPECT_FALSE(other.intersects(at)) << name.toStdString();
            EXPECT_TRUE(view.tabStrip()->rect().contains(QRect(tab->pos(), tab->size()))) << name.toStdString();
            taken << at;
        }
        QListView* list = view.historyList();
        ASSERT_GT(list->model()->rowCount(), 3);
        const QList<PlazaPayment> shown = view.desk().matchingPayments();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const PlazaPayment& payment = shown.at(row);
            const QString name = payment.client_name.value_or(QStringLiteral("No client linked"));
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            const auto layout = plaza::payments::historyRowLayout(
                QRectF(rect), name, NativePaymentsView::niceDate(payment.paid_on),
                view.desk().refundState().pill(payment.id, payment.status, payment.amount).text, payment.isVerifiedByProcessor());
            EXPECT_EQ(layout.nameLines.join(u' ').toStdString(), name.toStdString());
            for (qsizetype i = 0; i < layout.nameLines.size(); ++i) {
                EXPECT_LE(QFontMetricsF(strong).horizontalAdvance(layout.nameLines[i]), layout.nameRects[i].width() + 0.5)
                    << name.toStdString();
                EXPECT_TRUE(QRectF(rect).contains(layout.nameRects[i])) << name.toStdString();
            }
            EXPECT_GE(rect.height(), int(layout.height)) << name.toStdString();
            EXPECT_LE(layout.amount.right(), rect.right() + 1);
        }
    }
    // As drawn in the 1000 × 600 window, with the section column and with the narrow sidebar.
    for (const auto& [size, name] : {std::pair{QSize(510, 529), QStringLiteral("desk-history-1000x600")},
                                     std::pair{QSize(936, 529), QStringLiteral("desk-history-1000x600-wide-page")}}) {
        view.resize(size);
        plaza::test::settleLayouts(&view);
        // The page scrolled to the list, under the tab row.
        QScrollArea* page = nullptr;
        for (QWidget* w = view.historyList(); w && !page; w = w->parentWidget()) page = qobject_cast<QScrollArea*>(w);
        ASSERT_TRUE(page);
        page->verticalScrollBar()->setValue(view.historyList()->mapTo(page->widget(), QPoint(0, 0)).y() - 40);
        const QString failures = plaza::test::compareInLightAndDark("payments", name, [&] {
            if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
            QTest::qWait(30);
            return plaza::test::grab(&view);
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
}

}  // namespace
