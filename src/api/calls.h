// The calls family: the call log, the calling-line settings, saving one's own cell, and the
// download of one recording.
#pragma once

#include "api/plaza_api.h"
#include "records/calls.h"

// Largest recording the client downloads (20 MiB).
inline constexpr qint64 plazaMaxRecordingBytes = 20 * 1024 * 1024;

// GET /api/calls: the call log, in the service's order (newest first).
QCoro::Task<QList<PlazaCustomerCall>> callLog(PlazaAPI& api, PlazaCancellation* cancel = nullptr);
// GET /api/calls/settings.
QCoro::Task<PlazaCallSettings> callSettings(PlazaAPI& api, PlazaCancellation* cancel = nullptr);
// POST /api/calls/settings {user_id, cell}, both sent as given.
QCoro::Task<PlazaCallSettings> saveCallCell(PlazaAPI& api, QString userID, QString cell);
// GET /api/calls/recordings/<id> as raw bytes, at most plazaMaxRecordingBytes.
QCoro::Task<QByteArray> callRecording(PlazaAPI& api, QString id);
