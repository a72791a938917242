// Support board operations: tasks and subtasks, time, comments, files, saved views,
// recurring deliverables and client notes.
#pragma once

#include "api/plaza_api.h"
#include "records/support.h"

// Largest file a task takes or gives, in bytes (5 MB).
inline constexpr qint64 kPlazaSupportFileMaxBytes = 5 * 1024 * 1024;

QCoro::Task<PlazaSupportBoard> supportBoard(PlazaAPI& api);
QCoro::Task<PlazaSupportTaskDetail> supportTask(PlazaAPI& api, QString id);
QCoro::Task<PlazaSupportTask> createSupportTask(PlazaAPI& api, QString title, QString clientKey);
// The subtask belongs to the parent's client.
QCoro::Task<PlazaSupportTask> createSupportSubtask(PlazaAPI& api, QString title, PlazaSupportTask parent);
// field is "status" or "priority" (exactly); anything else fails with invalidResponse before
// sending. The task's version goes back with the change.
QCoro::Task<PlazaSupportTask> updateSupportTask(PlazaAPI& api, PlazaSupportTask task, QString field, QString value);
// timer is "start" or "stop".
QCoro::Task<void> trackSupportTime(PlazaAPI& api, QString id, QString timer);
QCoro::Task<void> logSupportTime(PlazaAPI& api, QString id, qint64 minutes, QString note);
QCoro::Task<void> addSupportTaskComment(PlazaAPI& api, QString id, QString body);
// Fails with "Choose a file up to 5 MB." before sending when the file is empty or larger.
QCoro::Task<PlazaSupportFile> attachSupportFile(PlazaAPI& api, QString id, QString name, QByteArray data);
QCoro::Task<QByteArray> downloadSupportFile(PlazaAPI& api, QString id);
QCoro::Task<PlazaSupportSavedView> renameSupportView(PlazaAPI& api, QString id, QString name, bool shared);
QCoro::Task<void> deleteSupportView(PlazaAPI& api, QString id);
// Stores a working state as a saved view: PATCH of the view with an id, POST of a new one
// without; `config` is the state's configuration object. An empty id is refused before sending.
QCoro::Task<PlazaSupportSavedView> saveSupportView(PlazaAPI& api, std::optional<QString> id, QString name,
                                                   QJsonObject config, bool shared);
// Adds a recurring deliverable; the reply's id. `nextDue` goes as typed.
QCoro::Task<QString> addSupportRecurring(PlazaAPI& api, QString clientKey, QString kind, QString title,
                                         qint64 everyDays, QString nextDue);
QCoro::Task<void> stopSupportRecurring(PlazaAPI& api, QString id);
QCoro::Task<PlazaSupportClientDetail> supportClient(PlazaAPI& api, QString clientKey);
QCoro::Task<void> addSupportClientNote(PlazaAPI& api, QString clientKey, QString body);
