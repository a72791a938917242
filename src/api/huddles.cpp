/*
 * Builds the path and JSON body of each huddle call and hands them to PlazaAPI::request, which
 * decodes the reply. Nothing is kept between calls: the session id, signal position and version
 * come from the caller each time. The calls on one room share huddlePath, while the list of
 * huddles has a fixed path.
 */
#include "api/huddles.h"

#include "api/verbs.h"
#include "records/common.h"

namespace {

// The room id is passed through urlPiece, but `action` is appended raw and has to be a plain
// literal: "join" ends the path in /huddle/join.
QString huddlePath(const QString& room, const char* action) {
    return QStringLiteral("/api/rooms/") + PlazaAPI::urlPiece(room) + QStringLiteral("/huddle/") + QLatin1String(action);
}

}  // namespace

QCoro::Task<PlazaHuddleJoined> joinHuddle(PlazaAPI& api, QString roomID, QList<QString> invite) {
    QJsonObject body{{QStringLiteral("video"), false}};
    if (!invite.isEmpty()) body.insert(QStringLiteral("invite"), QJsonArray::fromStringList(invite));
    const QString path = huddlePath(roomID, "join");
    co_return co_await api.request<PlazaHuddleJoined>(path, plaza::verb::post, body);
}

QCoro::Task<void> leaveHuddle(PlazaAPI& api, QString roomID, QString sid) {
    const QString path = huddlePath(roomID, "leave");
    const QJsonObject body{{QStringLiteral("sid"), sid}};
    co_await api.request<PlazaOK>(path, plaza::verb::post, body);
}

QCoro::Task<void> setHuddleState(PlazaAPI& api, QString roomID, QString sid, QMap<QString, bool> values) {
    QJsonObject body{{QStringLiteral("sid"), sid}};
    // A key missing from `values` stays out of the body instead of going as false: {"muted": true}
    // sends `sid` and `muted` alone, which leaves the other two unmentioned.
    for (const char* key : {"muted", "video", "screen"}) {
        const QString k = QLatin1String(key);
        if (values.contains(k)) body.insert(k, values.value(k));
    }
    const QString path = huddlePath(roomID, "state");
    // The reply is read as a PlazaHuddleState but not returned, so a caller that wants the
    // resulting state has to get it from another call, such as pollHuddle.
    co_await api.request<PlazaHuddleState>(path, plaza::verb::post, body);
}

QCoro::Task<void> sendHuddleSignal(PlazaAPI& api, QString roomID, QString sid, QString to, QString toConn, QString type,
                                   PlazaHuddleSignalData data) {
    const QString path = huddlePath(roomID, "signal");
    const QJsonObject body{{QStringLiteral("sid"), sid},
                           {QStringLiteral("to"), to},
                           {QStringLiteral("to_conn"), toConn},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("data"), data.toJson()}};
    co_await api.request<PlazaOK>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaHuddlePolled> pollHuddle(PlazaAPI& api, QString roomID, QString sid, qint64 after, qint64 version,
                                          int waitSeconds) {
    const QString path = huddlePath(roomID, "poll");
    const QJsonObject body{{QStringLiteral("sid"), sid},
                           {QStringLiteral("after"), QJsonValue(after)},
                           {QStringLiteral("version"), QJsonValue(version)},
                           {QStringLiteral("wait"), waitSeconds}};
    co_return co_await api.request<PlazaHuddlePolled>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaHuddleList> huddles(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/huddles");
    co_return co_await api.request<PlazaHuddleList>(path, plaza::verb::get);
}
