#include "api/portals.h"

namespace {
const QString kAdmin = QStringLiteral("/api/portal-admin/");
QString piece(const QString& s) { return PlazaAPI::urlPiece(s); }
}  // namespace

QCoro::Task<PlazaPortalAccounts> portalAccounts(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccounts>(kAdmin + QStringLiteral("accounts"));
}

QCoro::Task<PlazaPortalAccountDetail> portalAccountDetail(PlazaAPI& api, QString accountID) {
    if (accountID.isEmpty()) throw PlazaAPIError::server(QStringLiteral("Choose a portal."));
    co_return co_await api.request<PlazaPortalAccountDetail>(kAdmin + QStringLiteral("accounts/") + piece(accountID));
}

QCoro::Task<PlazaPortalAccess> portalAccess(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccess>(kAdmin + QStringLiteral("access"));
}

QCoro::Task<PlazaPortalDashboard> portalDashboard(PlazaAPI& api, QString accountID, int days) {
    if (days != 7 && days != 30 && days != 90) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaPortalDashboard>(kAdmin + QStringLiteral("accounts/") + piece(accountID) +
                                                         QStringLiteral("/dashboard?range=") + QString::number(days));
}

QCoro::Task<void> acknowledgePortalAlert(PlazaAPI& api, QString alertID) {
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("alerts/") + piece(alertID) + QStringLiteral("/ack"), QByteArrayLiteral("POST"),
                                  QJsonObject{});
}

QCoro::Task<PlazaCreatedID> createPortalReport(PlazaAPI& api, QString accountID, QString month) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("month"), month}};
    co_return co_await api.request<PlazaCreatedID>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/reports"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaPortalReport> portalReport(PlazaAPI& api, QString reportID) {
    co_return co_await api.request<PlazaPortalReport>(kAdmin + QStringLiteral("reports/") + piece(reportID));
}

QCoro::Task<void> setPortalReportPublished(PlazaAPI& api, QString reportID, bool published) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("published"), published}};
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("reports/") + piece(reportID), QByteArrayLiteral("PATCH"),
                                  payload);
}

QCoro::Task<PlazaPortalInvite> invitePortalPerson(PlazaAPI& api, QString accountID, QString name, QString email) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
    co_return co_await api.request<PlazaPortalInvite>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/invite"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> removePortalPerson(PlazaAPI& api, QString personID, QString accountID) {
    co_await api.request<PlazaOK>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/people/") + piece(personID), QByteArrayLiteral("DELETE"),
        QJsonObject{});
}
