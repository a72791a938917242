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
#include "design/metrics.h"
#include "design/tokens.h"
#include "support/screenshot/screenshot.h"

#include <QAccessible>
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

// The work plan at the launch size and the smallest window, the sidebar held open at both: the
// tab row wraps so every tab shows whole beside and never under "More", and no Tab moves it;
// the rows stand within the page's margins as its header does; with the keyboard on a tab no
// row of the list is read as focused; the focused row's ring goes round its "Done" too.
TEST(ApplicationWorkPlan, TabsRowsAndRingAtTheLaunchSizeAndTheSmallestWindow) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    c.app->navigation().open(PlazaDestination(PlazaScreen::workPlan));
    NativeWorkPlanView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeWorkPlanView>();
        return page && page->model().plan().has_value() && planNamed<PlazaIconTab>(page, "Status report");
    }));
    PlazaPlanList* list = planNamed<PlazaPlanList>(page, "Follow ups");
    ASSERT_TRUE(list);
    QWidget* more = planNamed<QWidget>(page, "More");
    ASSERT_TRUE(more);
    PlazaButton* reminder = planNamed<PlazaButton>(page, "Reminder");
    ASSERT_TRUE(reminder);
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(c.window(), QPoint(0, 0)), w->size()); };
    for (QSize size : {QSize(1280, 820), QSize(1000, 600)}) {
        c.window()->resize(size);
        if (c.app->navigation().sidebarRail()) c.app->navigation().toggleSidebar();
        plaza::test::settleLayouts(c.window());
        const std::string at = std::to_string(size.width());
        const QRect pageRect = inWindow(page);
        QList<QRect> placed{inWindow(more)};
        for (PlazaIconTab* tab : page->findChildren<PlazaIconTab*>()) {
            if (!tab->isVisible()) continue;
            const QRect r = inWindow(tab);
            EXPECT_GE(r.width(), tab->sizeHint().width()) << at << " " << tab->title().toStdString() << " cut";
            EXPECT_TRUE(pageRect.contains(r)) << at << " " << tab->title().toStdString() << " outside the page";
            for (const QRect& other : placed)
                EXPECT_FALSE(r.intersects(other)) << at << " " << tab->title().toStdString() << " under another";
            placed << r;
        }
        // Tab from the first tab to the last keeps every tab where it was.
        PlazaIconTab* follow = planNamed<PlazaIconTab>(page, "Follow up");
        ASSERT_TRUE(follow);
        const QRect before = inWindow(follow);
        follow->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(inWindow(follow), before) << at;
        // With the keyboard on a tab (back from the list, which made a row current), no row of
        // the list reads as focused.
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list->currentIndex().isValid());
        follow->setFocus(Qt::TabFocusReason);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(a);
        for (int i = 0; i < a->childCount(); ++i) {
            if (QAccessibleInterface* row = a->child(i)) {
                EXPECT_FALSE(row->state().focused) << at << ": " << row->text(QAccessible::Name).toStdString();
            }
        }
        // The rows' right edge (their "Done") is the page's margin, where "Reminder" ends.
        const int margin = inWindow(reminder).right();
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QRect row = list->visualRect(list->model()->index(r, 0));
            const QRect rowInWindow(list->viewport()->mapTo(c.window(), row.topLeft()), row.size());
            EXPECT_LE(rowInWindow.right() - PlazaSpacing::l, margin) << at << " row " << r;
        }
    }
    // The focused row with a "Done": one ring round the whole row, none cut short before it.
    int doneRow = -1;
    for (int r = 0; r < list->model()->rowCount() && doneRow < 0; ++r)
        if (list->model()->index(r, 0).data(PlazaPlanRowModel::ActionRole).toString() == QLatin1String("Done")) doneRow = r;
    ASSERT_GE(doneRow, 0);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(doneRow, 0));
    plaza::test::inLightAndDark([&](const QString& scheme) {
        plaza::test::settleLayouts(c.window(), 300);
        const QRect row = list->visualRect(list->model()->index(doneRow, 0));
        const QRectF pill = PlazaPlanDelegate::actionRect(QRectF(row).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1),
                                                          QStringLiteral("Done"), false);
        const QImage shot = list->viewport()->grab().toImage();
        const QColor ring = PlazaTokens::primary.current();
        int ringPixels = 0;
        for (int x = int(pill.left()) - 9; x < int(pill.left()) - 1; ++x) {
            const QColor px = shot.pixelColor(int(x * shot.devicePixelRatio()), int(row.center().y() * shot.devicePixelRatio()));
            if (std::abs(px.red() - ring.red()) < 40 && std::abs(px.green() - ring.green()) < 40 &&
                std::abs(px.blue() - ring.blue()) < 40)
                ++ringPixels;
        }
        EXPECT_EQ(ringPixels, 0) << scheme.toStdString() << ": a ring stops before the row's Done";
    });
}
