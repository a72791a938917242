// Work plan and team plan operations: plans, completing entries, reminders, company tasks,
// call listening and the snapshots.
#pragma once

#include "api/plaza_api.h"
#include "records/status.h"
#include "records/workplan.h"

// GET /api/work-plan[?person=<id>] (no query for an empty id).
QCoro::Task<PlazaWorkPlan> workPlan(PlazaAPI& api, QString person);
// Completes a reminder (by its reminder_id) or a completable task (by its id less "task:");
// any other entry fails with "This item cannot be completed here." before sending.
QCoro::Task<void> completeWorkEntry(PlazaAPI& api, PlazaWorkEntry entry);
// POST /api/work-plan/reminders {title, notes, due_at[, user_id]}.
QCoro::Task<void> createReminder(PlazaAPI& api, QString title, QString notes, QString dueAt,
                                 std::optional<QString> person = std::nullopt);
// GET /api/team-plan/calls[?person=<id>].
QCoro::Task<PlazaCallsPage> calls(PlazaAPI& api, QString person);
// GET /api/team-plan/team[?person=<id>].
QCoro::Task<PlazaTeamSnapshot> teamSnapshot(PlazaAPI& api, QString person);
// POST /api/team-plan/calls/<call id>/notes {body}.
QCoro::Task<PlazaCoachNote> addCoachNote(PlazaAPI& api, QString note, QString callID);
// POST /api/team-plan/tasks {title[, assignee_id]}.
QCoro::Task<PlazaAdminTask> createAdminTask(PlazaAPI& api, QString title, std::optional<QString> assignee);
// PATCH /api/team-plan/tasks/<task id> {status}.
QCoro::Task<PlazaAdminTask> updateAdminTask(PlazaAPI& api, PlazaAdminTask task, QString status);

// GET /api/team-plan/viewer, /api/team-plan/tasks and /api/team-plan/status.
QCoro::Task<PlazaTeamPlanViewer> teamPlanViewer(PlazaAPI& api);
QCoro::Task<PlazaAdminTasks> adminTasks(PlazaAPI& api);
QCoro::Task<PlazaStatusSnapshot> statusSnapshot(PlazaAPI& api);
