/*
 * Builds a PlazaWrite for each change to a client's record and feeds later reads back into
 * PlazaWriteHolds. A builder combines a key under the client's prefix, the list whose reads can
 * show the outcome, and either the fields to look for or the record expected to vanish, then adds
 * the user's wording. The seen and read functions turn loaded data into the same list names and
 * field keys, so both halves must change together. Uploads carry extra state: a table stored under
 * the holds object remembers which file each final upload made, and removing that file frees the
 * upload's key.
 */
#include "crm/crm_writes.h"

#include "api/write_seen.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QUrl>
#include <algorithm>

namespace PlazaCRMWrites {

namespace {

// Percent-encoding turns a slash inside an id or file name into %2F, so such a value cannot add a
// segment to a key or list name: the id "a/b" gives the prefix "crm/a%2Fb/".
QString piece(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// The words of a write: while held, what may have happened and where to look; then what a read
// showed.
void words(PlazaWrite& w, const QString& mayHave, const QString& check, const QString& happened, const QString& missed) {
    // `mayHave` is the start of a sentence without its full stop and `check` is a whole sentence:
    // "The note may have been saved" becomes "The note may have been saved: Plaza's answer was
    // lost. Check the activity before you add it again."
    w.notice = mayHave + QStringLiteral(": Plaza's answer was lost. ") + check;
    w.happened = happened;
    w.missed = missed;
}

// For writes that add an entry. The new entry's id is unknown, so it has to be recognised by the
// fields in `match` together with the ids listed before the press; `record` is left unset.
PlazaWrite made(const QString& key, const QString& list, QJsonObject match, const Before& before) {
    PlazaWrite w;
    w.key = key;
    w.list = list;
    w.match = std::move(match);
    // An empty list and no list differ here: an empty `before` says the list was read and held no
    // entries, so an entry found later can be new, while a missing one rules out that conclusion.
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;  // the list was not read: no read can tell a new entry from an old one
    return w;
}

// For writes that change an entry already known by id: `record` names it and `match` holds the
// values it should show afterwards. No earlier ids are needed, since the entry is found by its own
// id.
PlazaWrite set(const QString& key, const QString& list, const QString& record, QJsonObject match) {
    PlazaWrite w;
    w.key = key;
    w.shows = PlazaWrite::Shows::set;
    w.list = list;
    w.record = record;
    w.match = std::move(match);
    return w;
}

// For writes that take an entry away. There is no `match`, because the outcome is told by the
// absence of `record` from the list and not by any field.
PlazaWrite gone(const QString& key, const QString& list, const QString& record) {
    PlazaWrite w;
    w.key = key;
    w.shows = PlazaWrite::Shows::gone;
    w.list = list;
    w.record = record;
    return w;
}

// A deal value typed as text is stored as a number.
QJsonValue storedValue(const QString& key, const QJsonValue& v) {
    // Applies to the key "value" alone, and only to text; a number passes through unchanged.
    // "$2,500" loses the comma and the dollar sign and becomes 2500, so it can equal the number a
    // read shows instead of differing from it as a string.
    if (key == QLatin1String("value") && v.isString()) {
        QString plain = v.toString().trimmed();
        plain.remove(QLatin1Char(','));
        plain.remove(QLatin1Char('$'));
        // A cleared deal value, or one with nothing left but separators such as "$", is expected
        // back as null and not as 0.
        if (plain.isEmpty()) return QJsonValue(QJsonValue::Null);
        bool ok = false;
        const double d = plain.toDouble(&ok);
        if (ok) return d;
    }
    // Text that does not parse as a number is kept exactly as typed, with its separators.
    return v;
}

// The files that uploads made final put on their records, kept beside the holds (on the API
// client, shared by every screen): the upload's key, the record's files list, the file made,
// and the stamp from which a read that does not list it shows it gone.
class UploadsMade : public QObject {
public:
    // `list` ties the file to one client's files list, and `since` is compared with a read's
    // stamp: only a read with a greater stamp may conclude that the file is gone.
    struct Made {
        QString list;
        QString fileID;
        quint64 since = 0;
    };
    explicit UploadsMade(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("crm.uploadsMade")); }
    // Finds the one table belonging to these holds, creating it on first use. Since it is looked
    // up among the children of `holds`, callers sharing a PlazaWriteHolds share the table too, and
    // callers with another holds object get a separate one.
    static UploadsMade& of(PlazaWriteHolds& holds) {
        // The class has no Q_OBJECT macro, so qobject_cast and typed findChild cannot pick it out;
        // dynamic_cast does the job without it.
        for (QObject* child : holds.children())
            if (auto* made = dynamic_cast<UploadsMade*>(child)) return *made;
        // The new object is parented to `holds`, which owns and deletes it. The same parenting is
        // what lets the next call find it.
        return *new UploadsMade(&holds);
    }
    // Keyed by the upload's write key, so noting the same upload again replaces its file id and
    // stamp.
    QHash<QString, Made> made;
};

bool isUpload(const PlazaWrite& w) { return w.key.contains(QLatin1String("/upload/")) && w.list.startsWith(QLatin1String("crm.files/")); }

// The upload may be sent again: what made it final is gone.
void letGo(PlazaWriteHolds& holds, UploadsMade& uploads, const QString& key) {
    // Both places must be cleared together. Dropping only the table entry would leave the key
    // finished in the holds, and forgetting only the hold would leave a stale file id to trigger
    // another release later. `key` must not refer into `made`, because the removal would destroy
    // it before the second call uses it.
    uploads.made.remove(key);
    holds.forgetDone(key);
}

}  // namespace

// The closing slash keeps one client's prefix from matching another's: "crm/12/" is not a prefix
// of "crm/123/note".
QString clientPrefix(const QString& clientID) { return QStringLiteral("crm/") + piece(clientID) + u'/'; }

// These names are the meeting point of writes and reads: a builder stores one in `list` and the
// read functions below pass the same one to the holds. A name built differently on one side would
// leave the write without an answer.
QString clientList(const QString& clientID) { return QStringLiteral("crm.client/") + piece(clientID); }
QString timelineList(const QString& clientID) { return QStringLiteral("crm.timeline/") + piece(clientID); }
QString tasksList(const QString& clientID) { return QStringLiteral("crm.tasks/") + piece(clientID); }
QString contactsList(const QString& clientID) { return QStringLiteral("crm.contacts/") + piece(clientID); }
QString filesList(const QString& clientID) { return QStringLiteral("crm.files/") + piece(clientID); }
QString remindersList() { return QStringLiteral("workplan.entries"); }

// The key leaves out the label, so changes to two different stages of one client share it. The
// label is only in `match`, where it says which stage the read must show.
PlazaWrite stage(const QString& clientID, const QString& label) {
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("stage"), clientList(clientID), clientID,
                       QJsonObject{{QStringLiteral("status"), label}});
    words(w, QStringLiteral("The stage change to \u201C") + label + QStringLiteral("\u201D may have been saved"),
          QStringLiteral("Check the stage before changing it again."), QStringLiteral("The stage was changed to \u201C") + label + QStringLiteral("\u201D."),
          QStringLiteral("The stage was not changed. You can change it again."));
    return w;
}

// One key covers one combination of fields, whatever their values: an edit of company and value is
// "update/company,value", and an edit of value alone is "update/value". The values count only in
// `match`.
PlazaWrite update(const QString& clientID, const QJsonObject& fields) {
    QStringList names = fields.keys();
    std::sort(names.begin(), names.end());
    QJsonObject match;
    for (auto it = fields.begin(); it != fields.end(); ++it) match.insert(it.key(), storedValue(it.key(), it.value()));
    // True only when `custom` is the sole field. Sent along with another field, it gets the
    // general wording.
    const bool custom = names == QStringList{QStringLiteral("custom")};
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("update/") + names.join(u','), clientList(clientID), clientID,
                       std::move(match));
    if (custom)
        words(w, QStringLiteral("The custom field change may have been saved"), QStringLiteral("Check the fields before changing them again."),
              QStringLiteral("The custom fields were saved."), QStringLiteral("The custom fields were not saved. You can save them again."));
    else
        words(w, QStringLiteral("The change may have been saved"), QStringLiteral("Check the record before changing it again."),
              QStringLiteral("The change was saved."), QStringLiteral("The change was not saved. You can save it again."));
    return w;
}

// The match keys "details.name" and "details.field/<id>" have to be spelled as seenClient() spells
// them. A name that is not sent stays out of the match, so its current value has no say in the
// outcome.
PlazaWrite details(const QString& clientID, const std::optional<QString>& name, const QMap<QString, QString>& fields) {
    QJsonObject match;
    if (name) match.insert(QStringLiteral("details.name"), *name);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) match.insert(QStringLiteral("details.field/") + it.key(), it.value());
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("details"), clientList(clientID), clientID, std::move(match));
    words(w, QStringLiteral("The record details may have been saved"), QStringLiteral("Check them before changing them again."),
          QStringLiteral("The record details were saved."), QStringLiteral("The record details were not saved. You can save them again."));
    return w;
}

// The day is compared as text under `next_action_at`, so it must have the same form as the day a
// read supplies.
PlazaWrite followUp(const QString& clientID, const QString& day) {
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("follow-up"), clientList(clientID), clientID,
                       QJsonObject{{QStringLiteral("next_action_at"), day}});
    words(w, QStringLiteral("The follow-up date may have been saved"), QStringLiteral("Check it before setting it again."),
          QStringLiteral("The follow-up date was set."), QStringLiteral("The follow-up date was not set. You can set it again."));
    return w;
}

// The record is an entry of its own one-entry list. readGone() reports that list as empty, which
// is how the archive is shown to have happened.
PlazaWrite archive(const QString& clientID) {
    PlazaWrite w = gone(clientPrefix(clientID) + QStringLiteral("archive"), clientList(clientID), clientID);
    words(w, QStringLiteral("The archive may have gone through"), QStringLiteral("Check the board's archive before archiving again."),
          QStringLiteral("The client was archived."), QStringLiteral("The client was not archived. You can archive it again."));
    return w;
}

// The text is not part of the key: two different notes for one client share "crm/<client>/note",
// and `match` tells which text to look for.
PlazaWrite note(const QString& clientID, const QString& body, const Before& before) {
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("note"), timelineList(clientID),
                        QJsonObject{{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("body"), body}}, before);
    words(w, QStringLiteral("The note may have been saved"), QStringLiteral("Check the activity before you add it again."),
          QStringLiteral("The note was saved."), QStringLiteral("The note was not saved. You can save it again."));
    return w;
}

PlazaWrite event(const QString& clientID, const QString& kind, const QString& title, const QString& body,
                 const Before& before) {
    QJsonObject match{{QStringLiteral("kind"), kind}, {QStringLiteral("body"), body}};
    // A blank title is stored as the service's own ("Call logged").
    if (!title.trimmed().isEmpty()) match.insert(QStringLiteral("title"), title);
    // Any kind other than "call" is worded as a meeting, while the key and the match carry the
    // kind as given.
    const QString what = kind == QLatin1String("call") ? QStringLiteral("call") : QStringLiteral("meeting");
    PlazaWrite w = made(clientPrefix(clientID) + kind, timelineList(clientID), std::move(match), before);
    words(w, QStringLiteral("The ") + what + QStringLiteral(" may have been logged"),
          QStringLiteral("Check the activity before you log it again."), QStringLiteral("The ") + what + QStringLiteral(" was logged."),
          QStringLiteral("The ") + what + QStringLiteral(" was not logged. You can log it again."));
    return w;
}

PlazaWrite draft(const QString& clientID, const QString& channel, const QString& body, const QString& recipient,
                 const Before& before) {
    // Any channel but "text" counts as e-mail. The kind ends the key, so a text draft and an
    // e-mail draft of one client have separate keys.
    const QString kind = channel == QLatin1String("text") ? QStringLiteral("text") : QStringLiteral("email");
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("draft/") + kind, timelineList(clientID),
                        QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("draft"), true}, {QStringLiteral("body"), body},
                                    {QStringLiteral("recipient"), recipient}},
                        before);
    words(w, QStringLiteral("The draft may have been saved"), QStringLiteral("Check the activity before you save it again."),
          QStringLiteral("The draft was saved for review."), QStringLiteral("The draft was not saved. You can save it again."));
    return w;
}

// Two ids are at work: the key names the message, while the timeline lists activity entries, so
// `record` must be the entry's id. Success is that entry showing `draft` as false, the value
// seenEvents() also gives an entry with no draft flag.
PlazaWrite sendDraft(const QString& clientID, const QString& messageID, const std::optional<QString>& eventID) {
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("send/") + piece(messageID), timelineList(clientID),
                       eventID.value_or(QString()), QJsonObject{{QStringLiteral("draft"), false}});
    // Without the entry's id `record` is an empty string that names no entry, so no read may
    // settle this write. This has to follow set(), which marks the write as one a read can show.
    if (!eventID) w.shows = PlazaWrite::Shows::nothing;
    w.once = true;  // a message goes out once
    words(w, QStringLiteral("The draft may have been sent"), QStringLiteral("Check the activity before sending it again."),
          QStringLiteral("The draft was sent."), QStringLiteral("The draft was not sent. You can send it again."));
    return w;
}

PlazaWrite discardDraft(const QString& clientID, const QString& messageID, const std::optional<QString>& eventID) {
    PlazaWrite w = gone(clientPrefix(clientID) + QStringLiteral("discard/") + piece(messageID), timelineList(clientID),
                        eventID.value_or(QString()));
    // An empty record id would be absent from every real list and so look discarded at the next
    // read; marking the write as showing nothing prevents that false success.
    if (!eventID) w.shows = PlazaWrite::Shows::nothing;
    words(w, QStringLiteral("The draft may have been discarded"), QStringLiteral("Check the activity."),
          QStringLiteral("Draft discarded. Nothing was sent."), QStringLiteral("The draft was not discarded."));
    return w;
}

// The key is the same for all new tasks of a client; name, due day and assignee are compared
// through `match`, so they must be passed as they are sent.
PlazaWrite createTask(const QString& clientID, const QString& name, const QString& due, const QString& assignee,
                      const Before& before) {
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("task"), tasksList(clientID),
                        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("due_date"), due}, {QStringLiteral("assignee"), assignee}},
                        before);
    words(w, QStringLiteral("The task may have been created"), QStringLiteral("Check the tasks before adding another."),
          QStringLiteral("The task was created."), QStringLiteral("The task was not created. You can create it again."));
    return w;
}

PlazaWrite updateTask(const QString& clientID, const QString& taskID, const QJsonObject& fields) {
    QJsonObject match = fields;
    // `version` travels with the request but is not one of the values being set. Left in, it would
    // tie the outcome to a version number: {name: "Call", version: 3} is looked for as {name:
    // "Call"}.
    match.remove(QStringLiteral("version"));
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("task/") + piece(taskID), tasksList(clientID), taskID, std::move(match));
    words(w, QStringLiteral("The task change may have been saved"), QStringLiteral("Check the tasks before changing it again."),
          QStringLiteral("The task was saved."), QStringLiteral("The task was not changed. You can change it again."));
    return w;
}

// The "/delete" ending keeps this key apart from the one updateTask() gives the same task, so an
// unclear edit and an unclear deletion do not stand for each other.
PlazaWrite deleteTask(const QString& clientID, const QString& taskID) {
    PlazaWrite w = gone(clientPrefix(clientID) + QStringLiteral("task/") + piece(taskID) + QStringLiteral("/delete"),
                        tasksList(clientID), taskID);
    words(w, QStringLiteral("The task may have been deleted"), QStringLiteral("Check the tasks."), QStringLiteral("The task was deleted."),
          QStringLiteral("The task was not deleted."));
    return w;
}

PlazaWrite addContact(const QString& clientID, const QString& name, const QString& title, const QString& email,
                      const QString& phone, const Before& before) {
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("contact"), contactsList(clientID),
                        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("title"), title},
                                    {QStringLiteral("email"), email}, {QStringLiteral("phone"), phone}},
                        before);
    words(w, QStringLiteral("The contact may have been saved"), QStringLiteral("Check the contacts before adding it again."),
          QStringLiteral("The contact was added."), QStringLiteral("The contact was not added. You can add it again."));
    return w;
}

// The match covers all four texts and the primary flag, even those the user left alone, so the
// contact must show the whole form as sent. The flag is compared as the number 1 or 0, not as a
// boolean.
PlazaWrite updateContact(const QString& clientID, const QString& contactID, const QString& name, const QString& title,
                         const QString& email, const QString& phone, bool primary) {
    PlazaWrite w = set(clientPrefix(clientID) + QStringLiteral("contact/") + piece(contactID), contactsList(clientID), contactID,
                       QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("title"), title},
                                   {QStringLiteral("email"), email}, {QStringLiteral("phone"), phone},
                                   {QStringLiteral("is_primary"), primary ? 1 : 0}});
    words(w, QStringLiteral("The contact may have been saved"), QStringLiteral("Check the contacts before changing it again."),
          QStringLiteral("The contact was saved."), QStringLiteral("The contact was not saved. You can save it again."));
    return w;
}

PlazaWrite removeContact(const QString& clientID, const QString& contactID) {
    PlazaWrite w = gone(clientPrefix(clientID) + QStringLiteral("contact/") + piece(contactID) + QStringLiteral("/remove"),
                        contactsList(clientID), contactID);
    words(w, QStringLiteral("The contact may have been removed"), QStringLiteral("Check the contacts."),
          QStringLiteral("The contact was removed."), QStringLiteral("The contact was not removed."));
    return w;
}

// The size is part of the key, so a changed file under an old name is a different upload: "plan
// a.pdf" of 2048 bytes ends in "upload/plan%20a.pdf/2048". The contents are not looked at, so
// equal name and size count as the same file.
PlazaWrite upload(const QString& clientID, const QString& name, qint64 size, const Before& before) {
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("upload/") + piece(name) + u'/' + QString::number(size),
                        filesList(clientID), QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("size"), double(size)}},
                        before);
    // The same file twice on one record is a mistake: once it is there, it is not sent again.
    w.once = true;
    words(w, QStringLiteral("The upload of \u201C") + name + QStringLiteral("\u201D may have gone through"),
          QStringLiteral("Check the files before you add it again."), QStringLiteral("The file was uploaded."),
          QStringLiteral("The file was not uploaded. You can add it again."));
    return w;
}

void uploaded(PlazaWriteHolds& holds, const PlazaWrite& upload, const QString& fileID) {
    // An empty file id must not be noted: no list would contain it, so the next read would take
    // the file for removed and free the key. Writes not marked `once` have no final state to
    // track.
    if (!upload.once || fileID.isEmpty()) return;
    UploadsMade::of(holds).made.insert(upload.key, UploadsMade::Made{upload.list, fileID, holds.readStarted()});
}

void fileRemoved(PlazaWriteHolds& holds, const QString& clientID, const QString& fileID) {
    // The client's list is compared as well as the file id, so an upload noted for another client
    // is left alone. Keys are collected first because letGo() removes from the hash, which would
    // invalidate the running iterator.
    UploadsMade& uploads = UploadsMade::of(holds);
    const QString list = filesList(clientID);
    QStringList keys;
    for (auto it = uploads.made.cbegin(); it != uploads.made.cend(); ++it)
        if (it->list == list && it->fileID == fileID) keys.append(it.key());
    for (const QString& key : keys) letGo(holds, uploads, key);
}

QString alreadyAttached(const QString& name) {
    return QStringLiteral("\u201C") + name +
           QStringLiteral("\u201D is already attached to this client. Remove it first to attach it again.");
}

PlazaWrite deleteFile(const QString& clientID, const QString& fileID) {
    PlazaWrite w = gone(clientPrefix(clientID) + QStringLiteral("file/") + piece(fileID) + QStringLiteral("/delete"),
                        filesList(clientID), fileID);
    words(w, QStringLiteral("The file may have been removed"), QStringLiteral("Check the files."), QStringLiteral("The file was removed."),
          QStringLiteral("The file was not removed."));
    return w;
}

// All clients share the one Work Plan list, and `match` carries no client. The client is only in
// the key, so the entry is told apart by its title, its day and its absence from `before`.
PlazaWrite reminder(const QString& clientID, const QString& title, const QString& day, const Before& before) {
    PlazaWrite w = made(clientPrefix(clientID) + QStringLiteral("reminder"), remindersList(),
                        QJsonObject{{QStringLiteral("kind"), QStringLiteral("reminder")}, {QStringLiteral("title"), title},
                                    {QStringLiteral("due"), day}},
                        before);
    words(w, QStringLiteral("The reminder may have been added"), QStringLiteral("Check your Work Plan before adding it again."),
          QStringLiteral("The reminder was added to your Work Plan."), QStringLiteral("The reminder was not added. You can add it again."));
    return w;
}

PlazaSeen seenClient(const PlazaRIR360Profile& profile) {
    PlazaSeen seen = plazaSeen(profile.client);
    QJsonObject custom;
    for (auto it = profile.client.custom.value_or(QMap<QString, QString>()).cbegin();
         it != profile.client.custom.value_or(QMap<QString, QString>()).cend(); ++it)
        custom.insert(it.key(), it.value());
    // Inserted even when the profile has no custom fields, as an empty object, so an update's
    // `custom` is compared with the whole set and not field by field.
    seen.fields.insert(QStringLiteral("custom"), custom);
    // Without loaded details these keys are absent, not blank, so a read that lacks the details
    // does not claim that the values are empty.
    if (profile.details) {
        seen.fields.insert(QStringLiteral("details.name"), profile.details->name);
        for (const auto& f : profile.details->fields) seen.fields.insert(QStringLiteral("details.field/") + f.id, f.value);
    }
    return seen;
}

QList<PlazaSeen> seenEvents(const QList<PlazaRIR360Timeline::Event>& events) {
    QList<PlazaSeen> out;
    out.reserve(events.size());
    for (const auto& e : events) {
        QJsonObject f{{QStringLiteral("kind"), e.kind}, {QStringLiteral("title"), e.title}, {QStringLiteral("body"), e.body},
                      {QStringLiteral("draft"), e.draft ? QJsonValue(*e.draft) : QJsonValue(false)},
                      {QStringLiteral("recipient"), e.recipient.value_or(QString())}};
        out.append(PlazaSeen{e.id, std::move(f)});
    }
    return out;
}

// The buckets are joined in the order overdue, today, week, upcoming, without sorting or dropping
// repeats. A new reminder may land in any of them depending on its day, so all four are needed.
QList<PlazaWorkEntry> entriesOf(const PlazaWorkPlan& plan) {
    QList<PlazaWorkEntry> out;
    for (const auto* bucket : {&plan.overdue, &plan.today, &plan.week, &plan.upcoming}) out += *bucket;
    return out;
}

// Tells the holds what one profile shows, in the order client, tasks, contacts, files, and returns
// the joined answers. `stamp` must be the one taken when the read started, since it decides below
// whether a missing file is news or just older data.
QList<PlazaWriteReading> readProfile(PlazaWriteHolds& holds, const PlazaRIR360Profile& profile, quint64 stamp) {
    const QString id = profile.client.id;
    QList<PlazaWriteReading> out;
    if (holds.holdsOn(clientList(id))) out += holds.read(clientList(id), stamp, {seenClient(profile)});
    out += plazaReadList(holds, tasksList(id), stamp, profile.tasks.value_or(QList<PlazaRIR360Profile::Task>()));
    out += plazaReadList(holds, contactsList(id), stamp, profile.contacts);
    const QList<PlazaRIR360Profile::File> files = profile.files.value_or(QList<PlazaRIR360Profile::File>());
    const QList<PlazaWriteReading> filed = plazaReadList(holds, filesList(id), stamp, files);
    out += filed;
    // An upload the read found is final while the file it made is listed; one made final before
    // this read started that the read no longer lists was removed: it may be attached again.
    UploadsMade& uploads = UploadsMade::of(holds);
    // Covers uploads whose answer was lost: uploaded() had no file id then, but the read supplies
    // it in `r.id`. Noting it with this read's own stamp means only a later read can release it.
    for (const PlazaWriteReading& r : filed)
        if (r.happened && isUpload(r.write) && !r.id.isEmpty())
            uploads.made.insert(r.key, UploadsMade::Made{r.write.list, r.id, stamp});
    // Only a profile that carries a files list can show a file gone. Without this test the empty
    // fallback list would make each noted upload of the client look removed.
    if (profile.files) {
        const QStringList listed = plazaIdsOf(files);
        QStringList gone;
        // The comparison is strict: for a file noted at 7, reads stamped 5 or 7 change nothing,
        // while one stamped 8 that does not list it frees the upload. A slow read begun before the
        // upload finished therefore cannot release it.
        for (auto it = uploads.made.cbegin(); it != uploads.made.cend(); ++it)
            if (it->list == filesList(id) && stamp > it->since && !listed.contains(it->fileID)) gone.append(it.key());
        for (const QString& key : gone) letGo(holds, uploads, key);
    }
    return out;
}

QList<PlazaWriteReading> readTimeline(PlazaWriteHolds& holds, const QString& clientID,
                                      const QList<PlazaRIR360Timeline::Event>& firstPage, quint64 stamp, bool complete) {
    // With no write held on this list, the events are not converted at all and the answer is
    // empty.
    if (!holds.holdsOn(timelineList(clientID))) return {};
    return holds.read(timelineList(clientID), stamp, seenEvents(firstPage), complete);
}

QList<PlazaWriteReading> readGone(PlazaWriteHolds& holds, const QString& clientID, quint64 stamp) {
    if (!holds.holdsOn(clientList(clientID))) return {};
    // The empty list is the message: it shows no entry with the client's id, which is what
    // archive() waits for. It must be passed only when the record was really not found, not when a
    // read failed.
    return holds.read(clientList(clientID), stamp, {});
}

QList<PlazaWriteReading> readReminders(PlazaWriteHolds& holds, const PlazaWorkPlan& plan, quint64 stamp) {
    return plazaReadList(holds, remindersList(), stamp, entriesOf(plan));
}

}  // namespace PlazaCRMWrites
