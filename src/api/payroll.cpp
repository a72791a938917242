/*
 * Turns each payroll operation into one awaited request whose failures reach the caller as
 * exceptions. Writes to a pay period share one address helper, while adjustments and people are
 * addressed by their own ids. Action names, adjustment kinds and amounts are checked before
 * sending; other values go out as given.
 */
#include "api/payroll.h"

#include "records/common.h"

namespace {
// Escaping keeps a slash or question mark inside this one path segment; "2024-03-01" passes
// unchanged.
QString periodPath(const QString& start) { return QStringLiteral("/api/payroll/periods/") + PlazaAPI::urlPiece(start); }
}  // namespace

QCoro::Task<PlazaPayrollOverview> payrollOverview(PlazaAPI& api, std::optional<QString> start) {
    QString path = QStringLiteral("/api/payroll");
    // Only nullopt leaves the query out; an empty string still sends "?start=".
    if (start) path += QStringLiteral("?start=") + PlazaAPI::urlPiece(*start);
    co_return co_await api.request<PlazaPayrollOverview>(path);
}

QCoro::Task<void> savePayrollNotes(PlazaAPI& api, QString start, QString notes) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("notes"), notes}};
    // The decoded reply is dropped, but a refusal or unreadable reply still throws.
    co_await api.request<PlazaOK>(periodPath(start), QByteArrayLiteral("PATCH"), payload);
}

QCoro::Task<PlazaPayrollPeriod> payrollAction(PlazaAPI& api, QString start, QString action) {
    // The action is appended to the path unescaped, so this check also keeps other text out of the
    // address.
    if (action != QLatin1String("approve") && action != QLatin1String("reopen")) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaPayrollPeriod>(periodPath(start) + u'/' + action, QByteArrayLiteral("POST"), QJsonObject{});
}

QCoro::Task<PlazaPayrollExport> exportPayroll(PlazaAPI& api, QString start) {
    // The empty object is sent as a JSON body "{}"; nullopt would send no body.
    co_return co_await api.request<PlazaPayrollExport>(periodPath(start) + QStringLiteral("/export"), QByteArrayLiteral("POST"),
                                                       QJsonObject{});
}

QCoro::Task<void> removePayrollAdjustment(PlazaAPI& api, QString id) {
    co_await api.request<PlazaOK>(QStringLiteral("/api/payroll/adjustments/") + PlazaAPI::urlPiece(id), QByteArrayLiteral("DELETE"),
                                  QJsonObject{});
}

QCoro::Task<void> savePayrollPerson(PlazaAPI& api, QString id, PlazaPayrollPersonUpdate update) {
    // All five keys go out on every save, so fill the whole struct: an untouched rate_cents is
    // sent as 0.
    const QJsonObject payload{{QStringLiteral("included"), update.included},
                              {QStringLiteral("pay_type"), update.pay_type},
                              {QStringLiteral("rate_cents"), update.rate_cents},
                              {QStringLiteral("hubstaff_name"), update.hubstaff_name},
                              {QStringLiteral("start_date"), update.start_date}};
    co_await api.request<PlazaOK>(QStringLiteral("/api/payroll/people/") + PlazaAPI::urlPiece(id), QByteArrayLiteral("PATCH"),
                                  payload);
}

QCoro::Task<QString> addPayrollAdjustment(PlazaAPI& api, QString start, QString userID, QString kind, qint64 amountCents,
                                          QString note) {
    // The match is case-sensitive: "bonus" with 500 throws, "Bonus" with 1 passes.
    if ((kind != QLatin1String("Bonus") && kind != QLatin1String("Commission")) || amountCents < 1)
        throw PlazaAPIError::invalidResponse();
    const QJsonObject payload{{QStringLiteral("user_id"), userID},
                              {QStringLiteral("kind"), kind},
                              {QStringLiteral("amount_cents"), amountCents},
                              {QStringLiteral("note"), note}};
    const PlazaCreatedID created =
        co_await api.request<PlazaCreatedID>(periodPath(start) + QStringLiteral("/adjustments"), QByteArrayLiteral("POST"), payload);
    co_return created.id;
}
