#include "api/payroll.h"

#include "records/common.h"

namespace {
QString periodPath(const QString& start) { return QStringLiteral("/api/payroll/periods/") + PlazaAPI::urlPiece(start); }
}  // namespace

QCoro::Task<PlazaPayrollOverview> payrollOverview(PlazaAPI& api, std::optional<QString> start) {
    QString path = QStringLiteral("/api/payroll");
    if (start) path += QStringLiteral("?start=") + PlazaAPI::urlPiece(*start);
    co_return co_await api.request<PlazaPayrollOverview>(path);
}

QCoro::Task<void> savePayrollNotes(PlazaAPI& api, QString start, QString notes) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("notes"), notes}};
    co_await api.request<PlazaOK>(periodPath(start), QByteArrayLiteral("PATCH"), payload);
}

QCoro::Task<PlazaPayrollPeriod> payrollAction(PlazaAPI& api, QString start, QString action) {
    if (action != QLatin1String("approve") && action != QLatin1String("reopen")) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaPayrollPeriod>(periodPath(start) + u'/' + action, QByteArrayLiteral("POST"), QJsonObject{});
}

QCoro::Task<PlazaPayrollExport> exportPayroll(PlazaAPI& api, QString start) {
    co_return co_await api.request<PlazaPayrollExport>(periodPath(start) + QStringLiteral("/export"), QByteArrayLiteral("POST"),
                                                       QJsonObject{});
}

QCoro::Task<void> removePayrollAdjustment(PlazaAPI& api, QString id) {
    co_await api.request<PlazaOK>(QStringLiteral("/api/payroll/adjustments/") + PlazaAPI::urlPiece(id), QByteArrayLiteral("DELETE"),
                                  QJsonObject{});
}
