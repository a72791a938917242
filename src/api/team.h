// Team and account operations: new members, renaming one's own account, access changes, the
// team list and ending one's other sign-ins.
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/people.h"
#include "records/team.h"

// POST /api/team {name, email, role[, apps]}. The role must be exactly "member" or "admin"
// (anything else fails with invalidResponse before sending); `apps` goes only with "member".
QCoro::Task<PlazaCreatedID> createTeamMember(PlazaAPI& api, QString name, QString email, QString role,
                                             QList<QString> apps);
// PATCH /api/team/me {name}, then reads the session again so the new name reaches the screens.
// Once the service has accepted the rename the call succeeds even when that read fails (the
// published session then takes the saved name); only a lost session still fails it.
QCoro::Task<void> renameMyAccount(PlazaAPI& api, QString name);
// PATCH /api/team/<id>/access {apps}: the list, or an explicit null when none is given.
QCoro::Task<void> updateTeamAccess(PlazaAPI& api, QString id, std::optional<QList<QString>> apps);
// GET /api/team: the team list.
QCoro::Task<QList<PlazaTeammate>> teammates(PlazaAPI& api);
// GET /api/team/me: the user's own account.
QCoro::Task<PlazaAccount> myAccount(PlazaAPI& api);
// GET /api/team/overview: every member with their access, and the grantable areas (the
// business owner only; anyone else is refused by the service).
QCoro::Task<PlazaTeamOverview> teamOverview(PlazaAPI& api);
// PATCH /api/team/<id> {name, role, active}: changes another member's account.
QCoro::Task<void> updateTeamMember(PlazaAPI& api, QString id, QString name, QString role, bool active);
// DELETE /api/team/me/sessions {}: ends the user's other sign-ins.
QCoro::Task<PlazaSessionsEnded> endOtherSessions(PlazaAPI& api);
