// Room huddle operations: join, leave, publish one's own state, and the visible huddles.
#pragma once

#include "api/plaza_api.h"
#include "records/huddle.h"

// POST /api/rooms/<room>/huddle/join {video: false[, invite]}.
QCoro::Task<PlazaHuddleJoined> joinHuddle(PlazaAPI& api, QString roomID, QList<QString> invite = {});
// POST /api/rooms/<room>/huddle/leave {sid}.
QCoro::Task<void> leaveHuddle(PlazaAPI& api, QString roomID, QString sid);
// POST /api/rooms/<room>/huddle/state {sid, muted/video/screen}; other keys of `values` are dropped.
QCoro::Task<void> setHuddleState(PlazaAPI& api, QString roomID, QString sid, QMap<QString, bool> values);
// GET /api/huddles.
QCoro::Task<PlazaHuddleList> huddles(PlazaAPI& api);
