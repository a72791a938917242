// The Payroll tab in the client as main.cpp assembles it: Bookkeeping, then its Payroll page,
// a missing rate fixed in the pay settings sheet, and the period approved through its
// confirmation, all through the widgets.
#include "shipped_client.h"

#include "app/sidebar.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"

#include <QAbstractButton>
#include <QApplication>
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

TEST(ApplicationPayroll, SavingPaySettingsByKeyboardKeepsTheDeskBusyAndTheKeyboardInPlace) {
    PlazaShippedClient c;
    c.serveSandbox(QStringLiteral("u-1"));
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    QTest::mouseClick(c.sidebarRow(QStringLiteral("Bookkeeping")), Qt::LeftButton);
    QAbstractButton* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (page = visiblePayrollChild<QAbstractButton>(c.window(), "Payroll")) != nullptr; }));
    QTest::mouseClick(page, Qt::LeftButton);
    // The desk's own tabs.
    PlazaIconTab* books = nullptr;
    PlazaIconTab* payroll = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        books = visiblePayrollChild<PlazaIconTab>(c.window(), "Books");
        payroll = visiblePayrollChild<PlazaIconTab>(c.window(), "Payroll");
        return books && payroll && payroll->isSelected();
    }));
    // Opened on Payroll: the keyboard handed to the page is not on the tab not shown.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.window()->focusWidget() == payroll; }))
        << (c.window()->focusWidget() ? c.window()->focusWidget()->accessibleName().toStdString() : std::string("none"));
    // Books chosen, the keyboard on it; then "Payroll" chosen with the mouse.
    QTest::mouseClick(books, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return books->isSelected(); }));
    // The tab that lost the choice keeps no focus frame.
    books->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(payroll, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return payroll->hasFocus(); }));
    EXPECT_FALSE(books->hasFocus());

    QAbstractButton* edit = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return (edit = visiblePayrollChild<QAbstractButton>(c.window(), "Edit pay settings of Daniel Okafor")) && edit->isEnabled(); }));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Space);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = anyWindowWith("Hourly rate in USD")) != nullptr; }));
    auto* rate = visiblePayrollChild<QLineEdit>(sheet, "Hourly rate in USD");
    ASSERT_TRUE(rate);
    rate->setFocus(Qt::TabFocusReason);
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("1,040"));  // grouped as the Books desk takes it
    c.server.delayReplies("PATCH", "/api/payroll/people/", 700);
    QTest::keyClick(rate, Qt::Key_Return);
    // One busy for the desk: "Working…" in its header and Refresh disabled while it saves.
    QWidget* working = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (working = visiblePayrollChild<QWidget>(c.window(), "Working\u2026")) != nullptr; }));
    auto* refresh = visiblePayrollChild<QAbstractButton>(c.window(), "Refresh Payroll");
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->isEnabled());
    // Saved: the sheet closed, and the keyboard is back on the row's "Edit", not on the sidebar.
    // (The window's own focus: without a window manager the window is not activated again.)
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        QWidget* focused = c.window()->focusWidget();
        return !anyWindowWith("Hourly rate in USD") && refresh->isEnabled() && focused &&
               focused->accessibleName() == "Edit pay settings of Daniel Okafor";
    })) << "sheet " << (anyWindowWith("Hourly rate in USD") != nullptr) << " refresh " << refresh->isEnabled() << " focus "
        << (c.window()->focusWidget() ? c.window()->focusWidget()->accessibleName().toStdString() : std::string("none"));
    auto* approve = visiblePayrollChild<QAbstractButton>(c.window(), "Approve this pay period");
    ASSERT_TRUE(approve);
    EXPECT_TRUE(approve->isEnabled());
}
