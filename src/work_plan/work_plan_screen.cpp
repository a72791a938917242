/*
 * Registers a builder for the work plan and one for the calendar. Each makes a new view on the
 * heap from the request's API, sign-out callback, clipboard and URL opener, and returns it without
 * a parent, so ownership passes to the caller.
 */
#include "work_plan/work_plan_screen.h"

#include "api/plaza_api.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_registry.h"
#include "work_plan/schedule_view.h"
#include "work_plan/work_plan_view.h"

void registerWorkPlanScreens(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::workPlan, [](const PlazaScreenRequest& request) -> QWidget* {
        // The handoffs run when the user acts, long after the builder has returned, so they hold a
        // pointer to the request's actions, which has to outlive the view.
        const PlazaRouterActions* actions = &request.actions;
        PlazaWorkPlanModel::Handoffs handoffs{
            [actions] { actions->openChat(); }, [actions] { actions->openMaintenance(); },
            [actions] { actions->openMaintenance(); }, [actions] { actions->openMarketScan(); }};
        const QDateTime now = request.clock ? request.clock->now() : QDateTime::currentDateTime();
        const QString self = request.api.session() ? request.api.session()->id : QString();
        return new NativeWorkPlanView(request.api, std::move(handoffs), request.signedOut, now.toLocalTime(), self,
                                      request.clipboard, request.urlOpener);
    });
    registry.setBuilder(PlazaScreenView::schedule, [](const PlazaScreenRequest& request) -> QWidget* {
        PlazaClock* clock = request.clock;
        PlazaScheduleModel::Clock now = [clock] { return clock ? clock->now() : QDateTime::currentDateTimeUtc(); };
        return new NativeScheduleView(request.api, request.auth, request.signedOut, std::move(now), request.clipboard,
                                      request.urlOpener);
    });
}
