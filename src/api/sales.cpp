/*
 * Sends the sales lead, contact deletion and client search requests through PlazaAPI, one request
 * for each function. Paths of a single lead start from leadPath, and optional values are left out
 * of a body rather than sent as null. No state is kept and no error is caught, so failures pass to
 * the awaiting caller.
 */
#include "api/sales.h"

#include "api/verbs.h"
#include "records/common.h"

namespace {
QString leadPath(const QString& id) { return QStringLiteral("/api/sales/leads/") + PlazaAPI::urlPiece(id); }
}  // namespace

QCoro::Task<PlazaSalesLeads> salesLeads(PlazaAPI& api, QString list, QString query, qint64 offset) {
    // Empty values keep their keys: list "new", no query and offset 50 give
    // "?list=new&q=&offset=50".
    const QString path = QStringLiteral("/api/sales/leads?list=") + PlazaAPI::urlPiece(list) + QStringLiteral("&q=") +
                         PlazaAPI::urlPiece(query) + QStringLiteral("&offset=") + QString::number(offset);
    co_return co_await api.request<PlazaSalesLeads>(path, plaza::verb::get);
}

QCoro::Task<PlazaSalesLeadDetail> salesLead(PlazaAPI& api, QString id) {
    const QString path = leadPath(id);
    co_return co_await api.request<PlazaSalesLeadDetail>(path, plaza::verb::get);
}

QCoro::Task<PlazaSalesCallStarted> startSalesCall(PlazaAPI& api, QString id, QString recipient) {
    const QString path = leadPath(id) + QStringLiteral("/call");
    const QJsonObject body{{QStringLiteral("recipient"), recipient}};
    co_return co_await api.request<PlazaSalesCallStarted>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaSalesOutcome> recordSalesOutcome(PlazaAPI& api, QString id, QString outcome, QString notes,
                                                  std::optional<QString> callbackAt, std::optional<QString> callID) {
    QJsonObject body{{QStringLiteral("outcome"), outcome}, {QStringLiteral("notes"), notes}};
    // A callback time given with another outcome is dropped without an error, so a time left over
    // in the caller's form does no harm. With "callback" but no time, the key is simply absent.
    // The call id does not depend on the outcome.
    if (outcome == QLatin1String("callback") && callbackAt) body.insert(QStringLiteral("callback_at"), *callbackAt);
    if (callID) body.insert(QStringLiteral("call_id"), *callID);
    const QString path = leadPath(id) + QStringLiteral("/outcome");
    co_return co_await api.request<PlazaSalesOutcome>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaSalesConfig> salesConfig(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/sales/config");
    co_return co_await api.request<PlazaSalesConfig>(path, plaza::verb::get);
}

QCoro::Task<void> deleteCRMContact(PlazaAPI& api, QString id) {
    const QString path = QStringLiteral("/api/rir360/contacts/") + PlazaAPI::urlPiece(id);
    // The DELETE carries an empty JSON object, and the confirmation is read but not returned.
    co_await api.request<PlazaOK>(path, plaza::verb::del, QJsonObject());
}

QCoro::Task<QList<PlazaClientSearchHit>> clientSearch(PlazaAPI& api, QString text) {
    const QString path = QStringLiteral("/api/clients?q=") + PlazaAPI::urlPiece(text);
    co_return co_await api.request<QList<PlazaClientSearchHit>>(path, plaza::verb::get);
}
