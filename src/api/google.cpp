/*
 * Wraps two calls on the shared request routine: one returns the decoded connection status, the
 * other awaits its reply only to let a failure throw.
 */
#include "api/google.h"

#include "api/verbs.h"
#include "records/common.h"

QCoro::Task<PlazaGoogleConnectionStatus> googleStatus(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/google/status");
    co_return co_await api.request<PlazaGoogleConnectionStatus>(path, plaza::verb::get);
}

QCoro::Task<void> disconnectGoogle(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/google/disconnect");
    co_await api.request<PlazaOK>(path, plaza::verb::post, QJsonObject());
}
