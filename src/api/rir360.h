// CRM (RIR360) operations: the list, the client profile and its updates, stage changes, notes,
// the timeline, tasks, the sales board record with its follow-up day, reminders, archiving,
// record files and waiting message drafts.
//
// Every id in a path and every query value goes through PlazaAPI::urlPiece. Arguments are
// checked before anything is sent: an empty id, an empty status label, a follow-up day that is
// not a real "YYYY-MM-DD" day, a blank reminder title and a file outside 1 byte to 5 MB fail
// with PlazaAPIError::server and send nothing.
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/rir360.h"


// Largest record file, both ways.
inline constexpr qint64 kPlazaRecordFileMaxBytes = 5242880;

// GET /api/rir360/clients?view=<view>[&<filter items>].
QCoro::Task<PlazaRIR360ClientList> rir360Clients(PlazaAPI& api, QString view, PlazaRIR360Filter filter);
// The target of that request (for callers that show or compare it).
QString rir360ClientsPath(const QString& view, const PlazaRIR360Filter& filter);
// GET /api/rir360/meta: the CRM's reference data for the signed-in user.
QCoro::Task<PlazaRIR360Meta> rir360Meta(PlazaAPI& api);
// GET /api/rir360/clients/<id>.
QCoro::Task<PlazaRIR360Profile> rir360Profile(PlazaAPI& api, QString id);
// PATCH /api/rir360/clients/<id> with `fields` as the body, unchanged.
QCoro::Task<PlazaRIR360Profile> rir360Update(PlazaAPI& api, QString id, QJsonObject fields);
// PATCH /api/rir360/clients/<id>/details {version[, name][, fields]}; `fields` only when not empty.
QCoro::Task<PlazaRIR360Profile> rir360SaveDetails(PlazaAPI& api, QString id, qint64 version,
                                                  std::optional<QString> name, QMap<QString, QString> fields);
// POST /api/rir360/clients/<id>/stage {label[, version]}; returns the updated profile. With the
// record's version the service refuses a change made over a newer edit.
QCoro::Task<PlazaRIR360Profile> rir360ChangeStage(PlazaAPI& api, QString id, QString label,
                                                  std::optional<qint64> version = std::nullopt);
// POST /api/rir360/clients/<id>/notes {body}.
QCoro::Task<void> rir360AddNote(PlazaAPI& api, QString id, QString body);
// GET /api/rir360/clients/<id>/timeline?limit=60[&kind=][&before=&before_id=] (the cursor only
// when both parts are given).
QCoro::Task<PlazaRIR360Timeline> rir360Timeline(PlazaAPI& api, QString id, QString kind,
                                                std::optional<QString> before, std::optional<QString> beforeID);
// PATCH /api/rir360/tasks/<id> with `fields`, plus `version` when given (replacing any in `fields`).
QCoro::Task<void> rir360UpdateTask(PlazaAPI& api, QString id, QJsonObject fields, std::optional<qint64> version);
// DELETE /api/crm/items/<parentID>/subitems/<id> {version}.
QCoro::Task<void> rir360DeleteTask(PlazaAPI& api, QString id, QString parentID, qint64 version);
// GET /api/sales-hub/records/<id>.
QCoro::Task<PlazaSalesRecordActions> salesRecordActions(PlazaAPI& api, QString id);
// PATCH /api/items/<id> {version, cells: {<column>: {id, text, value, type: "date"}}}, where
// `value` is the JSON text {"date":"<day>"}.
QCoro::Task<void> setSalesFollowUp(PlazaAPI& api, QString id, qint64 version, QString columnID, QString day);
// The body of that request.
QJsonObject salesFollowUpBody(qint64 version, const QString& columnID, const QString& day);
// POST /api/work-plan/reminders {title, item_id, due_at}.
QCoro::Task<void> addRecordReminder(PlazaAPI& api, QString id, QString title, QString day);
// POST /api/items/archive {records: [{id, version}], archived: true}.
QCoro::Task<void> archiveRecord(PlazaAPI& api, QString id, qint64 version);
// POST /api/items/<id>/files {name, data (Base64)}; 1 byte to 5 MB.
QCoro::Task<PlazaCreatedID> uploadRecordFile(PlazaAPI& api, QString id, QString name, QByteArray data);
// Raw GET /api/files/<id>, at most 5 MB.
QCoro::Task<QByteArray> downloadRecordFile(PlazaAPI& api, QString id);
// DELETE /api/files/<id>.
QCoro::Task<void> deleteRecordFile(PlazaAPI& api, QString id);
// POST /api/messages/<id>/send {confirm: true}; returns the delivery status text.
QCoro::Task<QString> sendCRMDraft(PlazaAPI& api, QString id);
// DELETE /api/messages/<id>.
QCoro::Task<void> discardCRMDraft(PlazaAPI& api, QString id);

// True for a real Gregorian calendar day written "YYYY-MM-DD" with ASCII numerals (no blanks).
bool plazaIsCalendarDay(const QString& text);
