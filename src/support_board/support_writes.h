// The support board's writes, each stated once (PlazaWrite, api/write_holds.h): the key it is
// held under ("support." + action + "/" + record), the list a later read shows it in, what a
// record it made or changed holds there (under the record's JSON keys, as the service stores
// it), the ids that list held when it was sent, and its words. Every place that sends one of
// these writes, and every read of one of these lists, uses these functions.
#pragma once

#include "api/write_holds.h"
#include "records/support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lists a read shows the board's writes in.
namespace PlazaSupportLists {
QString tasks();                                 // the board's tasks
QString subtasks(const QString& parentID);       // a task's subtasks (the board's tasks under it, or the detail's)
QString times(const QString& taskID);            // a task's time entries
QString timer(const QString& taskID);            // a task's running timer (timerOf)
QString files(const QString& taskID);            // a task's files
QString comments(const QString& taskID);         // a task's comments (its detail, or its client's record)
QString views();                                 // the board's saved views
QString recurring();                             // the board's recurring deliverables
QString notes(const QString& clientKey);         // a client's activity
QString posts();                                 // the review feed's posts
QString review();                                // the feed's posts waiting for a decision (status "review")

// What a read shows of these lists.
QList<PlazaSeen> subtasksOf(const QList<PlazaSupportTask>& tasks, const QString& parentID);
// One record: the task, with `running` and `mine` of its timer.
QList<PlazaSeen> timerOf(const PlazaSupportTaskDetail& detail);
QList<PlazaSeen> reviewOf(const PlazaPostsFeed& feed);
}  // namespace PlazaSupportLists

namespace PlazaSupportWrites {
// "support." + action, and "/" + record when there is one.
QString key(const QString& action, const QString& record = {});

// The keys of the new records' writes: each names the record written (the client or parent and
// the sent title or name), so one whose answer was lost refuses only itself.
QString createTaskKey(const QString& title, const QString& clientKey);
QString addSubtaskKey(const QString& parentID, const QString& title);
// An upload: the task, the file's name and its bytes (a fingerprint).
QString attachFileKey(const QString& taskID, const QString& name, const QByteArray& bytes);
// What every upload of `name` to the task is held under.
QString attachFilePrefix(const QString& taskID, const QString& name);
QString createViewKey(const QString& name);
// A deliverable: its client, title, kind, rhythm (as sent, a number) and first day.
QString addRecurringKey(const QString& clientKey, const QString& title, const QString& kind, const QString& everyDays,
                        const QString& nextDue);

// A new record; `before` holds the ids of its list as the press saw it.
PlazaWrite createTask(const QString& title, const QString& clientKey, const QStringList& before);
PlazaWrite addSubtask(const QString& parentID, const QString& title, const QStringList& before);
PlazaWrite attachFile(const QString& taskID, const QString& name, const QByteArray& bytes, const QStringList& before);
// `typed`: the minutes as typed ("030"), kept to let go of the field.
PlazaWrite logTime(const QString& taskID, qint64 minutes, const QString& note, const QString& typed, const QStringList& before);
PlazaWrite comment(const QString& taskID, const QString& body, const QStringList& before);
PlazaWrite createView(const QString& name, bool shared, const QStringList& before);
// `clientName`: the client as the board lists a deliverable's client.
PlazaWrite addRecurring(const QString& clientKey, const QString& clientName, const QString& kind, const QString& title,
                        qint64 everyDays, const QString& nextDue, const QStringList& before);
PlazaWrite clientNote(const QString& clientKey, const QString& body, const QStringList& before);

// A change of a record.
PlazaWrite updateTask(const PlazaSupportTask& task, const QString& field, const QString& value);
// "start" or "stop".
PlazaWrite changeTimer(const QString& taskID, const QString& action);
PlazaWrite renameView(const QString& viewID, const QString& name, bool shared);
// `config`: the view's configuration as sent.
PlazaWrite updateView(const QString& viewID, const QJsonObject& config);
PlazaWrite deleteView(const QString& viewID);
PlazaWrite stopRecurring(const PlazaSupportRecurring& recurring);
PlazaWrite markRead(const PlazaReviewPost& post);
// Sent once: a decided post is never decided again.
PlazaWrite decide(const PlazaReviewPost& post, bool approve);
}  // namespace PlazaSupportWrites
