// The owner's desk as a widget over the sandbox: the Payroll tab loads and hosts the pane it
// is handed (the pane's own confirmations are tested with the pane), the keyboard road from a
// painted row's button to its sheet, and a dismissed sheet clearing the field that presents it.
#include "books/books_list.h"
#include "books/owner_desk_view.h"

#include "api/payroll.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "platform/fake_seams.h"
#include "support/test_api.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Shown {
    PlazaTestClient c;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    NativeOwnerModel* m = nullptr;
    std::unique_ptr<NativeOwnerView> view;
    QWidget* pane = nullptr;

    explicit Shown(std::optional<QString> start) {
        c.signInSandbox("u-1");
        m = new NativeOwnerModel(c.api, {}, std::move(start), &clock);
        view = std::make_unique<NativeOwnerView>(m, [this](NativeOwnerModel& desk, QWidget* parent) {
            EXPECT_EQ(&desk, m);
            return pane = new QWidget(parent);
        }, nullptr);
        view->resize(1100, 800);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return !m->loading() && (m->books || m->payroll); }));
    }
    PlazaButton* button(QWidget* root, const QString& text) {
        for (PlazaButton* b : root->findChildren<PlazaButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }
    int requests(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : c.server.requests()) n += r.method == method;
        return n;
    }
};

TEST(OwnerDeskView, PayrollTabHostsThePaneItIsHanded) {
    Shown s(QStringLiteral("Payroll"));
    ASSERT_TRUE(s.m->payroll);
    EXPECT_EQ(s.m->selectedPeriod, s.m->payroll->period.start);
    ASSERT_TRUE(s.pane);
    EXPECT_TRUE(s.pane->isVisible());
}

TEST(OwnerDeskView, KeyboardReachesARowsButtonAndEscapeDismissesItsSheet) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    NativeBooksList* bills = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Open bills") bills = l;
    ASSERT_TRUE(bills);
    bills->setFocus();
    bills->setCurrentIndex(bills->model()->index(0, 0));
    QTest::keyClick(bills, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    EXPECT_TRUE(s.m->settlingBill);
    EXPECT_EQ(s.view->sheet()->width(), 520);
    QTest::keyClick(s.view->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s.view->sheet(); }));
    EXPECT_FALSE(s.m->settlingBill);

    // A register row opens in place with Space; Enter then offers its reversal.
    NativeBooksList* reg = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Ledger register") reg = l;
    ASSERT_TRUE(reg);
    int row = -1;
    for (int i = 0; i < reg->rows()->rowCount() && row < 0; ++i)
        if (!reg->rows()->row(i)->innerAction.isEmpty()) row = i;
    ASSERT_GE(row, 0);
    const int closedHeight = reg->height();
    reg->setFocus();
    reg->setCurrentIndex(reg->model()->index(row, 0));
    QTest::keyClick(reg, Qt::Key_Space);
    EXPECT_GT(reg->height(), closedHeight);
    QTest::keyClick(reg, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    ASSERT_TRUE(s.m->correctingBook);
    EXPECT_EQ(s.m->correctingBook->kind, NativeOwnerModel::BookCorrection::Kind::entry);
    EXPECT_EQ(s.m->correctionDate, "2026-12-16");
    QTest::keyClick(s.view->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s.view->sheet(); }));

    // A recorded bill opens to its stored lines in position order, each with its account.
    NativeBooksList* records = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Recorded bills and invoices") records = l;
    ASSERT_TRUE(records);
    records->setFocus();
    records->setCurrentIndex(records->model()->index(0, 0));
    QTest::keyClick(records, Qt::Key_Right);
    const NativeBooksRow* bill = records->rows()->row(0);
    ASSERT_EQ(bill->lines.size(), 2);
    EXPECT_EQ(bill->lines[0].left, "Professional seats");
    EXPECT_EQ(bill->lines[0].detail, "3.5 \u00D7 $100.00 \u00B7 Software");
    EXPECT_EQ(bill->lines[1].amount, "$100.00");
    EXPECT_EQ(bill->innerAction, "Void");
}

}  // namespace
