#include "api/portals.h"

namespace {
const QString kAdmin = QStringLiteral("/api/portal-admin/");
QString piece(const QString& s) { return PlazaAPI::urlPiece(s); }
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kPatch = QByteArrayLiteral("PATCH");
const QByteArray kDelete = QByteArrayLiteral("DELETE");

// An empty id would address the collection instead of one item: refused before sending.
void requireID(const QString& id) {
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("Choose a portal."));
}
QString account(const QString& id) {
    requireID(id);
    return kAdmin + QStringLiteral("accounts/") + piece(id);
}
bool isPerformanceRange(int days) { return days == 7 || days == 28 || days == 90; }
}  // namespace

QCoro::Task<PlazaPortalAccounts> portalAccounts(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccounts>(kAdmin + QStringLiteral("accounts"));
}

QCoro::Task<PlazaPortalAccountDetail> portalAccountDetail(PlazaAPI& api, QString accountID) {
    requireID(accountID);
    co_return co_await api.request<PlazaPortalAccountDetail>(kAdmin + QStringLiteral("accounts/") + piece(accountID));
}

QCoro::Task<PlazaPortalAccess> portalAccess(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccess>(kAdmin + QStringLiteral("access"));
}

QCoro::Task<PlazaPortalDashboard> portalDashboard(PlazaAPI& api, QString accountID, int days) {
    requireID(accountID);
    if (days != 7 && days != 30 && days != 90) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaPortalDashboard>(kAdmin + QStringLiteral("accounts/") + piece(accountID) +
                                                         QStringLiteral("/dashboard?range=") + QString::number(days));
}

QCoro::Task<void> acknowledgePortalAlert(PlazaAPI& api, QString alertID) {
    requireID(alertID);
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("alerts/") + piece(alertID) + QStringLiteral("/ack"), QByteArrayLiteral("POST"),
                                  QJsonObject{});
}

QCoro::Task<PlazaCreatedID> createPortalReport(PlazaAPI& api, QString accountID, QString month) {
    requireID(accountID);
    const QJsonObject payload = QJsonObject{{QStringLiteral("month"), month}};
    co_return co_await api.request<PlazaCreatedID>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/reports"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaPortalReport> portalReport(PlazaAPI& api, QString reportID) {
    requireID(reportID);
    co_return co_await api.request<PlazaPortalReport>(kAdmin + QStringLiteral("reports/") + piece(reportID));
}

QCoro::Task<void> setPortalReportPublished(PlazaAPI& api, QString reportID, bool published) {
    requireID(reportID);
    const QJsonObject payload = QJsonObject{{QStringLiteral("published"), published}};
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("reports/") + piece(reportID), QByteArrayLiteral("PATCH"),
                                  payload);
}

QCoro::Task<PlazaPortalInvite> invitePortalPerson(PlazaAPI& api, QString accountID, QString name, QString email) {
    requireID(accountID);
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
    co_return co_await api.request<PlazaPortalInvite>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/invite"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> removePortalPerson(PlazaAPI& api, QString personID, QString accountID) {
    requireID(personID);
    requireID(accountID);
    co_await api.request<PlazaOK>(
        kAdmin + QStringLiteral("accounts/") + piece(accountID) + QStringLiteral("/people/") + piece(personID), QByteArrayLiteral("DELETE"),
        QJsonObject{});
}

QCoro::Task<PlazaClientProfile> clientProfile(PlazaAPI& api, QString accountID) {
    requireID(accountID);
    co_return co_await api.request<PlazaClientProfile>(kAdmin + QStringLiteral("profiles/") + piece(accountID));
}

QCoro::Task<void> refreshPortal(PlazaAPI& api, QString accountID) {
    const QString path = account(accountID) + QStringLiteral("/refresh");
    const QJsonObject empty;
    co_await api.request<PlazaOK>(path, kPost, empty);
}

QCoro::Task<PlazaClientPerformance> clientPerformance(PlazaAPI& api, QString accountID, int days) {
    requireID(accountID);
    if (!isPerformanceRange(days)) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaClientPerformance>(kAdmin + QStringLiteral("performance/") + piece(accountID) +
                                                           QStringLiteral("?range=") + QString::number(days));
}

QCoro::Task<void> syncClientPerformance(PlazaAPI& api, QString accountID, int days) {
    requireID(accountID);
    QJsonObject body;
    body.insert(QStringLiteral("range"), days);
    const QString path = kAdmin + QStringLiteral("performance/") + piece(accountID) + QStringLiteral("/sync");
    co_await api.request<PlazaOK>(path, kPost, body);
}

QCoro::Task<PlazaClientPerformance> savePortalPerformanceSettings(PlazaAPI& api, QString accountID, QString ga4Property,
                                                                  QString gscSite, QString gbpLocation, int days) {
    requireID(accountID);
    if (!isPerformanceRange(days)) throw PlazaAPIError::invalidResponse();
    const QJsonObject body{{QStringLiteral("ga4_property"), ga4Property},
                           {QStringLiteral("gsc_site"), gscSite},
                           {QStringLiteral("gbp_location"), gbpLocation},
                           {QStringLiteral("range"), days}};
    co_return co_await api.request<PlazaClientPerformance>(
        kAdmin + QStringLiteral("performance/") + piece(accountID) + QStringLiteral("/settings"), kPatch, body);
}

QCoro::Task<PlazaPortalLeadKey> issuePortalLeadKey(PlazaAPI& api, QString accountID) {
    const QString path = account(accountID) + QStringLiteral("/lead-key");
    const QJsonObject empty;
    co_return co_await api.request<PlazaPortalLeadKey>(path, kPost, empty);
}

QCoro::Task<QString> issuePortalQuillKey(PlazaAPI& api, QString accountID) {
    const QString path = account(accountID) + QStringLiteral("/quill-key");
    const QJsonObject empty;
    const PlazaPortalQuillKey reply = co_await api.request<PlazaPortalQuillKey>(path, kPost, empty);
    if (!reply.key || reply.key->isEmpty()) throw PlazaAPIError::invalidResponse();
    co_return *reply.key;
}

QCoro::Task<void> revokePortalQuillKey(PlazaAPI& api, QString accountID) {
    const QString path = account(accountID) + QStringLiteral("/quill-key");
    const QJsonObject empty;
    co_await api.request<PlazaPortalQuillKey>(path, kDelete, empty);
}

QCoro::Task<PlazaPortalAccountDetail> updatePortalAccount(PlazaAPI& api, QString accountID, QJsonObject fields) {
    const QString path = account(accountID);
    co_return co_await api.request<PlazaPortalAccountDetail>(path, kPatch, fields);
}

QCoro::Task<PlazaCreatedID> createPortalWork(PlazaAPI& api, QString accountID, QString title, QString detail,
                                             QString category, QString day) {
    const QString path = account(accountID) + QStringLiteral("/work");
    const QJsonObject body{{QStringLiteral("title"), title},
                           {QStringLiteral("detail"), detail},
                           {QStringLiteral("category"), category},
                           {QStringLiteral("day"), day}};
    co_return co_await api.request<PlazaCreatedID>(path, kPost, body);
}

QCoro::Task<void> deletePortalWork(PlazaAPI& api, QString workID, QString accountID) {
    requireID(workID);
    const QString path = account(accountID) + QStringLiteral("/work/") + piece(workID);
    const QJsonObject empty;
    co_await api.request<PlazaOK>(path, kDelete, empty);
}

QCoro::Task<void> savePortalNote(PlazaAPI& api, QString accountID, QString month, QString body, bool published) {
    const QString path = account(accountID) + QStringLiteral("/notes");
    const QJsonObject payload{{QStringLiteral("month"), month},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("published"), published}};
    co_await api.request<PlazaOK>(path, kPost, payload);
}

QCoro::Task<void> deletePortalReport(PlazaAPI& api, QString reportID) {
    requireID(reportID);
    const QJsonObject empty;
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("reports/") + piece(reportID), kDelete, empty);
}

QCoro::Task<PlazaPortalLink> portalPersonLink(PlazaAPI& api, QString personID, QString accountID) {
    requireID(personID);
    const QString path = account(accountID) + QStringLiteral("/people/") + piece(personID) + QStringLiteral("/link");
    const QJsonObject empty;
    co_return co_await api.request<PlazaPortalLink>(path, kPost, empty);
}
