// The Payroll tab in the client as main.cpp assembles it: Bookkeeping, then its Payroll page,
// a missing rate fixed in the pay settings sheet, and the period approved through its
// confirmation, all through the widgets.
#include "shipped_client.h"

#include "app/sidebar.h"
#include "design/buttons.h"
#include "design/dialogs.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
template <class T> T* visiblePayrollChild(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if ((w->accessibleName() == name || w->property("text").toString() == name) && w->isVisible()) return w;
    return nullptr;
}
QWidget* anyWindowWith(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && visiblePayrollChild<QWidget>(top, name)) return top;
    return nullptr;
}
}  // namespace

TEST(ApplicationPayroll, FixARateAndApproveThePeriod) {
    PlazaShippedClient c;
    c.serveSandbox(QStringLiteral("u-1"));
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    NativeSidebarRow* bookkeeping = c.sidebarRow(QStringLiteral("Bookkeeping"));
    ASSERT_TRUE(bookkeeping);
    QTest::mouseClick(bookkeeping, Qt::LeftButton);
    QAbstractButton* payroll = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (payroll = visiblePayrollChild<QAbstractButton>(c.window(), "Payroll")) != nullptr; }));
    QTest::mouseClick(payroll, Qt::LeftButton);

    QAbstractButton* edit = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return (edit = visiblePayrollChild<QAbstractButton>(c.window(), "Edit pay settings of Daniel Okafor")) && edit->isEnabled(); }));
    QAbstractButton* approve = visiblePayrollChild<QAbstractButton>(c.window(), "Approve this pay period");
    ASSERT_TRUE(approve);
    EXPECT_FALSE(approve->isEnabled());  // a line needs a rate
    edit->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = anyWindowWith("Hourly rate in USD")) != nullptr; }));
    auto* rate = visiblePayrollChild<QLineEdit>(sheet, "Hourly rate in USD");
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->text(), "0.00");
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("40"));
    auto* save = visiblePayrollChild<QAbstractButton>(sheet, "Save pay settings");
    ASSERT_TRUE(save && save->isEnabled());
    save->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        approve = visiblePayrollChild<QAbstractButton>(c.window(), "Approve this pay period");
        return approve && approve->isEnabled() && !anyWindowWith("Hourly rate in USD");
    }));
    approve->click();
    QWidget* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (confirm = anyWindowWith("Approve payroll")) != nullptr; }));
    visiblePayrollChild<QAbstractButton>(confirm, "Approve payroll")->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return visiblePayrollChild<QAbstractButton>(c.window(), "Reopen this pay period") != nullptr; }));
}
