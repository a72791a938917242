// The writes of a client's CRM record, each stated once (PlazaWrite, api/write_holds.h) and
// used by every screen that sends it: the client record, the customer profile and the CRM
// boards. The same write for the same client has one key however it was sent, so an unclear
// note logged from the profile stops the same note from the client record, and a stage change
// held on the boards holds the record's stage too.
//
// Keys begin with clientPrefix(client) ("crm/<client>/"), so a screen can show every hold of
// its client. A read tells about them through the lists below, each handed what the read
// shows (readProfile, readTimeline, readGone):
//   client/<id>    the client's own record: stage (`status`), the fields an update sets (the
//                  client row's JSON keys; `custom` as one object), the record details
//                  (`details.name`, `details.field/<field id>`) and the follow-up day; the
//                  record gone (an archive) is a read that found no record.
//   timeline/<id>  the first page of the activity, newest first: notes, calls, meetings and
//                  message drafts made (`kind`, `title`, `body`, `draft`, `recipient`), a
//                  draft sent (`draft` false), a draft discarded (gone).
//   tasks, contacts, files/<id>  the profile's lists of those.
//   reminders      the signed-in user's Work Plan entries.
#pragma once

#include "api/write_holds.h"
#include "records/crm_contacts.h"
#include "records/rir360.h"
#include "records/workplan.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaCRMWrites {

// "crm/<client>/": every key of a client's writes starts so (the id percent-encoded).
QString clientPrefix(const QString& clientID);

// ---- lists -----------------------------------------------------------------------------------
QString clientList(const QString& clientID);
QString timelineList(const QString& clientID);
QString tasksList(const QString& clientID);
QString contactsList(const QString& clientID);
QString filesList(const QString& clientID);
QString remindersList();

// ---- the writes ------------------------------------------------------------------------------
// A list as the press saw it: the ids it held (PlazaWrite::before); none when the screen has
// not read it (the write then shows nothing a read could tell).
using Before = std::optional<QStringList>;

// rir360ChangeStage: the record's status becomes `label`.
PlazaWrite stage(const QString& clientID, const QString& label);
// rir360Update: the client holds `fields` (as sent; a deal value typed as text is compared as
// the number the service stores). One key per set of field names.
PlazaWrite update(const QString& clientID, const QJsonObject& fields);
// rir360SaveDetails: the details hold the name (when sent) and the field values.
PlazaWrite details(const QString& clientID, const std::optional<QString>& name, const QMap<QString, QString>& fields);
// setSalesFollowUp: the client's follow-up day.
PlazaWrite followUp(const QString& clientID, const QString& day);
// archiveRecord: the record is gone.
PlazaWrite archive(const QString& clientID);

// rir360AddNote, addClientEvent ("call", "meeting"): a new entry in the activity.
PlazaWrite note(const QString& clientID, const QString& body, const Before& before);
PlazaWrite event(const QString& clientID, const QString& kind, const QString& title, const QString& body,
                 const Before& before);
// saveClientDraft: a new draft ("email" or "text") waiting for review.
PlazaWrite draft(const QString& clientID, const QString& channel, const QString& body, const QString& recipient,
                 const Before& before);
// sendCRMDraft (never twice) and discardCRMDraft; `eventID` is the draft's activity entry, none
// when the first page of the activity does not hold it.
PlazaWrite sendDraft(const QString& clientID, const QString& messageID, const std::optional<QString>& eventID);
PlazaWrite discardDraft(const QString& clientID, const QString& messageID, const std::optional<QString>& eventID);

// createClientTask, rir360UpdateTask (the task holds `fields`), rir360DeleteTask.
PlazaWrite createTask(const QString& clientID, const QString& name, const QString& due, const QString& assignee,
                      const Before& before);
PlazaWrite updateTask(const QString& clientID, const QString& taskID, const QJsonObject& fields);
PlazaWrite deleteTask(const QString& clientID, const QString& taskID);

// addCRMContact, updateCRMContact, deleteCRMContact.
PlazaWrite addContact(const QString& clientID, const QString& name, const QString& title, const QString& email,
                      const QString& phone, const Before& before);
PlazaWrite updateContact(const QString& clientID, const QString& contactID, const QString& name, const QString& title,
                         const QString& email, const QString& phone, bool primary);
PlazaWrite removeContact(const QString& clientID, const QString& contactID);

// uploadRecordFile (one key per record, file name and size, stated `once`), deleteRecordFile.
// An upload stays final only while the file it made is on the record: uploaded() notes that
// file when the service answered with it (a read that finds the upload notes it too); once the
// file is removed (fileRemoved(), or a read of the record's files started after the upload no
// longer lists it) the same file may be attached again.
PlazaWrite upload(const QString& clientID, const QString& name, qint64 size, const Before& before);
PlazaWrite deleteFile(const QString& clientID, const QString& fileID);
void uploaded(PlazaWriteHolds& holds, const PlazaWrite& upload, const QString& fileID);
void fileRemoved(PlazaWriteHolds& holds, const QString& clientID, const QString& fileID);
// The words for an upload refused because the same file is on the record.
QString alreadyAttached(const QString& name);

// addRecordReminder: a new reminder of this title on this day in the user's Work Plan.
PlazaWrite reminder(const QString& clientID, const QString& title, const QString& day, const Before& before);

// ---- what reads show -------------------------------------------------------------------------
// The client's record as the list `client/<id>` shows it.
PlazaSeen seenClient(const PlazaRIR360Profile& profile);
QList<PlazaSeen> seenEvents(const QList<PlazaRIR360Timeline::Event>& events);
// The ids of the Work Plan's entries, and the entries as `reminders` shows them.
QList<PlazaWorkEntry> entriesOf(const PlazaWorkPlan& plan);

// A read of the client's profile that started at `stamp`: what it told about the writes held on
// its lists (and, of the files it lists, which uploads made final are gone).
QList<PlazaWriteReading> readProfile(PlazaWriteHolds& holds, const PlazaRIR360Profile& profile, quint64 stamp);
// A read of the first page of the activity (`complete`: unfiltered, so an entry made since is on it).
QList<PlazaWriteReading> readTimeline(PlazaWriteHolds& holds, const QString& clientID,
                                      const QList<PlazaRIR360Timeline::Event>& firstPage, quint64 stamp, bool complete);
// A read of the client's record that the service answered "not found" (archived).
QList<PlazaWriteReading> readGone(PlazaWriteHolds& holds, const QString& clientID, quint64 stamp);
QList<PlazaWriteReading> readReminders(PlazaWriteHolds& holds, const PlazaWorkPlan& plan, quint64 stamp);

}  // namespace PlazaCRMWrites
