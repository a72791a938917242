// A press lands where it was aimed, in the client as main.cpp assembles it: on the work plan,
// with Plaza failing a "Done", the notice that appears above the list moves the rows down, and a
// second press at the same spot a moment later does not mark the row that moved there.
#include "shipped_client.h"

#include "work_plan/plan_list.h"
#include "work_plan/work_plan_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Presses and releases the left button at a point of the screen, on the list's rows there now.
void clickAt(QWidget* viewport, QPoint global, ulong timestamp) {
    const QPoint at = viewport->mapFromGlobal(global);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(at), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QApplication::sendEvent(viewport, &e);
    }
}

int writesTo(const PlazaLoopbackServer& server) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests()) n += r.method != "GET" && r.path.startsWith("/api/work-plan/") ? 1 : 0;
    return n;
}

// The work plan opened on Follow up, with Plaza failing every "Done" before doing it.
struct FollowUp {
    PlazaShippedClient c;
    NativeWorkPlanView* page = nullptr;
    PlazaPlanList* list = nullptr;

    void open() {
        c.serveSandbox("u-1");
        c.start();
        ASSERT_TRUE(c.signedIn());
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Work plan") != nullptr; }));
        c.action("Plaza", "Work plan")->trigger();
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            page = c.shown<NativeWorkPlanView>();
            if (!page || !page->model().plan() || page->model().busy()) return false;
            for (PlazaPlanList* l : page->findChildren<PlazaPlanList*>())
                if (l->isVisible() && l->rowModel().rowCount() > 4) list = l;
            return list != nullptr;
        }));
        for (const char* verb : {"PATCH", "POST"})
            for (int i = 0; i < 4; ++i) c.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), verb, "/api/work-plan/");
        c.server.clearRequests();
    }
    // Where row `r`'s "Done" is on the screen, `dy` below its centre.
    QRect doneOf(int r) const {
        const QRectF row(list->visualRect(list->rowModel().index(r, 0)));
        return QRect(list->viewport()->mapToGlobal(PlazaPlanDelegate::actionRect(row, QStringLiteral("Done")).toRect().topLeft()),
                     PlazaPlanDelegate::actionRect(row, QStringLiteral("Done")).toRect().size());
    }
    bool done(int r) const { return list->rowModel().shown(r).action == QLatin1String("Done"); }
    int listTop() const { return list->viewport()->mapToGlobal(QPoint(0, 0)).y(); }
    // A press the page takes starts its write at once (the page is busy until it lands).
    void press(QPoint at, ulong t) {
        const int before = writesTo(c.server);
        clickAt(list->viewport(), at, t);
        if (page->model().busy()) waitUntil([&] { return writesTo(c.server) > before && !page->model().busy(); });
    }
};

}  // namespace

TEST(ApplicationPressAim, ASecondDoneOnARowThatMovedUnderThePointerMarksNothing) {
    // How far the failure's notice moves the list, measured once on a page of its own.
    int shift = 0;
    {
        FollowUp probe;
        probe.open();
        int r = 0;
        while (r < probe.list->rowModel().rowCount() && !probe.done(r)) ++r;
        ASSERT_LT(r, probe.list->rowModel().rowCount());
        const int top = probe.listTop();
        probe.press(probe.doneOf(r).center(), 1000000);
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return probe.listTop() != top; }));
        shift = probe.listTop() - top;
    }
    ASSERT_GT(shift, 0);
    // A row whose "Done" is, once the list has moved, where another row's "Done" was.
    FollowUp plan;
    plan.open();
    std::optional<QPoint> at;
    int aimed = -1;
    for (int r = 0; r < plan.list->rowModel().rowCount() && !at; ++r) {
        if (!plan.done(r)) continue;
        for (int below = r + 1; below < plan.list->rowModel().rowCount() && !at; ++below) {
            if (!plan.done(below)) continue;
            const QRect now = plan.doneOf(below);
            const QRect later = plan.doneOf(r).translated(0, shift);
            const QRect both = now & later;
            if (!both.isEmpty()) {
                at = both.center();
                aimed = below;
            }
        }
    }
    ASSERT_TRUE(at) << "no two rows whose buttons meet once the list moves by " << shift;
    const ulong t = 2000000;
    plan.press(*at, t);
    ASSERT_EQ(writesTo(plan.c.server), 1) << "the aimed row's Done went out";
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return plan.list->indexAt(plan.list->viewport()->mapFromGlobal(*at)).row() != aimed; }));
    // 0.2 s later, at the same spot: another row's Done is under the pointer now.
    plan.press(*at, t + 200);
    EXPECT_EQ(writesTo(plan.c.server), 1) << "the second press marked the row that moved under it";
}
