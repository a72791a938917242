// The user's Google connection as the service keeps it.
#pragma once

#include "api/plaza_api.h"
#include "records/session.h"

// GET /api/google/status: whether Google is set up for the workspace, the connected address
// and which Google services (gmail, calendar, …) are connected for the signed-in user.
QCoro::Task<PlazaGoogleConnectionStatus> googleStatus(PlazaAPI& api);
