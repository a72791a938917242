/*
 * Supplies the endpoint path and the two-key JSON envelope that mailRPC() posts.
 */
#include "api/mail_rpc.h"

QString plaza::mail::rpcPath() { return QStringLiteral("/api/plaza-mail/rpc"); }

QJsonObject plaza::mail::rpcBody(const QString& method, const QJsonObject& params) {
    return QJsonObject{{QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
}
