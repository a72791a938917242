/*
 * Pairs with PLAZA_EXTERN_DECODERS in the header, which names the same nine records.
 */
#include "records/workplan.h"

PLAZA_DECODERS(PlazaTeamPlanViewer, PlazaWorkEntry, PlazaWorkPlan, PlazaAdminTask, PlazaAdminTasks, PlazaCoachNote, PlazaCall, PlazaCallsPage, PlazaReminderCreated)
