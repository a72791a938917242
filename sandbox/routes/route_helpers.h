// Small helpers shared by the sandbox route sets of chat, agent, people, huddles, mail,
// calendar, team, work plan and sales.
#pragma once

#include "core/registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace sandbox {

inline QJsonObject object(const PlazaSandboxState& state, const QString& file) { return state.file(file).toObject(); }
inline void store(PlazaSandboxState& state, const QString& file, const QJsonObject& value) { state.data.insert(file, value); }

inline QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
inline QString newId(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// The staff: users.json is the one record of every person (the session, the team list and
// every team write read and write it).
inline QJsonArray staff(const PlazaSandboxState& state) { return state.file(QStringLiteral("users")).toArray(); }
inline void storeStaff(PlazaSandboxState& state, const QJsonArray& users) { state.data.insert(QStringLiteral("users"), users); }

// The staff member of `id`, or an empty object.
inline QJsonObject member(const PlazaSandboxState& state, const QString& id) {
    for (const QJsonValue& m : staff(state))
        if (m.toObject().value(QStringLiteral("id")).toString() == id) return m.toObject();
    return {};
}
inline QString memberName(const PlazaSandboxState& state, const QString& id) {
    const QString name = member(state, id).value(QStringLiteral("name")).toString();
    return name.isEmpty() ? id : name;
}

inline PlazaHttpResponse notFound() { return PlazaHttpResponse::error(404, QStringLiteral("Not found.")); }
inline PlazaHttpResponse ok() { return PlazaHttpResponse::json(QJsonObject{{QStringLiteral("ok"), true}}); }

// Index of the element of `list` whose `key` is `id`, or -1.
inline qsizetype indexOf(const QJsonArray& list, const QString& id, const QString& key = QStringLiteral("id")) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].toObject().value(key).toString() == id) return i;
    return -1;
}

}  // namespace sandbox

// First line of every handler: the 401/403 reply when the request has no valid session.
#define SANDBOX_AUTH(state, req)                               \
    if (auto denied_ = (state).checkAuth(req)) return *denied_

namespace sandbox {
// The calendar procedures of the mail RPC endpoint ("calendar.*"), answered from calendar.json.
// Answered for `user`, whose Google calendar must be connected.
PlazaHttpResponse calendarRPC(PlazaSandboxState& state, const QString& user, const QString& method, const QJsonObject& params);
}  // namespace sandbox
