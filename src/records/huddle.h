// Huddle records: the state of a room's live call, the answers of joining, polling and listing,
// and the relayed WebRTC signals. The signal payload records are also encoded (toJson), in the
// shape in which they are received.
#pragma once

#include "records/decode.h"

struct PlazaHuddleParticipant {
    QString user_id;
    QString name;
    QString conn;
    bool muted = false;
    bool video = false;
    bool screen = false;
    PLAZA_FIELDS(PlazaHuddleParticipant, user_id, name, conn, muted, video, screen)
    const QString& listID() const { return user_id; }
};

struct PlazaHuddleState {
    bool active = false;
    std::optional<QString> id;
    std::optional<QString> room_id;
    std::optional<QString> room_name;
    std::optional<QString> started_by;
    std::optional<qint64> version;
    std::optional<QList<PlazaHuddleParticipant>> participants;
    std::optional<bool> joined;
    std::optional<bool> ringing;
    PLAZA_FIELDS(PlazaHuddleState, active, id, room_id, room_name, started_by, version, participants, joined, ringing)
    QString listID() const { return id.value_or(QString()); }

    // User id -> connection id of every participant other than `userID` (a later entry of the
    // same user wins).
    QMap<QString, QString> remoteConnections(const QString& userID) const {
        QMap<QString, QString> out;
        if (!participants) return out;
        for (const PlazaHuddleParticipant& p : *participants)
            if (p.user_id != userID) out.insert(p.user_id, p.conn);
        return out;
    }
};

struct PlazaHuddleIceServer {
    QList<QString> urls;
    std::optional<QString> username;
    std::optional<QString> credential;
    PLAZA_FIELDS(PlazaHuddleIceServer, urls, username, credential)
};

struct PlazaHuddleJoined {
    QString sid;
    QString conn;
    PlazaHuddleState state;
    QList<PlazaHuddleIceServer> ice_servers;
    PLAZA_FIELDS(PlazaHuddleJoined, sid, conn, state, ice_servers)
};

struct PlazaHuddleDescription {
    QString type;
    QString sdp;
    PLAZA_FIELDS(PlazaHuddleDescription, type, sdp)
    QJsonObject toJson() const { return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("sdp"), sdp}}; }
};

struct PlazaHuddleCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    qint64 sdpMLineIndex = 0;
    PLAZA_FIELDS(PlazaHuddleCandidate, candidate, sdpMid, sdpMLineIndex)
    QJsonObject toJson() const {
        QJsonObject o{{QStringLiteral("candidate"), candidate},
                      {QStringLiteral("sdpMLineIndex"), QJsonValue(qint64(sdpMLineIndex))}};
        if (sdpMid) o.insert(QStringLiteral("sdpMid"), *sdpMid);
        return o;
    }
};

struct PlazaHuddleSignalData {
    std::optional<PlazaHuddleDescription> description;
    std::optional<QList<PlazaHuddleCandidate>> candidates;
    PLAZA_FIELDS(PlazaHuddleSignalData, description, candidates)
    // Absent fields write no key; a payload with neither is the empty object.
    QJsonObject toJson() const {
        QJsonObject o;
        if (description) o.insert(QStringLiteral("description"), description->toJson());
        if (candidates) {
            QJsonArray a;
            for (const PlazaHuddleCandidate& c : *candidates) a.append(c.toJson());
            o.insert(QStringLiteral("candidates"), a);
        }
        return o;
    }
};

struct PlazaHuddleSignal {
    qint64 seq = 0;
    QString from;
    QString from_conn;
    QString type;
    PlazaHuddleSignalData data;
    PLAZA_FIELDS(PlazaHuddleSignal, seq, from, from_conn, type, data)
};

// The JSON key "signals" is a Qt keyword in C++, so this record names the field `signals_`
// and spells out its decoder.
struct PlazaHuddlePolled {
    bool joined = false;
    QList<PlazaHuddleSignal> signals_;
    PlazaHuddleState state;

    static PlazaHuddlePolled fromJson(const QJsonValue& v) {
        const QJsonObject o = ::plaza::decode::object(v);
        PlazaHuddlePolled r;
        ::plaza::decode::field(o, QLatin1StringView("joined"), r.joined);
        ::plaza::decode::field(o, QLatin1StringView("signals"), r.signals_);
        ::plaza::decode::field(o, QLatin1StringView("state"), r.state);
        return r;
    }
    template <class V> void visitFields(V&& v) const { v("joined", joined); v("signals", signals_); v("state", state); }
};

struct PlazaHuddleList {
    QList<PlazaHuddleState> huddles;
    PLAZA_FIELDS(PlazaHuddleList, huddles)
};

PLAZA_EXTERN_DECODERS(PlazaHuddleParticipant, PlazaHuddleState, PlazaHuddleIceServer, PlazaHuddleJoined, PlazaHuddleDescription, PlazaHuddleCandidate, PlazaHuddleSignalData, PlazaHuddleSignal, PlazaHuddleList)
