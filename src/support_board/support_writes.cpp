#include "support_board/support_writes.h"

#include "api/write_seen.h"

namespace {

const QString kLost = QStringLiteral(": the answer from Quill Plaza was lost. Wait until the page is read again before trying again.");

// A write with its notice (what may have happened) and what a read that found it, or showed
// that it did not happen, says (empty: the read shows the state itself, so the notice just goes).
PlazaWrite stated(const QString& key, PlazaWrite::Shows shows, const QString& list, const char* mayHave,
                  const char* happened = nullptr, const char* missed = nullptr) {
    PlazaWrite w;
    w.key = key;
    w.shows = shows;
    w.list = list;
    w.notice = QString::fromLatin1(mayHave) + kLost;
    if (happened) w.happened = QString::fromLatin1(happened);
    if (missed) w.missed = QString::fromLatin1(missed);
    return w;
}

PlazaWrite made(const QString& key, const QString& list, QJsonObject match, const QStringList& before, const char* mayHave,
                const char* happened, const char* missed) {
    PlazaWrite w = stated(key, PlazaWrite::Shows::made, list, mayHave, happened, missed);
    w.match = std::move(match);
    w.before = before;
    return w;
}

// The notice of a new record named by what was typed, so that one held create among several says
// which it is: "The task “Monthly report” may have been created: ...".
void naming(PlazaWrite& w, const char* what, const QString& name, const char* mayHave) {
    w.notice = QStringLiteral("The ") + QString::fromLatin1(what) + QStringLiteral(" “") + name + QStringLiteral("” ") +
               QString::fromLatin1(mayHave) + kLost;
}

PlazaWrite changed(const QString& key, PlazaWrite::Shows shows, const QString& list, const QString& record, QJsonObject match,
                   const char* mayHave) {
    PlazaWrite w = stated(key, shows, list, mayHave);
    w.record = record;
    w.match = std::move(match);
    return w;
}

// Text as the service stores it (trimmed, "\n" line ends), so a key names what a read shows.
QString asStored(const QString& text) { return PlazaWriteHolds::stored(text).toString(); }

}  // namespace

// ---- lists

QString PlazaSupportLists::tasks() { return QStringLiteral("support.tasks"); }
QString PlazaSupportLists::subtasks(const QString& parentID) { return QStringLiteral("support.subtasks/") + parentID; }
QString PlazaSupportLists::times(const QString& taskID) { return QStringLiteral("support.times/") + taskID; }
QString PlazaSupportLists::timer(const QString& taskID) { return QStringLiteral("support.timer/") + taskID; }
QString PlazaSupportLists::files(const QString& taskID) { return QStringLiteral("support.files/") + taskID; }
QString PlazaSupportLists::comments(const QString& taskID) { return QStringLiteral("support.comments/") + taskID; }
QString PlazaSupportLists::views() { return QStringLiteral("support.views"); }
QString PlazaSupportLists::recurring() { return QStringLiteral("support.recurring"); }
QString PlazaSupportLists::notes(const QString& clientKey) { return QStringLiteral("support.notes/") + clientKey; }
QString PlazaSupportLists::posts() { return QStringLiteral("support.posts"); }
QString PlazaSupportLists::review() { return QStringLiteral("support.posts.review"); }

QList<PlazaSeen> PlazaSupportLists::subtasksOf(const QList<PlazaSupportTask>& tasks, const QString& parentID) {
    QList<PlazaSeen> out;
    for (const PlazaSupportTask& t : tasks)
        if (t.parent_id == parentID) out.append(plazaSeen(t));
    return out;
}

QList<PlazaSeen> PlazaSupportLists::timerOf(const PlazaSupportTaskDetail& detail) {
    const bool running = detail.timer.has_value();
    const bool mine = running && detail.timer->mine;
    return {PlazaSeen{detail.id, QJsonObject{{QStringLiteral("running"), running}, {QStringLiteral("mine"), mine}}}};
}

QList<PlazaSeen> PlazaSupportLists::reviewOf(const PlazaPostsFeed& feed) {
    QList<PlazaSeen> out;
    for (const PlazaReviewPost& p : feed.posts)
        if (p.status == QLatin1String("review")) out.append(plazaSeen(p));
    return out;
}

// ---- writes

QString PlazaSupportWrites::key(const QString& action, const QString& record) {
    return QStringLiteral("support.") + action + (record.isNull() ? QString() : u'/' + record);
}

QString PlazaSupportWrites::createTaskKey(const QString& title, const QString& clientKey) {
    return key(QStringLiteral("task.create"), clientKey + u'/' + asStored(title));
}

QString PlazaSupportWrites::addSubtaskKey(const QString& parentID, const QString& title) {
    return key(QStringLiteral("subtask.create"), parentID + u'/' + asStored(title));
}

QString PlazaSupportWrites::attachFileKey(const QString& taskID, const QString& name, const QByteArray& bytes) {
    return attachFilePrefix(taskID, name) + QString::fromLatin1(PlazaWriteHolds::fingerprint(bytes));
}

QString PlazaSupportWrites::attachFilePrefix(const QString& taskID, const QString& name) {
    return key(QStringLiteral("file.attach"), taskID + u'/' + name + u'/');
}

QString PlazaSupportWrites::createViewKey(const QString& name) { return key(QStringLiteral("view.create"), asStored(name)); }

QString PlazaSupportWrites::addRecurringKey(const QString& clientKey, const QString& title, const QString& kind, const QString& everyDays,
                                            const QString& nextDue) {
    return key(QStringLiteral("recurring.add"),
               clientKey + u'/' + asStored(title) + u'/' + kind + u'/' + everyDays + u'/' + nextDue);
}

PlazaWrite PlazaSupportWrites::createTask(const QString& title, const QString& clientKey, const QStringList& before) {
    // A task of the board's own (no parent) with this title for this client.
    PlazaWrite w = made(createTaskKey(title, clientKey), PlazaSupportLists::tasks(),
                        QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("client_key"), clientKey},
                                    {QStringLiteral("parent_id"), QJsonValue::Null}},
                        before, "The task may have been created", "The task was created.",
                        "The task was not created. You can create it again.");
    naming(w, "task", title, "may have been created");
    return w;
}

PlazaWrite PlazaSupportWrites::addSubtask(const QString& parentID, const QString& title, const QStringList& before) {
    PlazaWrite w = made(addSubtaskKey(parentID, title), PlazaSupportLists::subtasks(parentID), QJsonObject{{QStringLiteral("title"), title}},
                        before, "The subtask may have been added", "The subtask was added.",
                        "The subtask was not added. You can add it again.");
    w.record = parentID;  // the task whose subtasks a read shows it in
    return w;
}

PlazaWrite PlazaSupportWrites::attachFile(const QString& taskID, const QString& name, const QByteArray& bytes, const QStringList& before) {
    // An upload is these bytes under this name: the same bytes again are the same write (refused
    // once they went through), other bytes under the name are a new version. A read shows the
    // upload by its name and size.
    PlazaWrite w = made(attachFileKey(taskID, name, bytes), PlazaSupportLists::files(taskID),
                        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("size"), qint64(bytes.size())}}, before,
                        "The file may have been attached", "The file was attached.",
                        "The file was not attached. You can attach it again.");
    w.once = true;
    return w;
}

PlazaWrite PlazaSupportWrites::logTime(const QString& taskID, qint64 minutes, const QString& note, const QString& typed,
                                       const QStringList& before) {
    // A new entry of these minutes (a number, as stored: "030" is 30) and this note.
    PlazaWrite w = made(key(QStringLiteral("time.log"), taskID), PlazaSupportLists::times(taskID),
                        QJsonObject{{QStringLiteral("minutes"), minutes}, {QStringLiteral("note"), note}}, before,
                        "The time may have been logged", "The time was logged.", "The time was not logged. You can log it again.");
    w.detail = QJsonObject{{QStringLiteral("typed"), typed}, {QStringLiteral("note"), note}};
    return w;
}

PlazaWrite PlazaSupportWrites::comment(const QString& taskID, const QString& body, const QStringList& before) {
    return made(key(QStringLiteral("comment"), taskID), PlazaSupportLists::comments(taskID), QJsonObject{{QStringLiteral("body"), body}},
                before, "The comment may have been posted", "The comment was posted.",
                "The comment was not posted. You can post it again.");
}

PlazaWrite PlazaSupportWrites::createView(const QString& name, bool shared, const QStringList& before) {
    PlazaWrite w = made(createViewKey(name), PlazaSupportLists::views(),
                        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("shared"), shared}, {QStringLiteral("mine"), true}},
                        before, "The view may have been saved", "The view was saved.", "The view was not saved. You can save it again.");
    naming(w, "view", name, "may have been saved");
    return w;
}

PlazaWrite PlazaSupportWrites::addRecurring(const QString& clientKey, const QString& clientName, const QString& kind,
                                            const QString& title, qint64 everyDays, const QString& nextDue,
                                            const QStringList& before) {
    // The board lists a deliverable by its client's name, not its key (kept in the detail).
    PlazaWrite w = made(addRecurringKey(clientKey, title, kind, QString::number(everyDays), nextDue), PlazaSupportLists::recurring(),
                        QJsonObject{{QStringLiteral("client"), clientName},
                                    {QStringLiteral("title"), title},
                                    {QStringLiteral("kind"), kind},
                                    {QStringLiteral("every_days"), everyDays},
                                    {QStringLiteral("next_due"), nextDue}},
                        before, "The deliverable may have been added", "The deliverable was added.",
                        "The deliverable was not added. You can add it again.");
    w.detail = QJsonObject{{QStringLiteral("client_key"), clientKey}};
    naming(w, "deliverable", title, "may have been added");
    // Added once it went through: the form keeps its values (for the next deliverable), so the
    // same press again, here or on another page, would schedule it twice. Stopping it lets it go.
    w.once = true;
    return w;
}

PlazaWrite PlazaSupportWrites::clientNote(const QString& clientKey, const QString& body, const QStringList& before) {
    return made(key(QStringLiteral("note"), clientKey), PlazaSupportLists::notes(clientKey), QJsonObject{{QStringLiteral("text"), body}},
                before, "The note may have been saved", "The note was saved.", "The note was not saved. You can save it again.");
}

PlazaWrite PlazaSupportWrites::updateTask(const PlazaSupportTask& task, const QString& field, const QString& value) {
    // "support.task.status/<id>": the key every screen that moves the task's status asks (the
    // product boards' card moves too); the priority has its own.
    return changed(key(QStringLiteral("task.") + field, task.id), PlazaWrite::Shows::set, PlazaSupportLists::tasks(), task.id,
                   QJsonObject{{field, value}}, "The change may have been saved");
}

PlazaWrite PlazaSupportWrites::changeTimer(const QString& taskID, const QString& action) {
    // Started: the user's own timer runs; stopped: none runs.
    const QJsonObject match = action == QLatin1String("start")
                                  ? QJsonObject{{QStringLiteral("running"), true}, {QStringLiteral("mine"), true}}
                                  : QJsonObject{{QStringLiteral("running"), false}};
    return changed(key(QStringLiteral("timer"), taskID), PlazaWrite::Shows::set, PlazaSupportLists::timer(taskID), taskID, match,
                   "The timer may have changed");
}

PlazaWrite PlazaSupportWrites::renameView(const QString& viewID, const QString& name, bool shared) {
    return changed(key(QStringLiteral("view"), viewID), PlazaWrite::Shows::set, PlazaSupportLists::views(), viewID,
                   QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("shared"), shared}},
                   "The change to the view may have been saved");
}

PlazaWrite PlazaSupportWrites::updateView(const QString& viewID, const QJsonObject& config) {
    // The configuration as a read gives it back: through the record's own fields.
    QJsonValue stored = config;
    try {
        stored = plaza::seen::value(plaza::decode::decodeRecord<PlazaSupportViewConfig>(config));
    } catch (...) {
    }
    return changed(key(QStringLiteral("view"), viewID), PlazaWrite::Shows::set, PlazaSupportLists::views(), viewID,
                   QJsonObject{{QStringLiteral("config"), stored}}, "The change to the view may have been saved");
}

PlazaWrite PlazaSupportWrites::deleteView(const QString& viewID) {
    return changed(key(QStringLiteral("view"), viewID), PlazaWrite::Shows::gone, PlazaSupportLists::views(), viewID, {},
                   "The change to the view may have been saved");
}

PlazaWrite PlazaSupportWrites::stopRecurring(const PlazaSupportRecurring& recurring) {
    PlazaWrite w = changed(key(QStringLiteral("recurring.stop"), recurring.id), PlazaWrite::Shows::gone, PlazaSupportLists::recurring(),
                           recurring.id, {}, "The deliverable may have been stopped");
    // What it was, to let the add of the same deliverable go again once it stopped.
    w.detail = QJsonObject{{QStringLiteral("client"), recurring.client},
                           {QStringLiteral("title"), recurring.title},
                           {QStringLiteral("kind"), recurring.kind},
                           {QStringLiteral("every_days"), recurring.every_days},
                           {QStringLiteral("next_due"), recurring.next_due}};
    return w;
}

PlazaWrite PlazaSupportWrites::markRead(const PlazaReviewPost& post) {
    return changed(key(QStringLiteral("post.read"), post.listID()), PlazaWrite::Shows::set, PlazaSupportLists::posts(), post.listID(),
                   QJsonObject{{QStringLiteral("opened"), true}}, "The read confirmation may have been recorded");
}

PlazaWrite PlazaSupportWrites::decide(const PlazaReviewPost& post, bool approve) {
    // A decided post leaves the posts waiting for a decision.
    PlazaWrite w = changed(key(QStringLiteral("post.decide"), post.listID()), PlazaWrite::Shows::gone, PlazaSupportLists::review(),
                           post.listID(), {}, "The decision may have been recorded");
    w.once = true;
    w.happened = (approve ? QStringLiteral("Published: ") : QStringLiteral("Sent back: ")) + post.title;
    w.missed = QStringLiteral("The decision was not recorded. You can decide again.");
    return w;
}
