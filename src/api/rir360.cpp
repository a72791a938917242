/*
 * Carries out work on client records: reading and editing profiles, tasks, reminders, files and
 * message drafts. Operations on a single record check their arguments first, then build an escaped
 * path and a JSON body, and await one request, so a refused argument costs no traffic. Many writes
 * carry the version the caller last saw, which has to come from a current read. The path, day and
 * follow-up body builders are plain functions without any I/O, and the coroutines call them just
 * before sending.
 */
#include "api/rir360.h"

#include "api/verbs.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

QString rir360ClientPath(const QString& id) { return QStringLiteral("/api/rir360/clients/") + PlazaAPI::urlPiece(id); }

// Checks made before anything is sent.
void requireRecordID(const QString& id) {
    // An empty id would leave a path such as /api/rir360/clients/ with nothing after the last
    // slash, naming no record.
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("This record has no id, so nothing was sent."));
}

}  // namespace

bool plazaIsCalendarDay(const QString& text) {
    // Built once and reused. The anchoring makes the whole text match, so surrounding spaces or a
    // trailing time are refused, and [0-9] admits ASCII digits only.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!pattern.match(text).hasMatch()) return false;
    // The match fixes the length at ten characters with dashes at positions 4 and 7, so these
    // slices hold digits and toInt can't fail.
    const int year = text.left(4).toInt();
    const int month = text.mid(5, 2).toInt();
    const int day = text.mid(8, 2).toInt();
    if (month < 1 || month > 12) return false;
    // The pattern knows nothing of the calendar: 29 February has the right shape in any year, but
    // QDate accepts it in leap years alone.
    return QDate(year, month, day).isValid();
}

QString rir360ClientsPath(const QString& view, const PlazaRIR360Filter& filter) {
    QString path = QStringLiteral("/api/rir360/clients?view=") + PlazaAPI::urlPiece(view);
    // The view already opened the query with a question mark, so each filter item follows with an
    // ampersand: view "all" and an item stage=Won end in ?view=all&stage=Won. Values are escaped
    // but names are not, so queryItems must yield names that fit a query as they are.
    for (const auto& [name, value] : filter.queryItems())
        path += u'&' + name + u'=' + PlazaAPI::urlPiece(value);
    return path;
}

QCoro::Task<PlazaRIR360ClientList> rir360Clients(PlazaAPI& api, QString view, PlazaRIR360Filter filter) {
    const QString path = rir360ClientsPath(view, filter);
    co_return co_await api.request<PlazaRIR360ClientList>(path, plaza::verb::get);
}

QCoro::Task<PlazaRIR360Meta> rir360Meta(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/rir360/meta");
    co_return co_await api.request<PlazaRIR360Meta>(path, plaza::verb::get);
}

QCoro::Task<PlazaRIR360Profile> rir360Profile(PlazaAPI& api, QString id) {
    requireRecordID(id);
    const QString path = rir360ClientPath(id);
    co_return co_await api.request<PlazaRIR360Profile>(path, plaza::verb::get);
}

QCoro::Task<PlazaRIR360Profile> rir360Update(PlazaAPI& api, QString id, QJsonObject fields) {
    requireRecordID(id);
    const QString path = rir360ClientPath(id);
    // No version is added here, unlike in rir360SaveDetails; one is sent only if the caller put it
    // in fields.
    co_return co_await api.request<PlazaRIR360Profile>(path, plaza::verb::patch, fields);
}

QCoro::Task<PlazaRIR360Profile> rir360SaveDetails(PlazaAPI& api, QString id, qint64 version,
                                                  std::optional<QString> name, QMap<QString, QString> fields) {
    requireRecordID(id);
    QJsonObject body{{QStringLiteral("version"), version}};
    // No value leaves the name out of the request, while an empty string is still sent as a name.
    if (name) body.insert(QStringLiteral("name"), *name);
    // An empty map adds no "fields" key. With version 4, no name and one changed field "city", the
    // body is {"version":4,"fields":{"city":"..."}}.
    if (!fields.isEmpty()) {
        QJsonObject f;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) f.insert(it.key(), it.value());
        body.insert(QStringLiteral("fields"), f);
    }
    const QString path = rir360ClientPath(id) + QStringLiteral("/details");
    co_return co_await api.request<PlazaRIR360Profile>(path, plaza::verb::patch, body);
}

QCoro::Task<PlazaRIR360Profile> rir360ChangeStage(PlazaAPI& api, QString id, QString label,
                                                  std::optional<qint64> version) {
    requireRecordID(id);
    if (label.isEmpty()) throw PlazaAPIError::server(QStringLiteral("Choose a status first."));
    const QString path = rir360ClientPath(id) + QStringLiteral("/stage");
    QJsonObject body{{QStringLiteral("label"), label}};
    // The version is optional here; without one the body holds the label alone.
    if (version) body.insert(QStringLiteral("version"), *version);
    const PlazaRIR360StageResult result = co_await api.request<PlazaRIR360StageResult>(path, plaza::verb::post, body);
    // The reply wraps the profile, so it is unpacked to give callers the same type that
    // rir360Profile returns.
    co_return result.client;
}

QCoro::Task<void> rir360AddNote(PlazaAPI& api, QString id, QString body) {
    requireRecordID(id);
    const QString path = rir360ClientPath(id) + QStringLiteral("/notes");
    const QJsonObject json{{QStringLiteral("body"), body}};
    co_await api.request<PlazaOK>(path, plaza::verb::post, json);
}

QCoro::Task<PlazaRIR360Timeline> rir360Timeline(PlazaAPI& api, QString id, QString kind,
                                                std::optional<QString> before, std::optional<QString> beforeID) {
    requireRecordID(id);
    QString path = rir360ClientPath(id) + QStringLiteral("/timeline?limit=60");
    if (!kind.isEmpty()) path += QStringLiteral("&kind=") + PlazaAPI::urlPiece(kind);
    // The two values form one paging cursor. If either is missing, both are left out and the
    // request asks for the timeline from its start, up to 60 entries.
    if (before && beforeID)
        path += QStringLiteral("&before=") + PlazaAPI::urlPiece(*before) + QStringLiteral("&before_id=") +
                PlazaAPI::urlPiece(*beforeID);
    co_return co_await api.request<PlazaRIR360Timeline>(path, plaza::verb::get);
}

QCoro::Task<void> rir360UpdateTask(PlazaAPI& api, QString id, QJsonObject fields, std::optional<qint64> version) {
    requireRecordID(id);
    // Alters this coroutine's own copy of fields. A given version replaces any "version" key
    // already there; without one, the caller's key stays.
    if (version) fields.insert(QStringLiteral("version"), *version);
    const QString path = QStringLiteral("/api/rir360/tasks/") + PlazaAPI::urlPiece(id);
    co_await api.request<PlazaOK>(path, plaza::verb::patch, fields);
}

QCoro::Task<void> rir360DeleteTask(PlazaAPI& api, QString id, QString parentID, qint64 version) {
    requireRecordID(id);
    requireRecordID(parentID);
    // Deleting goes through the parent item, not the tasks path used for updates: parent p1 and
    // task t9 give /api/crm/items/p1/subitems/t9. That is why both ids are required.
    const QString path = QStringLiteral("/api/crm/items/") + PlazaAPI::urlPiece(parentID) + QStringLiteral("/subitems/") +
                         PlazaAPI::urlPiece(id);
    const QJsonObject body{{QStringLiteral("version"), version}};
    co_await api.request<PlazaOK>(path, plaza::verb::del, body);
}

QCoro::Task<PlazaSalesRecordActions> salesRecordActions(PlazaAPI& api, QString id) {
    requireRecordID(id);
    const QString path = QStringLiteral("/api/sales-hub/records/") + PlazaAPI::urlPiece(id);
    co_return co_await api.request<PlazaSalesRecordActions>(path, plaza::verb::get);
}

QJsonObject salesFollowUpBody(qint64 version, const QString& columnID, const QString& day) {
    // The cell's `value` is itself JSON text; written by the JSON writer, never by pasting the
    // day into a string.
    const QByteArray value =
        QJsonDocument(QJsonObject{{QStringLiteral("date"), day}}).toJson(QJsonDocument::Compact);
    // The day appears twice, as plain text and inside the JSON text of "value", and both must
    // agree. The column id is likewise both the cell's key and its "id". For column c1 the body is
    // {"version":...,"cells":{"c1":{"id":"c1",...}}}.
    const QJsonObject cell{{QStringLiteral("id"), columnID},
                           {QStringLiteral("text"), day},
                           {QStringLiteral("value"), QString::fromUtf8(value)},
                           {QStringLiteral("type"), QStringLiteral("date")}};
    return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("cells"), QJsonObject{{columnID, cell}}}};
}

QCoro::Task<void> setSalesFollowUp(PlazaAPI& api, QString id, qint64 version, QString columnID, QString day) {
    requireRecordID(id);
    if (columnID.isEmpty()) throw PlazaAPIError::server(QStringLiteral("This board has no follow-up column."));
    // An empty day fails this check too, so this operation can set a follow-up but not clear one.
    if (!plazaIsCalendarDay(day)) throw PlazaAPIError::server(QStringLiteral("Enter the day as YYYY-MM-DD."));
    const QString path = QStringLiteral("/api/items/") + PlazaAPI::urlPiece(id);
    const QJsonObject body = salesFollowUpBody(version, columnID, day);
    co_await api.request<PlazaItemSaved>(path, plaza::verb::patch, body);
}

QCoro::Task<void> addRecordReminder(PlazaAPI& api, QString id, QString title, QString day) {
    requireRecordID(id);
    // Trimming serves the check alone: a title of spaces is refused, but an accepted title is sent
    // with its outer spaces.
    if (title.trimmed().isEmpty()) throw PlazaAPIError::server(QStringLiteral("Name the reminder."));
    if (!plazaIsCalendarDay(day)) throw PlazaAPIError::server(QStringLiteral("Enter the day as YYYY-MM-DD."));
    const QString path = QStringLiteral("/api/work-plan/reminders");
    const QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("item_id"), id}, {QStringLiteral("due_at"), day}};
    co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<void> archiveRecord(PlazaAPI& api, QString id, qint64 version) {
    requireRecordID(id);
    const QString path = QStringLiteral("/api/items/archive");
    const QJsonObject body{
        {QStringLiteral("records"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}}}},
        {QStringLiteral("archived"), true}};
    co_await api.request<PlazaArchived>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaCreatedID> uploadRecordFile(PlazaAPI& api, QString id, QString name, QByteArray data) {
    // The size is checked before the id, so an empty file is reported as a file problem even when
    // the id is missing too. The limit applies to the raw bytes; base64 turns every 3 bytes into 4
    // characters, so the request body is about a third larger.
    if (data.size() < 1 || data.size() > kPlazaRecordFileMaxBytes)
        throw PlazaAPIError::server(QStringLiteral("Choose a file up to 5 MB."));
    requireRecordID(id);
    const QString path = QStringLiteral("/api/items/") + PlazaAPI::urlPiece(id) + QStringLiteral("/files");
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}};
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<QByteArray> downloadRecordFile(PlazaAPI& api, QString id) {
    requireRecordID(id);
    const QString path = QStringLiteral("/api/files/") + PlazaAPI::urlPiece(id);
    // Passes the same limit that uploads obey, so a change to the constant moves both together.
    co_return co_await api.downloadFile(path, kPlazaRecordFileMaxBytes);
}

QCoro::Task<void> deleteRecordFile(PlazaAPI& api, QString id) {
    requireRecordID(id);
    // The id here is the file's own, as in downloadRecordFile; uploadRecordFile takes the id of
    // the record the file is attached to.
    const QString path = QStringLiteral("/api/files/") + PlazaAPI::urlPiece(id);
    co_await api.request<PlazaOK>(path, plaza::verb::del);
}

QCoro::Task<QString> sendCRMDraft(PlazaAPI& api, QString id) {
    requireRecordID(id);
    const QString path = QStringLiteral("/api/messages/") + PlazaAPI::urlPiece(id) + QStringLiteral("/send");
    // Always sent as true, so calling this function is itself the confirmation; ask the user
    // before the call.
    const QJsonObject body{{QStringLiteral("confirm"), true}};
    const PlazaDeliveryStatus status = co_await api.request<PlazaDeliveryStatus>(path, plaza::verb::post, body);
    // The status text is returned without being judged here, so a normal return doesn't by itself
    // mean the message was delivered. The caller has to look at the text.
    co_return status.status;
}

QCoro::Task<void> discardCRMDraft(PlazaAPI& api, QString id) {
    requireRecordID(id);
    const QString path = QStringLiteral("/api/messages/") + PlazaAPI::urlPiece(id);
    // The path is that of sendCRMDraft without /send, and the DELETE goes out with no body.
    co_await api.request<PlazaOK>(path, plaza::verb::del);
}
