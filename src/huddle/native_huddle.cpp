/*
 * Runs a group call from joining a room to leaving it. join() opens a session and starts poll(),
 * whose replies carry signals, passed to handle(), and the participant list, passed to apply();
 * these two open, replace and drop the peer connections, while negotiate() and send() carry offers
 * and candidates the other way. Work overlaps at each co_await, so code that resumes first checks
 * that the engine still exists, then that m_generation or isCurrent() still matches what it
 * started with. join() and leave() raise m_generation, and leave() also fires the call's Wake so
 * that waits end early. Ringing people goes through write holds, which later reads of the huddle
 * list settle.
 */
#include "huddle/native_huddle.h"

#include "api/errors.h"
#include "api/huddles.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "huddle/huddle_completion.h"
#include "huddle/huddle_guard.h"
#include "huddle/huddle_media_loader.h"
#include "records/common.h"
#include "screenkit/settle.h"

#include <QTimer>
#include <algorithm>

namespace {

const QString kDefaultName = QStringLiteral("Zerizi Dezu");
const QString kSignalFailed = QStringLiteral("A participant is reconnecting. Audio may pause briefly.");

}  // namespace

// Leaving fires it: the in-flight poll and any backoff or retry wait end at once.
class NativeHuddle::Wake : public QObject {
public:
    bool fired = false;
    std::function<void()> onFire;
    // `fired` is set before anything runs, and both the callback and the waiter list are emptied
    // before they are called. A waiter that calls fire() or add() again therefore finds a
    // consistent state, and none runs twice.
    void fire() {
        if (fired) return;
        fired = true;
        if (onFire) std::exchange(onFire, {})();
        for (auto& f : std::exchange(m_waiters, {})) f();
    }
    // Adding after the fire runs the function at once, so a wait that begins after leaving ends
    // immediately. Otherwise the function stays listed until the fire, even if the wait it belongs
    // to has long ended.
    void add(std::function<void()> f) {
        if (fired) f();
        else m_waiters.append(std::move(f));
    }

private:
    QList<std::function<void()>> m_waiters;
};

// One connection to one participant. Suspended coroutines share ownership with m_peers, so a Peer
// can outlive its place in the map; code that resumes asks isCurrent() before acting on it.
struct NativeHuddle::Peer {
    QString id;
    QString conn;
    QPointer<HuddlePeerConnection> pc;
    bool initiator = false;
    // True from the start of negotiate() until the offer and its first candidates are sent or
    // given up; a further negotiationNeeded in that time is ignored.
    bool offering = false;
    // Local candidates wait in localCandidates until this is true, because the receiver ignores
    // candidates for a connection it has not yet met through an offer.
    bool descriptionSent = false;
    struct Remote {
        int mline = 0;
        std::optional<QString> mid;
        QString candidate;
    };
    // Remote candidates that came before the remote description; flushCandidates() hands them over
    // later.
    QList<Remote> pending;
    QList<PlazaHuddleCandidate> localCandidates;
    QTimer* offerTimer = nullptr;  // an unanswered offer renegotiates when it fires
    // armOfferTimer() creates the timer without a parent, so the peer is its owner.
    ~Peer() { delete offerTimer; }
};

NativeHuddle::NativeHuddle(PlazaAPI& api, QObject* parent, MediaFactory media)
    : PlazaHuddleEngine(parent), m_api(api), m_mediaFactory(std::move(media)) {
    // A read of the huddles, by whichever engine, tells about the rings held.
    connect(&api.holds(), &PlazaWriteHolds::settled, this, &NativeHuddle::applyReading);
}

// ---- rings -----------------------------------------------------------------------------------

QString NativeHuddle::ringHold(const QString& roomID) { return QStringLiteral("huddle.ring/") + roomID; }
QString NativeHuddle::ringList(const QString& roomID) { return QStringLiteral("huddle.participants/") + roomID; }
QString NativeHuddle::ringUnclearText() {
    return QStringLiteral("The call may have started and rung the people you picked: Plaza's answer was lost. They are "
                          "not rung again until the call list shows whether it started.");
}
QString NativeHuddle::ringHappenedText() {
    return QStringLiteral("The call started and rang the people you picked before Plaza's answer was lost. Start it "
                          "again to join; they are not rung twice.");
}
QString NativeHuddle::ringMissedText() {
    return QStringLiteral("The call did not start and nobody was rung. You can start it again.");
}

namespace {

// The participants of `room`'s huddle in a list of huddles: one per user (a user's identity).
QList<PlazaSeen> participantsIn(const QList<PlazaHuddleState>& list, const QString& room) {
    QList<PlazaSeen> out;
    for (const PlazaHuddleState& h : list) {
        if (!h.active || h.room_id != room) continue;
        // An absent participant list counts as an empty one. Each row's JSON has the same shape as
        // the `match` that join() puts in its write.
        for (const PlazaHuddleParticipant& p : h.participants.value_or(QList<PlazaHuddleParticipant>()))
            out.append(PlazaSeen{p.user_id, QJsonObject{{QStringLiteral("user_id"), p.user_id}}});
    }
    return out;
}

}  // namespace

// `stamp` must be taken before the list was requested, as refreshVisible() does. The room is cut
// from the key behind the prefix: "huddle.ring/r1" loses its first 12 characters and leaves "r1".
void NativeHuddle::readRings(const QList<PlazaHuddleState>& list, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : holds.heldUnder(ringHold(QString()))) {
        const QString room = key.mid(ringHold(QString()).size());
        holds.read(ringList(room), stamp, participantsIn(list, room));  // applyReading says what each came to
    }
}

void NativeHuddle::applyReading(const PlazaWriteReading& reading) {
    if (!reading.key.startsWith(ringHold(QString()))) return;
    // The text replaces the notice only while the one this write put up is still showing; a newer
    // notice about something else stays.
    if (notice() == reading.write.notice) setNotice(reading.text);
}

NativeHuddle::~NativeHuddle() {
    // Raised before the wake fires: a QPointer to this object is still set during this destructor,
    // so a poll that resumes now is stopped by the changed generation, not by its `self` check.
    ++m_generation;
    if (m_wake) m_wake->fire();
    for (const PeerPtr& p : std::as_const(m_peers))
        if (p->pc) p->pc->close();
    m_peers.clear();
}

// Creates the back end on first use. The result may be null, which callers must handle, and a
// failed creation is tried again on the next call.
HuddleMedia* NativeHuddle::media() {
    if (!m_media) m_media = m_mediaFactory ? m_mediaFactory(this) : loadHuddleMedia(this);
    // The mark is kept on the back end itself, so calling media() repeatedly connects its signals
    // once.
    if (m_media && !m_media->property("plazaWired").toBool()) {
        m_media->setProperty("plazaWired", true);
        connect(m_media, &HuddleMedia::screenStopped, this, [this] {
            // Ignores a stop that toggleScreen() causes itself: that method clears m_screenOn
            // before it stops the capture. Only a stop from elsewhere goes on to toggle sharing
            // off.
            if (!m_screenOn || m_screenChanging) return;
            setNotice(QStringLiteral("Screen sharing stopped."));
            // The pointer is passed as a parameter, not captured. A coroutine's frame keeps its
            // parameters, while captures live in the lambda object, which is gone once this
            // statement ends.
            [](QPointer<NativeHuddle> self) -> QCoro::Task<void> {
                if (self) co_await self->toggleScreen();
            }(this);
        });
        connect(m_media, &HuddleMedia::localCameraFrameChanged, this, &NativeHuddle::videoChanged);
    }
    return m_media;
}

// --- published state -------------------------------------------------------------------------

void NativeHuddle::setStatus(const QString& status) {
    if (m_status == status) return;
    m_status = status;
    emit statusChanged();
}
void NativeHuddle::setMuted(bool v) {
    if (m_muted == v) return;
    m_muted = v;
    emit mutedChanged();
}
void NativeHuddle::setScreenOn(bool v) {
    if (m_screenOn == v) return;
    m_screenOn = v;
    emit screenOnChanged();
}

QList<PlazaHuddleParticipant> NativeHuddle::participants() const {
    if (!m_state || !m_state->participants) return {};
    return *m_state->participants;
}

QString NativeHuddle::roomName() const {
    for (const PlazaHuddleState& h : visible())
        if (h.room_id == roomID()) return h.room_name.value_or(kDefaultName);
    return kDefaultName;
}

bool NativeHuddle::sharesWholeDisplay() const { return m_media ? m_media->sharesWholeDisplay() : true; }

HuddlePeerConnection* NativeHuddle::connection(const QString& userID) const {
    const PeerPtr p = m_peers.value(userID);
    return p ? p->pc.data() : nullptr;
}

// Transceivers come in the order audio, camera, screen. With a count of 2 there is a camera track
// (2 > 1) but no screen track (2 > 2 fails). A user without a connection has neither.
bool NativeHuddle::hasVideoTrack(const QString& userID, bool screen) const {
    HuddlePeerConnection* pc = connection(userID);
    return pc && pc->transceiverCount() > (screen ? 2 : 1);
}

QImage NativeHuddle::videoFrame(const QString& userID, bool screen) const {
    if (!hasVideoTrack(userID, screen)) return {};
    return connection(userID)->lastFrame(screen ? HuddleScreen : HuddleCamera);
}

QImage NativeHuddle::localCameraFrame() const { return m_media && cameraOn() ? m_media->localCameraFrame() : QImage(); }

QString NativeHuddle::ownID() const { return m_api.session() ? m_api.session()->id : QString(); }

QStringList NativeHuddle::ownAddresses() const {
    return m_ownAddresses ? m_ownAddresses() : plaza::huddle::thisComputersAddresses();
}

// --- join, leave, visible ---------------------------------------------------------------------

QCoro::Task<void> NativeHuddle::join(QString room, QStringList invite) {
    QPointer<NativeHuddle> self(this);
    // Joining the room the user is already in does nothing, and `invite` is not rung either.
    if (roomID() && *roomID() == room) co_return;
    // Ringing people: one ring of a room at a time, and none while a lost one may have rung them.
    std::optional<PlazaWriteFlight> ring;
    if (!invite.isEmpty()) {
        PlazaWriteHolds& holds = m_api.holds();
        const QString key = ringHold(room);
        if (holds.isHeld(key)) {
            setNotice(holds.refusal(key));
            co_await refreshVisible();  // the list read now tells whether it started
            co_return;
        }
        // Who is in the room's huddle now: a participant already there is not this join.
        QList<PlazaHuddleState> list = visible();
        // If this read fails, the list already visible serves instead, so a failed read does not
        // block the join.
        try {
            list = (co_await huddles(m_api)).huddles;
        } catch (...) {
        }
        if (!self) co_return;
        // Asked again because another join of the same room may have finished during the read.
        if (roomID() && *roomID() == room) co_return;
        QStringList before;
        for (const PlazaSeen& p : participantsIn(list, room)) before.append(p.id);
        if (holds.isDone(key)) {
            // Rung already: while the session that ring opened stands, this join only puts the
            // user in the call; once it is over, a new meeting rings anew.
            if (before.contains(ownID())) invite.clear();
            else holds.forgetDone(key);
        }
        if (!invite.isEmpty()) {
            PlazaWrite w;
            w.key = key;
            // Already in that huddle (from elsewhere), the user's place in it tells nothing of this
            // join: held until the user is in the call here and sees who is in it.
            const bool told = !before.contains(ownID());
            w.shows = told ? PlazaWrite::Shows::made : PlazaWrite::Shows::nothing;
            w.list = ringList(room);
            w.match = QJsonObject{{QStringLiteral("user_id"), ownID()}};
            w.before = before;
            w.once = true;
            w.notice = told ? ringUnclearText()
                            : QStringLiteral("The people you picked may have been rung: Plaza's answer was lost. Join "
                                             "the call to see who is in it before ringing them again.");
            w.happened = ringHappenedText();
            w.missed = ringMissedText();
            ring.emplace(holds, std::move(w));
            // A refusal ends the join before leave() is reached, so a call in another room goes on
            // undisturbed.
            if (!*ring) {
                setNotice(ring->refusal());
                co_return;
            }
        }
    }
    // One join of a room at a time: a second press while the first is on its way opens no
    // second session (and does not take the first one's microphone and status).
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("huddle.join/") + room));
    if (!flight) co_return;
    if (roomID()) {
        co_await leave();
        if (!self) co_return;
    }
    setStatus(QStringLiteral("Connecting"));
    setNotice(QString());
    setEndedReason(std::nullopt);
    setMuted(false);
    // Taken after leave(), which raises the generation too. Any later join or leave raises it
    // again, so a different value after a co_await means this attempt was overtaken and must not
    // touch the call's state.
    const quint64 token = ++m_generation;

    HuddleMedia* backEnd = media();
    const bool allowed = backEnd && backEnd->microphoneAvailable();
    if (allowed) {
        backEnd->setMicrophone(true);
        backEnd->setMicrophoneEnabled(true);
        m_microphone = true;
    } else {
        // The join goes on without a microphone, as a listener. m_microphone stays false, which
        // tells toggleMute() that it must first open the microphone when the user unmutes.
        setMuted(true);
        if (backEnd) setNotice(QStringLiteral("Microphone access is off. You can listen; enable it in system settings to speak."));
        else setNotice(QStringLiteral("Call audio and video are not available on this computer. You can still see who is in the call."));
    }

    // The failure comes back as a value instead of an exception, so both flights are landed on
    // success and failure alike, before any of the early returns below.
    auto [answer, error] = co_await plazaSettle(joinHuddle(m_api, room, invite));
    flight.land(error);
    const PlazaWriteFlight::Landing rang = ring ? ring->land(error) : PlazaWriteFlight::Landing::done;
    if (error) {
        // When a newer join or a leave has taken over, the microphone, status and ended reason are
        // no longer this attempt's to change.
        if (!self || m_generation != token) co_return;
        if (m_microphone && m_media) m_media->setMicrophone(false);
        m_microphone = false;
        setStatus(QString());
        setEndedReason(QStringLiteral("Could not start the call: ") + errorDescription(error));
        if (rang == PlazaWriteFlight::Landing::unclear) setNotice(ring->write().notice);
        co_return;
    }
    if (!self) co_return;
    const PlazaHuddleJoined joined = std::move(*answer);
    // The relay servers, read strictly; their names resolved off the UI thread, and a name that
    // leads to this computer refused, before any of them reaches the media back end.
    QList<HuddleIceServer> offered;
    for (const PlazaHuddleIceServer& s : joined.ice_servers)
        offered.append(HuddleIceServer{s.urls, s.username.value_or(QString()), s.credential.value_or(QString())});
    const QList<HuddleIceServer> servers = co_await plaza::huddle::reachableServers(
        plaza::huddle::allowedServers(offered), m_resolveHost ? m_resolveHost : plaza::huddle::systemHostResolver(),
        ownAddresses());
    if (!self) co_return;
    if (m_generation != token) {
        // A newer join or a leave came meanwhile: withdraw the session just opened. No flight:
        // only this join knows the session, and it withdraws it once.
        try {
            co_await leaveHuddle(m_api, room, joined.sid);
        } catch (...) {
        }
        co_return;
    }
    // The session becomes usable here. Until m_sid and the room are set, send() and the mute,
    // camera and screen toggles return without doing anything.
    m_sid = joined.sid;
    m_ownConn = joined.conn;
    m_iceServers = servers;
    setRoomID(room);
    // In the call, the user sees who is in it: a ring no read could tell about is theirs to judge.
    if (const auto held = m_api.holds().held(ringHold(room)); held && held->write.shows == PlazaWrite::Shows::nothing)
        m_api.holds().lift(ringHold(room));
    setStatus(QStringLiteral("Live"));
    if (m_muted) {
        // No flight: the state report of this new session, sent once (see reportState).
        try {
            QMap<QString, bool> values;
            values.insert(QString::fromUtf8("muted"), true);
            co_await setHuddleState(m_api, room, joined.sid, values);
        } catch (...) {
        }
        if (!self || m_generation != token) co_return;
    }
    // Applied before polling starts, so the first poll already asks from the version in the join's
    // answer and connections to those present open without waiting for it.
    apply(joined.state);
    // A fired Wake stays fired, so each call needs a new one. It must be in place before poll(),
    // which takes its copy at the start.
    m_wake = std::make_shared<Wake>();
    poll(room, joined.sid, token);  // runs until the call ends; leave() wakes it
    co_await refreshVisible();
}

QCoro::Task<void> NativeHuddle::leave() {
    // Ends the call locally first and tells the service last, so the user is out at once even if
    // the request is slow or fails. It also works with no call open: raising the generation then
    // overtakes a join still on its way.
    QPointer<NativeHuddle> self(this);
    // Copied now because the fields are reset below, before the request that needs them.
    const std::optional<QString> room = roomID();
    const std::optional<QString> sid = m_sid;
    // The order matters: firing the wake may resume poll() at once, and it must already find a
    // changed generation, or it would treat the cancelled wait as a lost connection.
    ++m_generation;
    if (m_wake) std::exchange(m_wake, {})->fire();
    // The map is emptied before the connections are closed. A state change reported during close()
    // then fails isCurrent(), so it cannot open a replacement for a call that is ending.
    const QMap<QString, PeerPtr> peers = std::exchange(m_peers, {});
    for (const PeerPtr& p : peers)
        if (p->pc) {
            p->pc->close();
            p->pc->deleteLater();
        }
    if (m_media) {
        m_media->stopCamera();
        m_media->stopScreen();
        m_media->setMicrophone(false);
    }
    setCameraOn(false);
    setScreenOn(false);
    m_microphone = false;
    m_sid.reset();
    m_ownConn.clear();
    // Sequence numbers and versions belong to the session that ended. A kept m_after would make
    // poll() skip the next session's lower-numbered signals as already handled.
    m_after = 0;
    m_version = -1;
    m_handledSeqs.clear();
    m_signalFailures.clear();
    setRoomID(std::nullopt);
    if (m_state) {
        m_state.reset();
        emit stateChanged();
    }
    setStatus(QString());
    setMuted(false);
    emit videoChanged();
    // A join that has not finished has no session here to withdraw; it finds the changed
    // generation and withdraws its own.
    if (!room || !sid) co_return;
    // No flight: the session was forgotten above, before the leave goes out, so a second
    // leave (a press, a sign-out) finds no session and sends nothing.
    try {
        co_await leaveHuddle(m_api, *room, *sid);
    } catch (...) {
    }
    if (!self) co_return;
    if (m_api.session()) co_await refreshVisible();
}

QCoro::Task<void> NativeHuddle::refreshVisible() {
    QPointer<NativeHuddle> self(this);
    bool signedOut = false;
    try {
        // Taken before the request goes out, so it marks when the read began and not when its
        // answer arrived.
        const quint64 stamp = m_api.holds().readStarted();
        PlazaHuddleList list = co_await huddles(m_api);
        if (!self) co_return;
        readRings(list.huddles, stamp);
        setVisible(std::move(list.huddles));
    } catch (...) {
        // Being signed out ends the call. After any other failure the last list stays visible.
        signedOut = PlazaAPIError::isSignedOut(std::current_exception());
    }
    // A co_await is not allowed inside a catch block, hence the flag. leave() may call back into
    // this method, but the room is cleared by then, so a second leave() returns before its request
    // and the two do not circle.
    if (self && signedOut) co_await leave();
}

// --- long poll and reconciliation ---------------------------------------------------------------

QCoro::Task<void> NativeHuddle::pause(int ms, std::shared_ptr<Wake> wake) {
    // The timer and the wake race to finish one wait. The outcome is not passed on, so callers
    // check for themselves whether the call still stands. Without a wake the full time passes;
    // with one already fired the wait ends at once.
    HuddleCompletion<bool> done;
    QTimer::singleShot(ms, this, [done] { done.resolve(true); });
    if (wake) wake->add([done] { done.resolve(false); });
    co_await done;
}

QCoro::Task<void> NativeHuddle::poll(QString room, QString sid, quint64 token) {
    QPointer<NativeHuddle> self(this);
    // Its own copy, because leave() empties m_wake and the next join puts a new one there; this
    // loop must go on watching the one of its own call.
    const std::shared_ptr<Wake> wake = m_wake;
    int failures = 0;
    while (self && m_generation == token && wake && !wake->fired) {
        const qint64 after = m_after, version = m_version;
        std::optional<PlazaHuddlePolled> reply;
        try {
            // The request races the wake: leaving ends the wait at once.
            HuddleCompletion<PlazaHuddlePolled> answer;
            // A cancelled wait leaves `reply` empty, and the generation check behind it ends the
            // loop before it is counted as a failure.
            wake->add([answer] { answer.fail(std::make_exception_ptr(PlazaCancelled())); });
            // The request is not stopped by the wake and can outlast this round. Its strings and
            // the completion are therefore passed by value into its own frame; the API is a
            // reference and must stay valid until the request ends.
            [](PlazaAPI& api, QString r, QString s, qint64 a, qint64 v, int wait,
               HuddleCompletion<PlazaHuddlePolled> done) -> QCoro::Task<void> {
                try {
                    done.resolve(co_await pollHuddle(api, r, s, a, v, wait));
                } catch (...) {
                    done.fail(std::current_exception());
                }
            }(m_api, room, sid, after, version, m_timings.pollWaitSeconds, answer);
            reply = co_await answer;
        } catch (...) {
        }
        if (!self || m_generation != token) co_return;
        if (!reply) {
            setStatus(QStringLiteral("Reconnecting"));
            // `failures` counts failed polls in a row, and any reply sets it back to 0. Six of
            // them are waited out; the seventh finds 6 here and ends the call.
            if (failures >= 6) {
                setEndedReason(QStringLiteral("The call disconnected. Join again when the connection returns."));
                co_await leave();
                co_return;
            }
            // The wait doubles with each failure up to the cap: twice the base after the first, 64
            // times after the sixth. A base of 500 ms would give 1000, 2000, 4000 ms and so on.
            co_await pause(std::min(m_timings.backoffBaseMs << (failures + 1), m_timings.backoffCapMs), wake);
            ++failures;
            continue;
        }
        if (!reply->joined) {
            // Set before leave(), which does not clear it, so the reason remains for the user
            // after the call is gone; the next join clears it.
            setEndedReason(QStringLiteral("This call ended or moved to another device."));
            co_await leave();
            co_return;
        }
        setStatus(QStringLiteral("Live"));

        // Signals in the order of the reply. `after` only rises past a signal once every signal
        // of this reply up to it was handled, so a failed signal is delivered again even when a
        // later one was handled; signals handled above `after` are remembered and not handled
        // twice. A signal that keeps failing is given up after two tries and its peer reset.
        bool failed = false;
        // The maximum value means that no signal holds `after` back.
        qint64 lowestFailed = std::numeric_limits<qint64>::max();
        for (const PlazaHuddleSignal& signal : std::as_const(reply->signals_)) {
            if (signal.seq <= m_after || m_handledSeqs.contains(signal.seq)) continue;
            bool ok = true;
            try {
                co_await handle(signal);
            } catch (...) {
                ok = false;
            }
            if (!self || m_generation != token) co_return;
            if (ok) {
                m_handledSeqs.insert(signal.seq);
                m_signalFailures.remove(signal.seq);
                continue;
            }
            failed = true;
            setNotice(kSignalFailed);
            // Example with m_after 4 and signals 5, 6, 7: 5 is handled and 6 fails, so m_after
            // becomes 5 and 6 is delivered again. If it fails once more, it is marked as handled,
            // m_after becomes 6 and the sender's peer is dropped. Signal 7 follows in the next
            // reply.
            if (++m_signalFailures[signal.seq] >= 2) {
                m_signalFailures.remove(signal.seq);
                m_handledSeqs.insert(signal.seq);
                dropPeer(signal.from);
            } else {
                lowestFailed = std::min(lowestFailed, signal.seq);
            }
            // The signals behind a failed one wait for the next round. They lie above m_after, so
            // the service is asked for them again.
            break;
        }
        // Advance `after` over the contiguous handled run.
        QList<qint64> seqs;
        for (const PlazaHuddleSignal& s : std::as_const(reply->signals_)) seqs.append(s.seq);
        // Finding the contiguous run needs ascending numbers, whatever order the reply had.
        std::sort(seqs.begin(), seqs.end());
        for (qint64 seq : seqs) {
            if (seq <= m_after) continue;
            if (seq >= lowestFailed || !m_handledSeqs.contains(seq)) break;
            m_after = seq;
        }
        // Numbers up to m_after are already skipped by the comparison with m_after, so forgetting
        // them keeps the set small.
        for (auto it = m_handledSeqs.begin(); it != m_handledSeqs.end();)
            it = *it <= m_after ? m_handledSeqs.erase(it) : std::next(it);

        // Comes after the signals: a peer given up above gets a fresh connection here in the same
        // round, provided its user is still in the call.
        apply(reply->state);

        // Iterates over a copy, because m_peers can change during each co_await. It sends again
        // the candidates that flushLocalCandidates() put back after a failed send.
        for (const PeerPtr& peer : m_peers.values()) {
            if (!self || m_generation != token) co_return;
            if (isCurrent(peer) && peer->descriptionSent && !peer->localCandidates.isEmpty()) co_await flushLocalCandidates(peer);
        }
        if (!self || m_generation != token) co_return;
        failures = 0;
        // A failed signal is asked for again after a short pause, not in a tight loop.
        if (failed) co_await pause(m_timings.failedSignalPauseMs, wake);
    }
}

void NativeHuddle::apply(const PlazaHuddleState& state) {
    // An inactive state changes nothing here; poll() learns from `joined` that the call is over.
    if (!state.active) return;
    m_state = state;
    emit stateChanged();
    if (state.version) m_version = *state.version;
    const QString own = ownID();
    QMap<QString, QString> remote;
    for (const PlazaHuddleParticipant& p : state.participants.value_or(QList<PlazaHuddleParticipant>())) {
        // Never a connection to oneself: the own user, and the own connection when there is no
        // session to tell the own user.
        if ((!own.isEmpty() && p.user_id == own) || (!m_ownConn.isEmpty() && p.conn == m_ownConn)) continue;
        // Keyed by user: if one user is listed with two connections, the later entry wins.
        remote.insert(p.user_id, p.conn);
    }
    QStringList stale;
    // A user who returned with another connection is stale as well: the old peer is dropped here
    // and a new one opened below. The ids are collected first because dropPeer() changes the map
    // being walked.
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it)
        if (!remote.contains(it.key()) || remote.value(it.key()) != it.value()->conn) stale.append(it.key());
    for (const QString& id : stale) dropPeer(id);
    // dropPeer() leaves these counts alone so that the offer wait keeps growing across replaced
    // connections; they go when the user leaves the call.
    for (auto it = m_unanswered.begin(); it != m_unanswered.end();)
        it = remote.contains(it.key()) ? std::next(it) : m_unanswered.erase(it);
    if (!roomID()) return;
    // Exactly one side must offer, and comparing user ids settles it without a message: between
    // "ann" and "bob", ann's engine finds its own id smaller and offers, while bob's waits for
    // that offer.
    for (auto it = remote.cbegin(); it != remote.cend(); ++it)
        if (!m_peers.contains(it.key())) openPeer(it.key(), it.value(), own < it.key() || (own.isEmpty() && m_ownConn < it.value()));
    if (!stale.isEmpty()) emit videoChanged();
}

// --- peers ------------------------------------------------------------------------------------

bool NativeHuddle::isCurrent(const PeerPtr& peer) const { return peer && m_peers.value(peer->id) == peer; }

// Takes the peer out of the map before closing it, so callbacks during close() fail isCurrent().
// Deletion is deferred because this can run inside a signal from that very connection. An unknown
// id is ignored.
void NativeHuddle::dropPeer(const QString& id) {
    const PeerPtr p = m_peers.take(id);
    if (!p) return;
    if (p->pc) {
        p->pc->close();
        p->pc->deleteLater();
    }
    emit videoChanged();
}

void NativeHuddle::closePeer(const PeerPtr& peer) {
    // A late failure on a connection already replaced must not drop its successor. For a current
    // peer, the next apply() opens the new connection.
    if (!isCurrent(peer)) return;
    dropPeer(peer->id);
    setNotice(QStringLiteral("Audio connection to ") + peer->id + QStringLiteral(" is retrying."));
}

// Sections are addressed by position, so both sides must keep the same order. A connection with
// fewer sections, such as audio alone, leaves the other tracks untouched.
void NativeHuddle::attachLocal(const PeerPtr& peer) {
    if (!peer->pc) return;
    const int n = peer->pc->transceiverCount();
    if (n > 0) peer->pc->setSending(HuddleAudio, m_microphone);
    if (n > 1) peer->pc->setSending(HuddleCamera, cameraOn());
    if (n > 2) peer->pc->setSending(HuddleScreen, m_screenOn);
}

// The track's number doubles as its position among the transceivers; a connection that lacks that
// section is skipped.
void NativeHuddle::attachAll(HuddleTrack track, bool on) {
    for (const PeerPtr& p : std::as_const(m_peers))
        if (p->pc && p->pc->transceiverCount() > int(track)) p->pc->setSending(track, on);
}

// Returns null without a back end or connection; the map then has no entry and the next apply()
// tries again. An earlier peer of the same user must be dropped first, since the insert would
// overwrite it without closing it.
NativeHuddle::PeerPtr NativeHuddle::openPeer(const QString& id, const QString& conn, bool initiator) {
    HuddleMedia* backEnd = media();
    if (!backEnd) return {};
    HuddlePeerConnection* pc = backEnd->createPeer(m_iceServers, this);
    if (!pc) return {};
    auto peer = std::make_shared<Peer>();
    peer->id = id;
    peer->conn = conn;
    peer->pc = pc;
    peer->initiator = initiator;
    // Inserted before the signals are connected and the transceivers added, so that isCurrent()
    // already holds when the first negotiationNeeded arrives.
    m_peers.insert(id, peer);
    // The handlers hold the peer weakly, so they neither keep a dropped peer alive nor act on it.
    const std::weak_ptr<Peer> weak = peer;
    connect(pc, &HuddlePeerConnection::candidateGathered, this, [this, weak](int mline, const QString& mid, const QString& line) {
        const PeerPtr p = weak.lock();
        if (!p || !isCurrent(p)) return;
        PlazaHuddleCandidate c;
        c.candidate = line;
        if (!mid.isEmpty()) c.sdpMid = mid;
        c.sdpMLineIndex = mline;
        p->localCandidates.append(c);
        if (p->descriptionSent) flushLocalCandidates(p);
    });
    connect(pc, &HuddlePeerConnection::negotiationNeeded, this, [this, weak] { negotiate(weak); });
    connect(pc, &HuddlePeerConnection::connectionStateChanged, this, [this, weak, id](HuddleConnectionState state) {
        const PeerPtr p = weak.lock();
        if (!p || !isCurrent(p) || state != HuddleConnectionState::failed) return;
        setNotice(QStringLiteral("Audio connection to ") + id + QStringLiteral(" failed; retrying."));
        // The offering side starts over with a fresh connection and offer; the other side
        // takes that offer in place of its old connection.
        if (p->initiator) {
            const QString conn = p->conn;
            dropPeer(id);
            openPeer(id, conn, true);
        }
    });
    connect(pc, &HuddlePeerConnection::trackStarted, this, &NativeHuddle::videoChanged);
    connect(pc, &HuddlePeerConnection::frameReceived, this, &NativeHuddle::videoChanged);
    // The answering side adds no sections; its own come with the offer. attachLocal() goes by the
    // number of sections, so it must follow addTransceivers().
    if (initiator) {
        pc->addTransceivers();
        attachLocal(peer);
    }
    return peer;
}

void NativeHuddle::armOfferTimer(const PeerPtr& peer) {
    if (!peer->offerTimer) {
        peer->offerTimer = new QTimer;
        peer->offerTimer->setSingleShot(true);
        const std::weak_ptr<Peer> weak = peer;
        QObject::connect(peer->offerTimer, &QTimer::timeout, this, [this, weak] {
            const PeerPtr p = weak.lock();
            // An answer that was applied leaves no local offer open, so a timer that fires late
            // does nothing.
            if (!p || !isCurrent(p) || !p->pc || !p->pc->hasLocalOffer()) return;
            // Nobody answered: start over with a fresh connection and a new offer, waiting
            // longer each time, so a participant who never answers costs little.
            const QString id = p->id, conn = p->conn;
            ++m_unanswered[id];
            dropPeer(id);
            openPeer(id, conn, true);
        });
    }
    // The count is kept per user, not per connection, and so survives the replacement. A base of
    // 10 s would give waits of 10, 20, 40, 80 and then 160 s at most, as the shift stops at 4.
    const int doublings = std::min(m_unanswered.value(peer->id), 4);
    peer->offerTimer->start(m_timings.offerTimeoutMs << doublings);
}

QCoro::Task<void> NativeHuddle::negotiate(std::weak_ptr<Peer> weak) {
    QPointer<NativeHuddle> self(this);
    PeerPtr peer = weak.lock();
    // Only the initiator offers, which keeps both sides from offering at once, and only one offer
    // is made at a time.
    if (!peer || !isCurrent(peer) || !peer->initiator || peer->offering || !peer->pc) co_return;
    peer->offering = true;
    // Holds back the candidates gathered while the new offer is created and sent; they follow once
    // the offer was accepted.
    peer->descriptionSent = false;
    QString sdp;
    try {
        sdp = co_await huddleCreateDescription(peer->pc, true);
        if (!self) co_return;
        co_await huddleSetLocal(peer->pc, true, sdp);
    } catch (...) {
        if (!self) co_return;
        peer->offering = false;
        closePeer(peer);
        co_return;
    }
    if (!self) co_return;
    PlazaHuddleSignalData data;
    data.description = PlazaHuddleDescription{QStringLiteral("offer"), sdp};
    const bool accepted = co_await send(peer, QString::fromUtf8("offer"), data);
    if (!self) co_return;
    if (accepted) {
        peer->descriptionSent = true;
        armOfferTimer(peer);
        co_await flushLocalCandidates(peer);
        peer->offering = false;
    } else {
        peer->offering = false;
        closePeer(peer);
    }
}

QCoro::Task<void> NativeHuddle::handle(PlazaHuddleSignal signal) {
    // A normal return counts as handled, also for a signal that was ignored, so it does not come
    // back. An exception reaches poll(), which has the signal delivered a second time before
    // giving up.
    QPointer<NativeHuddle> self(this);
    if (signal.type == QLatin1String("offer") && signal.data.description) {
        // An offer no huddle makes (too large, too many or foreign sections) never reaches the
        // media framework, nor replaces a working connection.
        const std::optional<QString> offered = plaza::huddle::acceptedDescription(signal.data.description->sdp, ownAddresses());
        if (!offered) co_return;
        PeerPtr peer = m_peers.value(signal.from);
        // This side is the one that offers on this connection, so its own offer stands and the
        // incoming one is ignored.
        if (peer && peer->conn == signal.from_conn && peer->initiator) co_return;
        // A renewed offer on a connection that already took one comes with new transport keys
        // (the other side started over): it replaces the connection like an offer from a new one.
        if (!peer || peer->conn != signal.from_conn || !peer->pc || peer->pc->hasRemoteDescription()) {
            dropPeer(signal.from);
            peer = openPeer(signal.from, signal.from_conn, false);
            if (!peer) co_return;
        }
        // The order is fixed: the remote offer creates the sections, attachLocal() then chooses
        // what is sent on them, and only after that can the answer describe it.
        co_await huddleSetRemote(peer->pc, true, *offered);
        if (!self) co_return;
        attachLocal(peer);
        const QString answer = co_await huddleCreateDescription(peer->pc, false);
        if (!self) co_return;
        co_await huddleSetLocal(peer->pc, false, answer);
        if (!self) co_return;
        PlazaHuddleSignalData data;
        data.description = PlazaHuddleDescription{QStringLiteral("answer"), answer};
        const bool accepted = co_await send(peer, QString::fromUtf8("answer"), data);
        if (!self) co_return;
        if (accepted) {
            peer->descriptionSent = true;
            co_await flushLocalCandidates(peer);
            if (!self) co_return;
            flushCandidates(peer);
        } else {
            closePeer(peer);
        }
        co_return;
    }
    if (signal.type == QLatin1String("answer") && signal.data.description) {
        const PeerPtr peer = m_peers.value(signal.from);
        // An answer counts only while the offer on this same connection is open. A duplicate, or
        // one meant for a replaced connection, is ignored.
        if (!peer || peer->conn != signal.from_conn || !peer->pc || !peer->pc->hasLocalOffer()) co_return;
        const std::optional<QString> answered = plaza::huddle::acceptedDescription(signal.data.description->sdp, ownAddresses());
        if (!answered) co_return;
        co_await huddleSetRemote(peer->pc, false, *answered);
        if (!self) co_return;
        // The offer was answered, so the retry is called off and the next offer to this user
        // starts from the base wait again.
        if (peer->offerTimer) peer->offerTimer->stop();
        m_unanswered.remove(peer->id);
        flushCandidates(peer);
        co_return;
    }
    if (signal.type == QLatin1String("ice")) {
        const PeerPtr peer = m_peers.value(signal.from);
        if (!peer || peer->conn != signal.from_conn || !peer->pc) co_return;
        const QStringList own = ownAddresses();
        for (const PlazaHuddleCandidate& c : signal.data.candidates.value_or(QList<PlazaHuddleCandidate>())) {
            // An index outside the 32-bit range names no media section: that candidate is dropped.
            if (c.sdpMLineIndex < 0 || c.sdpMLineIndex > std::numeric_limits<qint32>::max()) continue;
            if (!plaza::huddle::candidateAllowed(c.candidate, own)) continue;
            Peer::Remote r{int(c.sdpMLineIndex), c.sdpMid, c.candidate};
            // A connection can take candidates only once its remote description is set; earlier
            // ones wait in `pending`.
            if (peer->pc->hasRemoteDescription()) peer->pc->addIceCandidate(r.mline, r.mid, r.candidate);
            else peer->pending.append(r);
        }
    }
}

void NativeHuddle::flushCandidates(const PeerPtr& peer) {
    if (!peer->pc) return;
    // The list is emptied as it is taken, so a second flush adds no candidate twice.
    for (const Peer::Remote& r : std::exchange(peer->pending, {})) peer->pc->addIceCandidate(r.mline, r.mid, r.candidate);
}

QCoro::Task<void> NativeHuddle::flushLocalCandidates(PeerPtr peer) {
    if (!peer->descriptionSent || peer->localCandidates.isEmpty()) co_return;
    QPointer<NativeHuddle> self(this);
    // Taken out before sending, so a flush that starts meanwhile does not send the same ones, and
    // newly gathered ones collect in the emptied list.
    const QList<PlazaHuddleCandidate> batch = std::exchange(peer->localCandidates, {});
    PlazaHuddleSignalData data;
    data.candidates = batch;
    const bool accepted = co_await send(peer, QString::fromUtf8("ice"), data);
    // If the peer was replaced, its candidates describe a closed connection and are let go.
    if (!self || accepted || !isCurrent(peer)) co_return;
    // Put back in front to keep the order: with a and b unsent and c gathered meanwhile, the list
    // becomes a, b, c. poll() tries again after its next reply.
    peer->localCandidates = batch + peer->localCandidates;
}

QCoro::Task<bool> NativeHuddle::send(PeerPtr peer, QString type, PlazaHuddleSignalData data) {
    if (!isCurrent(peer) || !roomID() || !m_sid) co_return false;
    QPointer<NativeHuddle> self(this);
    const QString room = *roomID(), sid = *m_sid;
    const std::shared_ptr<Wake> wake = m_wake;
    // Three attempts in all, with a pause of the base time after the first and twice that after
    // the second. leave() cuts a pause short and empties the peers, so the check after it ends the
    // retries.
    for (int attempt = 0;; ++attempt) {
        try {
            co_await sendHuddleSignal(m_api, room, sid, peer->id, peer->conn, type, data);
            co_return true;
        } catch (...) {
        }
        if (!self) co_return false;
        if (attempt == 2) {
            setNotice(QStringLiteral("Call signaling to ") + peer->id + QStringLiteral(" failed. Reconnecting."));
            co_return false;
        }
        co_await pause(m_timings.sendRetryMs << attempt, wake);
        if (!self || !isCurrent(peer)) co_return false;
    }
}

// --- local media ------------------------------------------------------------------------------

QCoro::Task<void> NativeHuddle::reportState(QString room, QString sid, QString key, bool value, QString failureNotice) {
    // No flight: each report carries the state the user has now, so a newer one must go even
    // while an older one is on its way (refused, it would leave the service the older state).
    QPointer<NativeHuddle> self(this);
    try {
        QMap<QString, bool> values;
        values.insert(key, value);
        co_await setHuddleState(m_api, room, sid, values);
    } catch (...) {
        // The local setting stays as it is when the report fails. An empty text keeps the failure
        // silent, as when the camera or screen is switched off.
        if (self && !failureNotice.isEmpty()) setNotice(failureNotice);
    }
}

QCoro::Task<void> NativeHuddle::toggleMute() {
    if (!roomID() || !m_sid) co_return;
    const QString room = *roomID(), sid = *m_sid;
    // The join began without a microphone, so it is opened now. Existing connections were set not
    // to send audio, which attachAll() changes.
    if (m_muted && !m_microphone) {
        if (!m_media || !m_media->microphoneAvailable()) {
            setNotice(QStringLiteral("Allow microphone access in system settings to speak in this call."));
            co_return;
        }
        m_media->setMicrophone(true);
        m_microphone = true;
        attachAll(HuddleAudio, true);
    }
    setMuted(!m_muted);
    // Follows the value just flipped. Muting disables the microphone but does not close it, so
    // unmuting needs no new start.
    if (m_media && m_microphone) m_media->setMicrophoneEnabled(!m_muted);
    co_await reportState(room, sid, QString::fromUtf8("muted"), m_muted,
                         QString::fromUtf8("Mute status could not sync. Reconnecting may be needed."));
}

QCoro::Task<void> NativeHuddle::toggleCamera() {
    // A second press while the camera is still starting is ignored; each path below must clear
    // m_cameraChanging again.
    if (!roomID() || !m_sid || m_cameraChanging) co_return;
    QPointer<NativeHuddle> self(this);
    const QString room = *roomID(), sid = *m_sid;
    m_cameraChanging = true;
    if (cameraOn()) {
        if (m_media) m_media->stopCamera();
        setCameraOn(false);
        attachAll(HuddleCamera, false);
        m_cameraChanging = false;
        emit videoChanged();
        co_await reportState(room, sid, QString::fromUtf8("video"), false, QString());
        co_return;
    }
    HuddleMedia* backEnd = media();
    if (!backEnd || !backEnd->cameraAvailable()) {
        setNotice(QStringLiteral("No camera is available."));
        m_cameraChanging = false;
        co_return;
    }
    HuddleCompletion<QString> started;
    backEnd->startCamera([started](QString error) { started.resolve(error); });
    // An empty text means that the camera started.
    const QString error = co_await started;
    if (!self) co_return;
    m_cameraChanging = false;
    if (!error.isEmpty()) {
        setNotice(QStringLiteral("Could not start the camera: ") + error);
        co_return;
    }
    // The user left or changed rooms while the camera was starting, so it is switched off again
    // and nothing is published.
    if (roomID() != room) {
        backEnd->stopCamera();
        co_return;
    }
    setCameraOn(true);
    // Covers connections opened during the start too: attachLocal() saw the camera as off for
    // them.
    attachAll(HuddleCamera, true);
    emit videoChanged();
    co_await reportState(room, sid, QString::fromUtf8("video"), true, QString::fromUtf8("Video is on, but its status could not sync."));
}

QCoro::Task<void> NativeHuddle::toggleScreen() {
    if (!roomID() || !m_sid || m_screenChanging) co_return;
    QPointer<NativeHuddle> self(this);
    const QString room = *roomID(), sid = *m_sid;
    m_screenChanging = true;
    if (m_screenOn) {
        // Cleared before stopScreen(), so that a screenStopped signal from it is not taken for a
        // stop from outside and does not toggle again.
        setScreenOn(false);
        attachAll(HuddleScreen, false);
        if (m_media) m_media->stopScreen();
        m_screenChanging = false;
        co_await reportState(room, sid, QString::fromUtf8("screen"), false, QString());
        co_return;
    }
    HuddleMedia* backEnd = media();
    if (!backEnd) {
        setNotice(QStringLiteral("Screen sharing could not start: call media is not available on this computer."));
        m_screenChanging = false;
        co_return;
    }
    HuddleCompletion<QString> started;
    backEnd->startScreen([started](QString error) { started.resolve(error); });
    const QString error = co_await started;
    if (!self) co_return;
    m_screenChanging = false;
    // The call ended or changed while the desktop asked what to share: nothing is kept and the
    // next call hears nothing of it.
    if (roomID() != room) {
        // A start that failed left nothing running to stop.
        if (error.isEmpty()) backEnd->stopScreen();
        co_return;
    }
    if (!error.isEmpty()) {
        setNotice(QStringLiteral("Screen sharing could not start: ") + error);
        co_return;
    }
    setScreenOn(true);
    attachAll(HuddleScreen, true);
    co_await reportState(room, sid, QString::fromUtf8("screen"), true,
                         QString::fromUtf8("Screen sharing is on, but its status could not sync."));
}
