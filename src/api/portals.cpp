/*
 * Turns each portal administration operation into one awaited PlazaAPI::request: check the ids,
 * build an escaped path under one shared prefix, send, and hand back the decoded reply. The
 * functions keep no state between calls. As they are coroutines, a refused argument reaches the
 * caller at co_await, like a failed request. Strings are taken by value so that they live in the
 * coroutine frame across the suspension, but the PlazaAPI is held by reference and must outlive
 * the task.
 */
#include "api/portals.h"

namespace {
const QString kAdmin = QStringLiteral("/api/portal-admin/");
QString portalPiece(const QString& s) { return PlazaAPI::urlPiece(s); }
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kPatch = QByteArrayLiteral("PATCH");
const QByteArray kDelete = QByteArrayLiteral("DELETE");

// An empty id would address the collection instead of one item: refused before sending.
void requirePortalID(const QString& id) {
    // The exception leaves the calling coroutine before its co_await on the request, so nothing
    // goes out.
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("Choose a portal."));
}
// Checks the id itself, so an operation that builds its path here needs no requirePortalID call of
// its own for the account. Other ids in the same path still have to be checked by the caller.
QString account(const QString& id) {
    requirePortalID(id);
    return kAdmin + QStringLiteral("accounts/") + portalPiece(id);
}
// These ranges differ from the dashboard's: 28 passes here and 30 does not, while portalDashboard
// takes 30 and refuses 28. The two checks can't be merged.
bool isPerformanceRange(int days) { return days == 7 || days == 28 || days == 90; }
}  // namespace

QCoro::Task<PlazaPortalAccounts> portalAccounts(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccounts>(kAdmin + QStringLiteral("accounts"));
}

QCoro::Task<PlazaPortalAccountDetail> portalAccountDetail(PlazaAPI& api, QString accountID) {
    requirePortalID(accountID);
    co_return co_await api.request<PlazaPortalAccountDetail>(kAdmin + QStringLiteral("accounts/") + portalPiece(accountID));
}

QCoro::Task<PlazaPortalAccess> portalAccess(PlazaAPI& api) {
    co_return co_await api.request<PlazaPortalAccess>(kAdmin + QStringLiteral("access"));
}

QCoro::Task<PlazaPortalDashboard> portalDashboard(PlazaAPI& api, QString accountID, int days) {
    requirePortalID(accountID);
    // Reported as invalidResponse although no request was made, so a caller can't tell a wrong
    // range from a malformed reply by the error alone.
    if (days != 7 && days != 30 && days != 90) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaPortalDashboard>(kAdmin + QStringLiteral("accounts/") + portalPiece(accountID) +
                                                         QStringLiteral("/dashboard?range=") + QString::number(days));
}

QCoro::Task<void> acknowledgePortalAlert(PlazaAPI& api, QString alertID) {
    requirePortalID(alertID);
    // The decoded reply is dropped. With a void task, an exception is the caller's one sign that
    // the acknowledgement failed.
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("alerts/") + portalPiece(alertID) + QStringLiteral("/ack"), QByteArrayLiteral("POST"),
                                  QJsonObject{});
}

QCoro::Task<PlazaCreatedID> createPortalReport(PlazaAPI& api, QString accountID, QString month) {
    requirePortalID(accountID);
    // The month is passed on as given, with no check of its form here.
    const QJsonObject payload = QJsonObject{{QStringLiteral("month"), month}};
    co_return co_await api.request<PlazaCreatedID>(
        kAdmin + QStringLiteral("accounts/") + portalPiece(accountID) + QStringLiteral("/reports"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaPortalReport> portalReport(PlazaAPI& api, QString reportID) {
    requirePortalID(reportID);
    co_return co_await api.request<PlazaPortalReport>(kAdmin + QStringLiteral("reports/") + portalPiece(reportID));
}

QCoro::Task<void> setPortalReportPublished(PlazaAPI& api, QString reportID, bool published) {
    requirePortalID(reportID);
    // One PATCH serves both directions: true publishes the report and false withdraws it. The path
    // names the report alone, so no account id is needed.
    const QJsonObject payload = QJsonObject{{QStringLiteral("published"), published}};
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("reports/") + portalPiece(reportID), QByteArrayLiteral("PATCH"),
                                  payload);
}

QCoro::Task<PlazaPortalInvite> invitePortalPerson(PlazaAPI& api, QString accountID, QString name, QString email) {
    requirePortalID(accountID);
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
    co_return co_await api.request<PlazaPortalInvite>(
        kAdmin + QStringLiteral("accounts/") + portalPiece(accountID) + QStringLiteral("/invite"), QByteArrayLiteral("POST"),
        payload);
}

// The person comes first in the parameters but last in the path. Both are QStrings, so swapped
// arguments would compile and address the wrong item.
QCoro::Task<void> removePortalPerson(PlazaAPI& api, QString personID, QString accountID) {
    requirePortalID(personID);
    requirePortalID(accountID);
    co_await api.request<PlazaOK>(
        kAdmin + QStringLiteral("accounts/") + portalPiece(accountID) + QStringLiteral("/people/") + portalPiece(personID), QByteArrayLiteral("DELETE"),
        QJsonObject{});
}

QCoro::Task<PlazaClientProfile> clientProfile(PlazaAPI& api, QString accountID) {
    requirePortalID(accountID);
    // Profiles have their own branch beside accounts/, so account() can't build this path,
    // although the id is the account's.
    co_return co_await api.request<PlazaClientProfile>(kAdmin + QStringLiteral("profiles/") + portalPiece(accountID));
}

QCoro::Task<void> refreshPortal(PlazaAPI& api, QString accountID) {
    // account() throws on an empty id, which makes this line the precondition check as well.
    const QString path = account(accountID) + QStringLiteral("/refresh");
    const QJsonObject empty;
    co_await api.request<PlazaOK>(path, kPost, empty);
}

QCoro::Task<PlazaClientPerformance> clientPerformance(PlazaAPI& api, QString accountID, int days) {
    requirePortalID(accountID);
    // Runs before the path is built, so the query can carry just 7, 28 or 90.
    if (!isPerformanceRange(days)) throw PlazaAPIError::invalidResponse();
    co_return co_await api.request<PlazaClientPerformance>(kAdmin + QStringLiteral("performance/") + portalPiece(accountID) +
                                                           QStringLiteral("?range=") + QString::number(days));
}

QCoro::Task<void> syncClientPerformance(PlazaAPI& api, QString accountID, int days) {
    requirePortalID(accountID);
    QJsonObject body;
    // Here the range travels as a JSON number in the body; clientPerformance puts it in the query
    // string instead.
    body.insert(QStringLiteral("range"), days);
    const QString path = kAdmin + QStringLiteral("performance/") + portalPiece(accountID) + QStringLiteral("/sync");
    co_await api.request<PlazaOK>(path, kPost, body);
}

QCoro::Task<PlazaClientPerformance> savePortalPerformanceSettings(PlazaAPI& api, QString accountID, QString ga4Property,
                                                                  QString gscSite, QString gbpLocation, int days) {
    requirePortalID(accountID);
    if (!isPerformanceRange(days)) throw PlazaAPIError::invalidResponse();
    // All three settings go out on each call, empty strings included, so a caller changing one
    // must pass the current values of the other two. The range is sent along because the reply is
    // a full performance record.
    const QJsonObject body{{QStringLiteral("ga4_property"), ga4Property},
                           {QStringLiteral("gsc_site"), gscSite},
                           {QStringLiteral("gbp_location"), gbpLocation},
                           {QStringLiteral("range"), days}};
    co_return co_await api.request<PlazaClientPerformance>(
        kAdmin + QStringLiteral("performance/") + portalPiece(accountID) + QStringLiteral("/settings"), kPatch, body);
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
    // The optional is tested before it is dereferenced. A missing key and an empty one end the
    // same way, so a caller that gets a string can rely on it not being empty.
    if (!reply.key || reply.key->isEmpty()) throw PlazaAPIError::invalidResponse();
    co_return *reply.key;
}

QCoro::Task<void> revokePortalQuillKey(PlazaAPI& api, QString accountID) {
    const QString path = account(accountID) + QStringLiteral("/quill-key");
    const QJsonObject empty;
    // Same path as issuing, told apart by the DELETE method. The reply is decoded as a key record
    // rather than PlazaOK, so its shape must still match that type, though the key in it is not
    // read.
    co_await api.request<PlazaPortalQuillKey>(path, kDelete, empty);
}

QCoro::Task<PlazaPortalAccountDetail> updatePortalAccount(PlazaAPI& api, QString accountID, QJsonObject fields) {
    const QString path = account(accountID);
    // The fields are sent untouched: keys left out by the caller are not filled in here, and an
    // empty object is sent too.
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
    // account() covers the account id alone. Without this check an empty work id would leave a
    // path ending in /work/, which names no entry.
    requirePortalID(workID);
    const QString path = account(accountID) + QStringLiteral("/work/") + portalPiece(workID);
    const QJsonObject empty;
    co_await api.request<PlazaOK>(path, kDelete, empty);
}

QCoro::Task<void> savePortalNote(PlazaAPI& api, QString accountID, QString month, QString body, bool published) {
    const QString path = account(accountID) + QStringLiteral("/notes");
    // An empty body is posted like any other text; removing a note has no separate request, so
    // don't refuse empty text here.
    const QJsonObject payload{{QStringLiteral("month"), month},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("published"), published}};
    co_await api.request<PlazaOK>(path, kPost, payload);
}

QCoro::Task<void> deletePortalReport(PlazaAPI& api, QString reportID) {
    requirePortalID(reportID);
    const QJsonObject empty;
    // The same path that portalReport reads and setPortalReportPublished patches; the method alone
    // makes it a deletion.
    co_await api.request<PlazaOK>(kAdmin + QStringLiteral("reports/") + portalPiece(reportID), kDelete, empty);
}

QCoro::Task<PlazaPortalLink> portalPersonLink(PlazaAPI& api, QString personID, QString accountID) {
    requirePortalID(personID);
    // Account a3 and person p7 give /api/portal-admin/accounts/a3/people/p7/link. The link is
    // requested with POST, not read with a GET.
    const QString path = account(accountID) + QStringLiteral("/people/") + portalPiece(personID) + QStringLiteral("/link");
    const QJsonObject empty;
    co_return co_await api.request<PlazaPortalLink>(path, kPost, empty);
}
