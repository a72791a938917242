// Sandbox: room huddles. Data: huddles.json {huddles, ice_servers}. Joining adds the caller as a
// participant with a fresh connection id (and ends any earlier session of the same user);
// leaving removes them; state updates their flags. The signal relay keeps the signals of each
// huddle with rising sequence numbers, addressed to one participant's connection; the long poll
// answers at once when that connection has signals after `after` or the huddle's version differs
// from `version`, and otherwise waits up to `wait` seconds (at most 15) for either.
#include "routes/route_helpers.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

const QString kHuddlesFile = QStringLiteral("huddles");

// The huddle of `room` (a new, inactive one when there is none yet) and its index, or -1.
QJsonObject huddleFor(const QJsonObject& d, const QString& room, qsizetype* index) {
    // The result is a copy. For an unknown room "r1" it is a fresh huddle with the id "h-r1" that
    // exists only in memory until save appends it, which is what the index -1 stands for.
    const QJsonArray list = d.value("huddles").toArray();
    *index = sandbox::indexOf(list, room, QStringLiteral("room_id"));
    if (*index >= 0) return list[*index].toObject();
    return QJsonObject{{"active", false}, {"id", QStringLiteral("h-") + room}, {"room_id", room}, {"room_name", room},
                       {"version", 0}, {"participants", QJsonArray()}};
}

// Stores a changed huddle. The index must come from huddleFor on this same d, since it is used as
// a position in its list.
void save(PlazaSandboxState& state, QJsonObject d, qsizetype index, QJsonObject huddle) {
    QJsonArray list = d.value("huddles").toArray();
    // Every save raises the version, say from 4 to 5, even when no field changed. A poll that last
    // saw 4 then has news, so only changes that clients should see belong here.
    huddle.insert("version", huddle.value("version").toInteger() + 1);
    // Active is derived from the participants and never set by a handler: the first join turns it
    // on, and the last leave turns it off.
    huddle.insert("active", !huddle.value("participants").toArray().isEmpty());
    if (index >= 0) list[index] = huddle;
    else list.append(huddle);
    d.insert("huddles", list);
    sandbox::store(state, kHuddlesFile, d);
}

// Turns the stored huddle into what one user may see. An empty user, as for an unknown session,
// gives a view that is not joined.
QJsonObject viewFor(QJsonObject huddle, const QString& user) {
    bool joined = false;
    for (const QJsonValue& p : huddle.value("participants").toArray())
        if (p.toObject().value("user_id").toString() == user) joined = true;
    huddle.insert("joined", joined);
    // The invitations must be read before they are removed below; a user who is already in the
    // huddle does not ring.
    huddle.insert("ringing", huddle.value("invited").toArray().contains(user) && !joined);
    huddle.remove("invited");
    // The session ids, the connection map and the queued signals are bookkeeping for the relay and
    // stay out of the answer. Participants still carry their own connection ids, which peers need
    // to address signals.
    huddle.remove("sids");
    huddle.remove("conns");
    huddle.remove("signals");
    huddle.remove("next_seq");
    return huddle;
}

// The session `sid` of a huddle: its user and connection, both empty when unknown.
struct HuddleSession {
    QString user;
    QString conn;
};
HuddleSession sessionOf(const QJsonObject& huddle, const QString& sid) {
    if (sid.isEmpty()) return {};
    // The two maps share the session id as their key, so join and leave have to change both
    // together.
    const QString user = huddle.value("sids").toObject().value(sid).toString();
    const QString conn = huddle.value("conns").toObject().value(sid).toString();
    // A session counts only while its connection is the user's current one.
    for (const QJsonValue& p : huddle.value("participants").toArray())
        if (p.toObject().value("user_id").toString() == user && p.toObject().value("conn").toString() == conn && !user.isEmpty())
            return {user, conn};
    return {};
}

// The signals of `huddle` for connection `conn` after `after`, in sequence order.
QJsonArray signalsFor(const QJsonObject& huddle, const QString& conn, qint64 after) {
    QJsonArray out;
    for (const QJsonValue& v : huddle.value("signals").toArray()) {
        const QJsonObject sig = v.toObject();
        // The bound is exclusive: with signals 1, 2 and 3 queued, after 2 gives only signal 3. No
        // sorting is needed, because signals are appended with rising numbers.
        if (sig.value("to_conn").toString() != conn || sig.value("seq").toInteger() <= after) continue;
        QJsonObject relayed = sig;
        // The address has done its work once the signal is picked; from and from_conn stay, so the
        // receiver knows whom to answer.
        relayed.remove("to");
        relayed.remove("to_conn");
        out.append(relayed);
    }
    return out;
}

// Long polls waiting for news, per room.
struct PollHub {
    // One held request. Its sid, after and version are the arguments pollAnswer gets again each
    // time the room changes.
    struct Waiter {
        QString sid;
        qint64 after = 0;
        qint64 version = 0;
        PlazaHttpServer::Reply reply;
        // Shared with the request's timer. Whichever of wake and the timer answers first sets it,
        // and the other then leaves the request alone, so each poll is answered once.
        std::shared_ptr<bool> answered;
    };
    // Keyed by the room id from the path.
    QHash<QString, QList<Waiter>> waiting;
};

// The poll's answer for `sid`, or none when there is nothing new for it yet.
std::optional<QJsonObject> pollAnswer(const PlazaSandboxState& state, const QString& room, const QString& sid,
                                      qint64 after, qint64 version, bool force) {
    qsizetype index = -1;
    // Reads the stored huddle afresh, so a handler has to store its change before it calls wake.
    const QJsonObject h = huddleFor(sandbox::object(state, kHuddlesFile), room, &index);
    const HuddleSession session = sessionOf(h, sid);
    const QJsonArray pending = session.user.isEmpty() ? QJsonArray() : signalsFor(h, session.conn, after);
    // An unknown session counts as news, so a client whose session was replaced learns at once
    // that it is no longer joined. For a known one with nothing pending, a poll that saw version 7
    // waits while the huddle is still at 7.
    const bool news = session.user.isEmpty() || !pending.isEmpty() || h.value("version").toInteger() != version;
    // With force set there is always an answer, possibly with no signals in it; the timer relies
    // on that.
    if (!news && !force) return std::nullopt;
    return QJsonObject{{"joined", !session.user.isEmpty()}, {"signals", pending}, {"state", viewFor(h, session.user)}};
}

// Answers every waiting poll of `room` that has news now.
void wake(PollHub& hub, const PlazaSandboxState& state, const QString& room) {
    QList<PollHub::Waiter>& list = hub.waiting[room];
    // The index moves on only when a waiter stays, because removing one shifts the next into its
    // place.
    for (qsizetype i = 0; i < list.size();) {
        PollHub::Waiter& w = list[i];
        // The timer answered this one already; it does not touch the list itself, so its entry is
        // cleared here.
        if (*w.answered) {
            list.removeAt(i);
            continue;
        }
        if (auto answer = pollAnswer(state, room, w.sid, w.after, w.version, false)) {
            *w.answered = true;
            // The reply is moved out before the entry is removed, as w refers into the list and is
            // no longer valid afterwards.
            PlazaHttpServer::Reply reply = std::move(w.reply);
            list.removeAt(i);
            reply(PlazaHttpResponse::json(*answer));
            continue;
        }
        ++i;
    }
}

}  // namespace

PLAZA_SANDBOX_ROUTES(huddles) {
    using namespace sandbox;
    // One hub serves the whole route set. The handlers hold shared copies of the pointer, which
    // keep it alive after this function returns.
    auto hub = std::make_shared<PollHub>();

    server.route("GET", "/api/huddles", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray out;
        // The list is built for the caller: the same huddle can be joined for one user and ringing
        // for another.
        for (const QJsonValue& h : object(state, kHuddlesFile).value("huddles").toArray())
            out.append(viewFor(h.toObject(), state.userFor(req)));
        return PlazaHttpResponse::json(QJsonObject{{"huddles", out}});
    });

    server.route("POST", "/api/rooms/:room/huddle/join", [&state, hub](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        const QJsonObject d = object(state, kHuddlesFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        QJsonArray participants = h.value("participants").toArray();
        // Dropping the earlier entry first keeps each user in the list at most once, so a rejoin
        // replaces the old connection instead of adding a second.
        if (const qsizetype i = indexOf(participants, user, QStringLiteral("user_id")); i >= 0) participants.removeAt(i);
        // Peers see the connection id in the participant list and send signals to it. The session
        // id goes only to the caller, who names it in later requests.
        const QString conn = newId(QStringLiteral("c-"));
        const QString sid = newId(QStringLiteral("s-"));
        participants.append(QJsonObject{{"user_id", user}, {"name", memberName(state, user)}, {"conn", conn},
                                        {"muted", false}, {"video", false}, {"screen", false}});
        // Active still has its value from before this join, so only the user who starts an empty
        // huddle is recorded here.
        if (!h.value("active").toBool()) h.insert("started_by", user);
        h.insert("participants", participants);
        QJsonObject sids = h.value("sids").toObject();
        QJsonObject conns = h.value("conns").toObject();
        // The loop walks a separate list of the keys, so removing entries from the map on the way
        // is harmless.
        for (const QString& old : sids.keys())
            if (sids.value(old).toString() == user) {
                sids.remove(old);
                conns.remove(old);
            }
        sids.insert(sid, user);
        conns.insert(sid, conn);
        h.insert("sids", sids);
        h.insert("conns", conns);
        QJsonArray invited = h.value("invited").toArray();
        // New invitations are added to the earlier ones. A repeated name changes nothing, since
        // viewFor only asks whether the user is in the list.
        for (const QJsonValue& v : req.json().value("invite").toArray()) invited.append(v);
        h.insert("invited", invited);
        save(state, d, index, h);
        // The version has risen, so the room's waiting polls are answered now; one from the
        // caller's earlier session finds its session gone and reports not joined.
        wake(*hub, state, req.params.value(0));
        qsizetype again = -1;
        // Read again because save sets the version and the active flag on its own copy; h still
        // has the old ones.
        const QJsonObject saved = huddleFor(object(state, kHuddlesFile), req.params.value(0), &again);
        return PlazaHttpResponse::json(QJsonObject{{"sid", sid}, {"conn", conn}, {"state", viewFor(saved, user)},
                                                   {"ice_servers", d.value("ice_servers").toArray()}});
    });

    server.route("POST", "/api/rooms/:room/huddle/leave", [&state, hub](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kHuddlesFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        QJsonObject sids = h.value("sids").toObject();
        const QString user = sids.value(req.json().value("sid").toString()).toString();
        // A negative index means the room has no stored huddle. Without this check, save would
        // append a new one for it.
        if (index < 0 || user.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("You are not in this huddle."));
        QJsonArray participants = h.value("participants").toArray();
        if (const qsizetype i = indexOf(participants, user, QStringLiteral("user_id")); i >= 0) participants.removeAt(i);
        const QString sid = req.json().value("sid").toString();
        const QString conn = h.value("conns").toObject().value(sid).toString();
        sids.remove(sid);
        QJsonObject conns = h.value("conns").toObject();
        conns.remove(sid);
        // Signals still queued for the closed connection are dropped: connection ids are made
        // fresh on each join, so they would never be collected.
        QJsonArray kept;
        for (const QJsonValue& v : h.value("signals").toArray())
            if (v.toObject().value("to_conn").toString() != conn) kept.append(v);
        h.insert("signals", kept);
        h.insert("sids", sids);
        h.insert("conns", conns);
        h.insert("participants", participants);
        save(state, d, index, h);
        wake(*hub, state, req.params.value(0));
        return ok();
    });

    server.route("POST", "/api/rooms/:room/huddle/state", [&state, hub](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kHuddlesFile);
        const QJsonObject body = req.json();
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        const QString user = h.value("sids").toObject().value(body.value("sid").toString()).toString();
        if (index < 0 || user.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("You are not in this huddle."));
        QJsonArray participants = h.value("participants").toArray();
        const qsizetype i = indexOf(participants, user, QStringLiteral("user_id"));
        if (i >= 0) {
            QJsonObject p = participants[i].toObject();
            // Only the flags named in the body change, so muting leaves the video flag as it was.
            // A value that is not a boolean counts as false.
            for (const char* key : {"muted", "video", "screen"})
                if (body.contains(QLatin1String(key))) p.insert(QLatin1String(key), body.value(QLatin1String(key)).toBool());
            participants[i] = p;
        }
        h.insert("participants", participants);
        save(state, d, index, h);
        wake(*hub, state, req.params.value(0));
        qsizetype again = -1;
        return PlazaHttpResponse::json(viewFor(huddleFor(object(state, kHuddlesFile), req.params.value(0), &again), user));
    });

    server.route("POST", "/api/rooms/:room/huddle/signal", [&state, hub](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        QJsonObject d = object(state, kHuddlesFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, req.params.value(0), &index);
        // The session must be the user's current one and belong to the caller, so a session
        // replaced by a later join cannot send.
        const HuddleSession from = sessionOf(h, body.value("sid").toString());
        if (index < 0 || from.user.isEmpty() || from.user != state.userFor(req))
            return PlazaHttpResponse::error(404, QStringLiteral("You are not in this huddle."));
        const QString type = body.value("type").toString();
        // Only the kind and the presence of an object are checked; the data itself is relayed
        // untouched.
        if ((type != "offer" && type != "answer" && type != "ice") || !body.value("data").isObject())
            return PlazaHttpResponse::error(400, QStringLiteral("That signal is not valid."));
        const QString to = body.value("to").toString();
        const QString toConn = body.value("to_conn").toString();
        bool present = false;
        // User and connection must match together. An offer meant for a connection that was since
        // replaced by a rejoin gets the 404 and does not reach the new one.
        for (const QJsonValue& p : h.value("participants").toArray())
            if (p.toObject().value("user_id").toString() == to && p.toObject().value("conn").toString() == toConn) present = true;
        if (!present) return PlazaHttpResponse::error(404, QStringLiteral("That participant is not in this call."));
        // The counter is kept on the huddle, not taken from the queue, so numbers keep rising
        // after read signals are dropped. The first signal gets 1, so a poll with after 0 receives
        // everything.
        const qint64 seq = h.value("next_seq").toInteger() + 1;
        h.insert("next_seq", seq);
        QJsonArray list = h.value("signals").toArray();
        list.append(QJsonObject{{"seq", seq}, {"from", from.user}, {"from_conn", from.conn}, {"to", to},
                                {"to_conn", toConn}, {"type", type}, {"data", body.value("data")}});
        h.insert("signals", list);
        QJsonArray huddles = d.value("huddles").toArray();
        huddles[index] = h;  // a signal is not a state change: the version stays
        d.insert("huddles", huddles);
        store(state, kHuddlesFile, d);
        // Only the poll of the addressed connection finds news; the other waiting polls of the
        // room stay in the list.
        wake(*hub, state, req.params.value(0));
        return ok();
    });

    // This handler may return without an answer and leave it to wake or the timer, which call
    // reply later.
    server.routeAsync("POST", "/api/rooms/:room/huddle/poll", [&state, &server, hub](const PlazaHttpRequest& req,
                                                                                      PlazaHttpServer::Reply reply) {
        if (auto denied = state.checkAuth(req)) return reply(*denied);
        const QJsonObject body = req.json();
        const QString room = req.params.value(0);
        const QString sid = body.value("sid").toString();
        const qint64 after = body.value("after").toInteger();
        // Versions count up from 0, so a poll without a version differs through the -1 and is
        // answered at once with the current state.
        const qint64 version = body.value("version").toInteger(-1);
        // Signals up to `after` have been read by that connection: drop them.
        QJsonObject d = object(state, kHuddlesFile);
        qsizetype index = -1;
        QJsonObject h = huddleFor(d, room, &index);
        const HuddleSession session = sessionOf(h, sid);
        // An unknown session cannot drop anything.
        if (index >= 0 && !session.user.isEmpty()) {
            QJsonArray kept;
            for (const QJsonValue& v : h.value("signals").toArray()) {
                const QJsonObject sig = v.toObject();
                // With signals 4, 5 and 6 queued for this connection, after 5 drops 4 and 5 and
                // keeps 6. What the client has not confirmed stays stored, so it can ask again
                // with the same after if an answer got lost.
                if (sig.value("to_conn").toString() == session.conn && sig.value("seq").toInteger() <= after) continue;
                kept.append(sig);
            }
            h.insert("signals", kept);
            QJsonArray huddles = d.value("huddles").toArray();
            huddles[index] = h;
            d.insert("huddles", huddles);
            // Stored without save, because clearing read signals must not raise the version and
            // wake the other participants.
            store(state, kHuddlesFile, d);
        }
        if (auto answer = pollAnswer(state, room, sid, after, version, false)) return reply(PlazaHttpResponse::json(*answer));
        // A wait of 60 becomes 15 and a negative one 0; with 0 the timer below answers as soon as
        // the event loop runs again.
        const int wait = int(std::clamp<qint64>(body.value("wait").toInteger(15), 0, 15));
        auto answered = std::make_shared<bool>(false);
        // The waiter and the timer get the same reply and the same flag, so either can finish the
        // request.
        hub->waiting[room].append(PollHub::Waiter{sid, after, version, reply, answered});
        // With the server as its context, the timer does not fire once the server is destroyed, so
        // it cannot call a reply that outlived it.
        QTimer::singleShot(wait * 1000, &server, [&state, room, sid, after, version, reply, answered] {
            if (*answered) return;
            *answered = true;
            // The state is looked up at this moment, not when the poll began. Forcing guarantees a
            // value, so the result can be dereferenced without a test.
            reply(PlazaHttpResponse::json(*pollAnswer(state, room, sid, after, version, true)));
        });
    });
}
