// The work plan in the client as main.cpp assembles it, against the sandbox: opened from the
// Plaza menu, the Dialer tab picked in the strip, "Call this lead" confirmed in the live-call
// dialog, and the call's outcome saved with its call id; the queue then moves on to the next lead.
#include "shipped_client.h"

#include "design/buttons.h"
#include "design/headers.h"
#include "work_plan/plan_list.h"
#include "work_plan/schedule_view.h"
#include "work_plan/work_plan_view.h"

#include <QComboBox>
#include <QMessageBox>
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

    // "Call this lead" asks first; the dialog's call button names the lead's phone.
    PlazaButton* call = planNamed<PlazaButton>(page, "Call this lead");
    ASSERT_TRUE(call);
    ASSERT_TRUE(call->isEnabled());
    QTest::mouseClick(call, Qt::LeftButton);
    QMessageBox* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        confirm = qobject_cast<QMessageBox*>(page->callConfirm());
        return confirm && confirm->isVisible();
    }));
    EXPECT_EQ(confirm->text(), "Start a live call?");
    EXPECT_TRUE(confirm->windowModality() == Qt::WindowModal);
    QAbstractButton* callPhone = nullptr;
    for (QAbstractButton* b : confirm->buttons())
        if (b->accessibleName() == "Call " + lead.phone) callPhone = b;
    ASSERT_TRUE(callPhone);
    QTest::mouseClick(callPhone, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return page->model().lastCallID().has_value(); }));
    EXPECT_EQ(page->model().error(), "Call started. Record the outcome when it ends.");
    const QString callID = *page->model().lastCallID();

    // The outcome by keyboard: "Not interested" takes the lead off the queue.
    QComboBox* outcome = planNamed<QComboBox>(page, "Outcome");
    ASSERT_TRUE(outcome);
    outcome->setFocus();
    while (outcome->currentData().toString() != "not_interested") QTest::keyClick(outcome, Qt::Key_Down);
    EXPECT_EQ(page->model().outcome(), "not_interested");
    PlazaButton* save = planNamed<PlazaButton>(page, "Save outcome");
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return page->model().leadDetail() && page->model().leadDetail()->id != lead.id && !page->model().busy(); }));

    QJsonObject sent;
    for (const PlazaHttpRequest& r : c.server.requests())
        if (r.method == "POST" && r.path == "/api/sales/leads/" + lead.id.toUtf8() + "/outcome") sent = r.json();
    EXPECT_EQ(sent.value("outcome").toString(), "not_interested");
    EXPECT_EQ(sent.value("call_id").toString(), callID);
    for (const PlazaSalesLead& l : page->model().leads()->leads) EXPECT_NE(l.id, lead.id);
}

// The calendar from the Plaza menu: connected for the owner, the week listed, "Join" opens the
// event's https meeting through the desktop's opener.
TEST(ApplicationWorkPlan, CalendarJoinsAMeeting) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calendar") != nullptr; }));
    c.action("Plaza", "Calendar")->trigger();
    NativeScheduleView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeScheduleView>();
        return page && !page->model().loading() && !page->model().events().isEmpty();
    }));
    EXPECT_TRUE(page->model().connected());
    EXPECT_TRUE(page->model().error().isEmpty()) << page->model().error().toStdString();
    PlazaPlanList* list = page->eventList();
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
