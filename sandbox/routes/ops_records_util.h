// Small helpers shared by the sandbox's document, books, payroll, payments, support, posts,
// portal, proposal and market scan routes.
#pragma once

#include "core/registry.h"
#include "routes/route_helpers.h"  // SANDBOX_AUTH, the session and CSRF check every handler starts with

#include <QDateTime>
#include <QUuid>

namespace sandbox_ops {

inline QJsonObject fileObject(PlazaSandboxState& state, const char* name) {
    return state.data.value(QLatin1String(name)).toObject();
}
inline void putFile(PlazaSandboxState& state, const char* name, const QJsonObject& o) {
    state.data.insert(QLatin1String(name), o);
}
inline QJsonValue ok() { return QJsonObject{{"ok", true}}; }
inline QString newId(const char* prefix) {
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(10);
}
inline QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// Index of the element of `a` whose `key` member equals `value`, or -1.
inline qsizetype indexOf(const QJsonArray& a, const QString& value, const char* key = "id") {
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).toObject().value(QLatin1String(key)).toString() == value) return i;
    return -1;
}

inline PlazaHttpResponse notFound(const QString& what) {
    return PlazaHttpResponse::error(404, what + QStringLiteral(" was not found."));
}

}  // namespace sandbox_ops
