// Sandbox: room huddles. Data: huddles.json {huddles, ice_servers}. Joining adds the caller as a
// participant with a fresh connection id; leaving removes them; state updates their flags.
#include "routes/route_helpers.h"

namespace {

const QString kFile = QStringLiteral("huddles");

// The huddle of `room` (a new, inactive one when there is none yet) and its index, or -1.
QJsonObject huddleFor(const QJsonObject& d, const QString& room, qsizetype* index) {
    const QJsonArray list = d.value("huddles").toArray();
    *index = sandbox::indexOf(list, room, QStringLiteral("room_id"));
    if (*index >= 0) return list[*index].toObject();
    return QJsonObject{{"active", false}, {"id", QStringLiteral("h-") + room}, {"room_id", room}, {"room_name", room},
                       {"version", 0}, {"participants", QJsonArray()}};
}

void save(PlazaSandboxState& state, QJsonObject d, qsizetype index, QJsonObject huddle) {
    QJsonArray list = d.value("huddles").toArray();
    huddle.insert("version", huddle.value("version").toInteger() + 1);
    huddle.insert("active", !huddle.value("participants").toArray().isEmpty());
    if (index >= 0) list[index] = huddle;
    else list.append(huddle);
    d.insert("huddles", list);
    sandbox::store(state, kFile, d);
}

QJsonObject viewFor(QJsonObject huddle, const QString& user) {
    bool joined = false;
    for (const QJsonValue& p : huddle.value("participants").toArray())
        if (p.toObject().value("user_id").toString() == user) joined = true;
    huddle.insert("joined", joined);
    huddle.insert("ringing", huddle.value("invited").toArray().contains(user) && !joined);
    huddle.remove("invited");
    huddle.remove("sids");
    return huddle;
}

}  // namespace

PLAZA_SANDBOX_ROUTES(huddles) {
    using namespace sandbox;

    server.route("GET", "/api/huddles", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray out;
        for (const QJsonValue& h : object(state, kFile).value("huddles").toArray())
            out.append(viewFor(h.toObject(), state.userFor(req)));
        return PlazaHttpResponse::json(QJsonObject{{"huddles", out}});
    });

    server.route("POST", "/api/rooms/:room/huddle/join", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        const QJsonObject d = object(state, kFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        QJsonArray participants = h.value("participants").toArray();
        if (const qsizetype i = indexOf(participants, user, QStringLiteral("user_id")); i >= 0) participants.removeAt(i);
        const QString conn = newId(QStringLiteral("c-"));
        const QString sid = newId(QStringLiteral("s-"));
        participants.append(QJsonObject{{"user_id", user}, {"name", memberName(state, user)}, {"conn", conn},
                                        {"muted", false}, {"video", false}, {"screen", false}});
        if (!h.value("active").toBool()) h.insert("started_by", user);
        h.insert("participants", participants);
        QJsonObject sids = h.value("sids").toObject();
        sids.insert(sid, user);
        h.insert("sids", sids);
        QJsonArray invited = h.value("invited").toArray();
        for (const QJsonValue& v : req.json().value("invite").toArray()) invited.append(v);
        h.insert("invited", invited);
        save(state, d, index, h);
        qsizetype again = -1;
        const QJsonObject saved = huddleFor(object(state, kFile), req.params.value(0), &again);
        return PlazaHttpResponse::json(QJsonObject{{"sid", sid}, {"conn", conn}, {"state", viewFor(saved, user)},
                                                   {"ice_servers", d.value("ice_servers").toArray()}});
    });

    server.route("POST", "/api/rooms/:room/huddle/leave", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        QJsonObject sids = h.value("sids").toObject();
        const QString user = sids.value(req.json().value("sid").toString()).toString();
        if (index < 0 || user.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("You are not in this huddle."));
        QJsonArray participants = h.value("participants").toArray();
        if (const qsizetype i = indexOf(participants, user, QStringLiteral("user_id")); i >= 0) participants.removeAt(i);
        sids.remove(req.json().value("sid").toString());
        h.insert("sids", sids);
        h.insert("participants", participants);
        save(state, d, index, h);
        return ok();
    });

    server.route("POST", "/api/rooms/:room/huddle/state", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kFile);
        const QJsonObject body = req.json();
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        const QString user = h.value("sids").toObject().value(body.value("sid").toString()).toString();
        if (index < 0 || user.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("You are not in this huddle."));
        QJsonArray participants = h.value("participants").toArray();
        const qsizetype i = indexOf(participants, user, QStringLiteral("user_id"));
        if (i >= 0) {
            QJsonObject p = participants[i].toObject();
            for (const char* key : {"muted", "video", "screen"})
                if (body.contains(QLatin1String(key))) p.insert(QLatin1String(key), body.value(QLatin1String(key)).toBool());
            participants[i] = p;
        }
        h.insert("participants", participants);
        save(state, d, index, h);
        qsizetype again = -1;
        return PlazaHttpResponse::json(viewFor(huddleFor(object(state, kFile), req.params.value(0), &again), user));
    });
}
