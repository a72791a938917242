#include "api/google.h"

#include "api/verbs.h"

QCoro::Task<PlazaGoogleConnectionStatus> googleStatus(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/google/status");
    co_return co_await api.request<PlazaGoogleConnectionStatus>(path, plaza::verb::get);
}
