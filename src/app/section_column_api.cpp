// The section column's service over the API client, kept apart so the column's logic links
// without the transport.
#include "app/section_column.h"

#include "api/plaza_api.h"
#include "records/common.h"

namespace {
// The pointer comes by value so that it lives in the coroutine's frame across the suspension. A
// client already gone ends the task with PlazaCancelled, thrown to whoever awaits it.
QCoro::Task<PlazaRecentRequests> fetchRecents(QPointer<PlazaAPI> api) {
    if (!api) throw PlazaCancelled();
    co_return co_await api->request<PlazaRecentRequests>(QStringLiteral("/api/agent-requests"));
}

// The reply must be an object with a text id.
QCoro::Task<void> renameRequest(QPointer<PlazaAPI> api, QString id, QString title) {
    if (!api) throw PlazaCancelled();
    const QString path = QString::fromLatin1("/api/agent-requests/") + PlazaAPI::urlPiece(id);
    QJsonObject body;
    body.insert(QString::fromLatin1("title"), title);
    co_await api->request<PlazaCreatedID>(path, QByteArray("PATCH"), body);
}

// Success is simply the task ending without an exception; the reply is read as a PlazaCreatedID,
// as for a rename, and dropped.
QCoro::Task<void> removeRequest(QPointer<PlazaAPI> api, QString id) {
    if (!api) throw PlazaCancelled();
    const QString path = QString::fromLatin1("/api/agent-requests/") + PlazaAPI::urlPiece(id);
    co_await api->request<PlazaCreatedID>(path, QByteArray("DELETE"));
}
}  // namespace

PlazaSectionColumnModel::Service NativeSectionColumn::apiService(PlazaAPI& api) {
    QPointer<PlazaAPI> guard(&api);
    PlazaSectionColumnModel::Service s;
    // These lambdas are not coroutines themselves: each copies the guard into a function's
    // parameters, so a running task does not need the lambda or its service to outlive the call.
    s.fetchRecents = [guard] { return fetchRecents(guard); };
    s.rename = [guard](QString id, QString title) { return renameRequest(guard, std::move(id), std::move(title)); };
    s.remove = [guard](QString id) { return removeRequest(guard, std::move(id)); };
    // The session is read anew at each call, and a client that is gone counts as no session.
    s.access = [guard] { return PlazaAccess::fromSession(guard ? guard->session() : std::nullopt); };
    return s;
}

NativeSectionColumn::NativeSectionColumn(PlazaAPI& api, const PlazaNavItem& item, PlazaNavigation& navigation,
                                         QWidget* parent)
    : NativeSectionColumn(apiService(api), item, navigation, parent) {}
