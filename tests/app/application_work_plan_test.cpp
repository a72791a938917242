// The work plan in the client as main.cpp assembles it, against the sandbox: opened from the
// Plaza menu, the Dialer tab picked in the strip, "Call this lead" confirmed in the live-call
// dialog by keyboard, and the call's outcome saved with its call id; the queue then moves on to
// the next lead, and the keyboard stays on the card.
#include "shipped_client.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "work_plan/plan_list.h"
#include "work_plan/schedule_view.h"
#include "work_plan/work_plan_view.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

template <class T> T* planNamed(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

TEST(ApplicationWorkPlan, DialerCallConfirmAndOutcome) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Work plan") != nullptr; }));
    c.action("Plaza", "Work plan")->trigger();

    NativeWorkPlanView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeWorkPlanView>();
        return page && page->model().plan().has_value();
    }));
    EXPECT_EQ(page->model().tab(), "Follow up");

    PlazaIconTab* dialer = planNamed<PlazaIconTab>(page, "Dialer");
    ASSERT_TRUE(dialer);
    QTest::mouseClick(dialer, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return page->model().leadDetail().has_value(); }));
    const PlazaSalesLeadDetail lead = *page->model().leadDetail();

    // "Call this lead" asks first; the dialog's call button names the lead's phone. Return does
    // not place the call (Cancel has the focus), Tab then Space does.
    PlazaButton* call = planNamed<PlazaButton>(page, "Call this lead");
    ASSERT_TRUE(call);
    ASSERT_TRUE(call->isEnabled());
    call->setFocus();
    QTest::keyClick(call, Qt::Key_Space);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        confirm = page->callConfirm();
        return confirm && confirm->isVisible();
    }));
    EXPECT_EQ(confirm->titleLabel()->text(), "Start a live call?");
    EXPECT_TRUE(confirm->windowModality() == Qt::WindowModal);
    EXPECT_EQ(confirm->actionButton()->accessibleName(), "Call " + lead.phone);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return confirm->isActiveWindow(); }));
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_NE(first, confirm->actionButton());
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), confirm->actionButton());
    QTest::keyClick(confirm->actionButton(), Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return page->model().lastCallID().has_value(); }));
    EXPECT_EQ(page->model().error(), "Call started. Record the outcome when it ends.");
    const QString callID = *page->model().lastCallID();
    // The window the dialog belonged to has the keyboard again.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.window()->isActiveWindow(); }));

    // The outcome by keyboard: "Not interested" takes the lead off the queue.
    QComboBox* outcome = planNamed<QComboBox>(page, "Outcome");
    ASSERT_TRUE(outcome);
    outcome->setFocus();
    while (outcome->currentData().toString() != "not_interested") QTest::keyClick(outcome, Qt::Key_Down);
    EXPECT_EQ(page->model().outcome(), "not_interested");
    PlazaButton* save = planNamed<PlazaButton>(page, "Save outcome");
    ASSERT_TRUE(save);
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return page->model().leadDetail() && page->model().leadDetail()->id != lead.id && !page->model().busy(); }));
    // The card shows the next lead, and the keyboard is still on it.
    EXPECT_EQ(page->model().selectedLeadID(), page->model().leadDetail()->id);
    EXPECT_EQ(QApplication::focusWidget(), save);

    QJsonObject sent;
    for (const PlazaHttpRequest& r : c.server.requests())
        if (r.method == "POST" && r.path == "/api/sales/leads/" + lead.id.toUtf8() + "/outcome") sent = r.json();
    EXPECT_EQ(sent.value("outcome").toString(), "not_interested");
    EXPECT_EQ(sent.value("call_id").toString(), callID);
    for (const PlazaSalesLead& l : page->model().leads()->leads) EXPECT_NE(l.id, lead.id);
}

// The calendar by its shortcut, Ctrl+4, in the smallest window: connected for the owner, the
// week listed in order of start, each row with its day and time, "Join" opens the event's
// https meeting through the desktop's opener.
TEST(ApplicationWorkPlan, CalendarJoinsAMeeting) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    QWidget* window = c.window();
    window->resize(1000, 600);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calendar") != nullptr; }));
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_4, Qt::ControlModifier);
    NativeScheduleView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeScheduleView>();
        return page && !page->model().loading() && !page->model().events().isEmpty();
    }));
    EXPECT_TRUE(page->model().connected());
    EXPECT_TRUE(page->model().error().isEmpty()) << page->model().error().toStdString();
    PlazaPlanList* list = page->eventList();
    for (int row = 1; row < page->model().events().size(); ++row)
        EXPECT_LE(page->model().events().at(row - 1).startMs, page->model().events().at(row).startMs);
    for (int row = 0; row < list->rowModel().rowCount(); ++row) {
        EXPECT_FALSE(list->rowModel().shown(row).lead.isEmpty());
        EXPECT_FALSE(list->rowModel().shown(row).leadDetail.isEmpty());
    }
    int join = -1;
    for (int row = 0; row < list->rowModel().rowCount(); ++row)
        if (list->rowModel().shown(row).action == "Join") join = row;
    ASSERT_GE(join, 0);
    list->setFocus();
    list->setCurrentIndex(list->rowModel().index(join));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(c.urls.opened.isEmpty());
    EXPECT_EQ(c.urls.opened.last().scheme(), "https");
}
