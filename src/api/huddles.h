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
// POST /api/rooms/<room>/huddle/signal {sid, to, to_conn, type, data}: relays one signal (an offer,
// an answer or a batch of ICE candidates) to one participant's connection. One attempt; the
// engine decides about retries.
QCoro::Task<void> sendHuddleSignal(PlazaAPI& api, QString roomID, QString sid, QString to, QString toConn, QString type,
                                   PlazaHuddleSignalData data);
// POST /api/rooms/<room>/huddle/poll {sid, after, version, wait}: the signals for this session
// after `after` and the huddle's state, answered once there is news or after `wait` seconds.
QCoro::Task<PlazaHuddlePolled> pollHuddle(PlazaAPI& api, QString roomID, QString sid, qint64 after, qint64 version,
                                          int waitSeconds);
// GET /api/huddles.
QCoro::Task<PlazaHuddleList> huddles(PlazaAPI& api);
