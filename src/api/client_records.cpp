/*
 * Sends the writes for client records, proposals and market scans as JSON requests through
 * PlazaAPI. Calls that address a client or contact check the id first, then build the path, then
 * the body. The proposal build and the market scan use fixed paths and need no id.
 */
#include "api/client_records.h"

#include "api/verbs.h"
#include "records/rir360.h"

namespace {

// Used for contact ids as well as client ids. Only an empty id is refused; one made of spaces
// passes. It throws inside the calling coroutine, so the caller meets the error when it awaits the
// task.
void requireClientID(const QString& id) {
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("This record has no id, so nothing was sent."));
}

// Id "42" with tail "/tasks" gives "/api/rir360/clients/42/tasks". Call requireClientID first,
// since an empty id would leave "clients//tasks". Only the id is escaped; the tail is appended as
// it stands and must be Latin-1 text.
QString clientPath(const QString& id, const char* tail) {
    return QStringLiteral("/api/rir360/clients/") + PlazaAPI::urlPiece(id) + QLatin1StringView(tail);
}

}  // namespace

QCoro::Task<PlazaCreatedID> addCRMContact(PlazaAPI& api, QString clientID, QString name, QString title, QString email,
                                          QString phone) {
    requireClientID(clientID);
    const QString path = clientPath(clientID, "/contacts");
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("phone"), phone}};
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<void> updateCRMContact(PlazaAPI& api, QString contactID, QString name, QString title, QString email,
                                   QString phone, bool primary) {
    // The path names the contact alone, without its client, so clientPath does not fit here. All
    // five fields go out on each call: an empty email is sent as "", not left out, so pass the
    // current values of fields that should stay.
    requireClientID(contactID);
    const QString path = QStringLiteral("/api/rir360/contacts/") + PlazaAPI::urlPiece(contactID);
    const QJsonObject body{{QStringLiteral("name"), name},   {QStringLiteral("title"), title},
                           {QStringLiteral("email"), email}, {QStringLiteral("phone"), phone},
                           {QStringLiteral("is_primary"), primary}};
    co_await api.request<PlazaOK>(path, plaza::verb::patch, body);
}

QCoro::Task<PlazaCreatedID> createClientTask(PlazaAPI& api, QString clientID, QString name, QString dueDate,
                                             QString assignee) {
    requireClientID(clientID);
    const QString path = clientPath(clientID, "/tasks");
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("due_date"), dueDate},
                           {QStringLiteral("assignee"), assignee}};
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaCreatedID> addClientEvent(PlazaAPI& api, QString clientID, QString kind, QString title, QString body,
                                           QString at) {
    requireClientID(clientID);
    const QString path = clientPath(clientID, "/events");
    const QJsonObject payload{{QStringLiteral("kind"), kind},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("at"), at}};
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, payload);
}

// The first four keys are always present. With suggestion "" and threadID "" the result has five
// keys: those four and an empty "suggestion".
QJsonObject clientDraftBody(const PlazaClientDraft& draft) {
    QJsonObject body{{QStringLiteral("channel"), draft.channel},
                     {QStringLiteral("subject"), draft.subject},
                     {QStringLiteral("body"), draft.body},
                     {QStringLiteral("recipient"), draft.recipient}};
    if (draft.suggestion) body.insert(QStringLiteral("suggestion"), *draft.suggestion);
    // Presence is tested before the text, because dereferencing an empty optional is undefined.
    if (draft.threadID && !draft.threadID->isEmpty()) body.insert(QStringLiteral("thread_id"), *draft.threadID);
    return body;
}

QCoro::Task<void> saveClientDraft(PlazaAPI& api, QString clientID, PlazaClientDraft draft) {
    requireClientID(clientID);
    const QString path = clientPath(clientID, "/drafts");
    const QJsonObject body = clientDraftBody(draft);
    // The reply is still decoded, then dropped; a failed request reaches the caller as an
    // exception.
    co_await api.request<PlazaRIR360DraftSaved>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaProposalBuilt> buildProposal(PlazaAPI& api, QJsonObject body) {
    const QString path = QStringLiteral("/api/proposals/build");
    co_return co_await api.request<PlazaProposalBuilt>(path, plaza::verb::post, body);
}

// Empty arguments are sent as empty strings, so all five keys are in the body whatever the mode.
QCoro::Task<PlazaMarketScanStarted> startMarketScan(PlazaAPI& api, QString mode, QString business, QString city,
                                                    QString website, QString service) {
    const QString path = QStringLiteral("/api/market-scan");
    const QJsonObject body{{QStringLiteral("mode"), mode},
                           {QStringLiteral("business"), business},
                           {QStringLiteral("city"), city},
                           {QStringLiteral("website"), website},
                           {QStringLiteral("service"), service}};
    co_return co_await api.request<PlazaMarketScanStarted>(path, plaza::verb::post, body);
}
