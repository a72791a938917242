// The user's Google connection as the service keeps it.
#pragma once

#include "api/plaza_api.h"
#include "records/session.h"

// GET /api/google/status: whether Google is set up for the workspace, the connected address
// and which Google services (gmail, calendar, …) are connected for the signed-in user.
QCoro::Task<PlazaGoogleConnectionStatus> googleStatus(PlazaAPI& api);
// POST /api/google/disconnect {}: disconnects the user's Google account (every service).
QCoro::Task<void> disconnectGoogle(PlazaAPI& api);
