// The mail and calendar remote-procedure endpoint: POST /api/plaza-mail/rpc with
// {method, params}. Parameters travel in the body and are not percent-encoded.
#pragma once

#include "api/plaza_api.h"
#include "api/verbs.h"

namespace plaza::mail {
QString rpcPath();
QJsonObject rpcBody(const QString& method, const QJsonObject& params);
}  // namespace plaza::mail

// Calls one procedure and decodes its reply as T. Adds nothing and inspects nothing of the reply.
template <class T> QCoro::Task<T> mailRPC(PlazaAPI& api, QString method, QJsonObject params) {
    const QString path = plaza::mail::rpcPath();
    const QJsonObject body = plaza::mail::rpcBody(method, params);
    co_return co_await api.request<T>(path, plaza::verb::post, body);
}
