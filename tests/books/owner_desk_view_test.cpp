// The owner's desk as a widget over the sandbox: the Payroll tab loads and hosts the pane it
// is handed, the two payroll confirmations (export writes the file; "Keep adjustment" sends
// nothing), the keyboard road from a painted row's button to its sheet, and a dismissed sheet
// clearing the field that presents it.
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

TEST(OwnerDeskView, PayrollTabAndItsConfirmations) {
    Shown s(QStringLiteral("Payroll"));
    ASSERT_TRUE(s.m->payroll);
    EXPECT_EQ(s.m->selectedPeriod, s.m->payroll->period.start);
    ASSERT_TRUE(s.pane);
    EXPECT_TRUE(s.pane->isVisible());

    // Removal: styled destructive, and Return presses "Keep adjustment", which changes nothing on
    // the service.
    PlazaPayrollLine::Adjustment adjustment;
    adjustment.id = "adj-1";
    s.m->removingAdjustment = adjustment;
    s.m->notify();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    auto* dialog = qobject_cast<PlazaDialog*>(s.view->confirmation());
    EXPECT_EQ(dialog->messageLabel()->text(), "The draft payroll total will be recalculated.");
    const int deletes = s.requests("DELETE");
    auto* keep = qobject_cast<QPushButton*>(s.button(dialog, "Keep adjustment"));
    auto* remove = qobject_cast<PlazaButton*>(s.button(dialog, "Remove adjustment"));
    ASSERT_TRUE(keep && remove);
    EXPECT_TRUE(keep->isDefault());
    EXPECT_FALSE(remove->isDefault());
    EXPECT_EQ(remove->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation(); }));
    EXPECT_FALSE(s.m->removingAdjustment);
    EXPECT_EQ(s.requests("DELETE"), deletes);

    // Export (of an approved period): the message names the period; confirming writes the
    // service's CSV to the file.
    if (s.m->payroll->period.status == "Draft") runTask(payrollAction(s.c.api, s.m->payroll->period.start, "approve"));
    runTask(s.m->load());
    QTemporaryDir dir;
    const QString path = dir.filePath("payroll.csv");
    s.m->pendingPayrollExportPath = path;
    s.m->notify();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    dialog = qobject_cast<PlazaDialog*>(s.view->confirmation());
    EXPECT_TRUE(dialog->messageLabel()->text().startsWith("Export " + s.m->payroll->period.start + " through "));
    QTest::mouseClick(s.button(dialog, "Export payroll CSV"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path) && !s.m->busy(); })) << s.m->error.toStdString();
    EXPECT_FALSE(s.m->pendingPayrollExportPath);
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
