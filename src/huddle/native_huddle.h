// NativeHuddle: the huddle engine. It holds at most one joined huddle, long-polls the service for
// its state and the signals of the other participants, keeps one peer connection per remote
// participant (a full mesh), drives the local microphone, camera and display capture, and
// publishes what the overlay shows. Main thread only.
#pragma once

#include "huddle/huddle_media.h"
#include "records/huddle.h"
#include "screenkit/huddle_engine.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;
class QTimer;
struct PlazaWriteReading;

class NativeHuddle : public PlazaHuddleEngine {
    Q_OBJECT
public:
    // `media` makes the back end on the first join (the default loads the GStreamer library).
    using MediaFactory = std::function<HuddleMedia*(QObject* parent)>;
    explicit NativeHuddle(PlazaAPI& api, QObject* parent = nullptr, MediaFactory media = {});
    ~NativeHuddle() override;
    // Resolves the relay servers' host names before a join hands them to the media back end
    // (the system's resolver unless set).
    using HostResolver = std::function<QCoro::Task<QStringList>(QString host)>;
    void setHostResolver(HostResolver resolver) { m_resolveHost = std::move(resolver); }
    // This computer's own addresses, which no relay server or participant's candidate may name
    // (read afresh for each join and signal: the system's interfaces unless set).
    using OwnAddresses = std::function<QStringList()>;
    void setOwnAddresses(OwnAddresses addresses) { m_ownAddresses = std::move(addresses); }

    // Published state besides the engine's own (room, visible huddles, camera, notice, ended).
    const std::optional<PlazaHuddleState>& state() const { return m_state; }
    const QString& status() const { return m_status; }
    bool muted() const { return m_muted; }
    bool screenOn() const { return m_screenOn; }

    // The joined huddle's participants (the user included); empty when none.
    QList<PlazaHuddleParticipant> participants() const;
    // The joined huddle's room name from `visible`, "Zerizi Dezu" when unknown.
    QString roomName() const;
    // Whether the display capture shares the whole display (X11) rather than a portal choice.
    bool sharesWholeDisplay() const;
    // The last received camera (screen false) or screen frame of a remote participant; null when
    // there is no such connection or no frame yet.
    QImage videoFrame(const QString& userID, bool screen) const;
    // Whether that participant's connection has the transceiver (a track to show).
    bool hasVideoTrack(const QString& userID, bool screen) const;
    // The user's own camera picture; null while the camera is off.
    QImage localCameraFrame() const;
    // The peer connection to one remote participant (tests, tiles); null when none.
    HuddlePeerConnection* connection(const QString& userID) const;

    // Operations; none of them throws.
    // A join with an invite rings those people. Its answer lost, the ring is held
    // (ringHold(room)) until a read of the huddles shows whether the service put the user in the
    // room's huddle; found there (or after a clear answer), the people were rung, and a later join
    // of that room with an invite goes without it while the user is still in that huddle.
    QCoro::Task<void> join(QString roomID, QStringList invite) override;
    static QString ringHold(const QString& roomID);
    static QString ringList(const QString& roomID);
    static QString ringUnclearText();
    static QString ringHappenedText();
    static QString ringMissedText();
    QCoro::Task<void> leave() override;
    QCoro::Task<void> refreshVisible() override;
    QCoro::Task<void> toggleMute();
    QCoro::Task<void> toggleCamera() override;
    QCoro::Task<void> toggleScreen();

    // Reconciliation and signal handling (the poll loop calls them; public for the model tests).
    void apply(const PlazaHuddleState& state);
    // Handles one signal; throws when a description step fails.
    QCoro::Task<void> handle(PlazaHuddleSignal signal);
    qint64 after() const { return m_after; }
    qint64 version() const { return m_version; }

    // Timings (tests shorten them).
    struct Timings {
        int pollWaitSeconds = 15;
        int backoffBaseMs = 400;
        int backoffCapMs = 4000;
        int sendRetryMs = 200;
        int offerTimeoutMs = 12000;
        int failedSignalPauseMs = 500;
    };
    void setTimings(Timings t) { m_timings = t; }

signals:
    void stateChanged();
    void statusChanged();
    void mutedChanged();
    void screenOnChanged();
    // A connection started receiving a track or got a new frame: tiles read again.
    void videoChanged();

private:
    struct Peer;
    using PeerPtr = std::shared_ptr<Peer>;
    class Wake;

    HuddleMedia* media();
    void setStatus(const QString& status);
    void setMuted(bool v);
    void setScreenOn(bool v);
    QString ownID() const;
    QStringList ownAddresses() const;

    QCoro::Task<void> poll(QString room, QString sid, quint64 token);
    QCoro::Task<void> pause(int ms, std::shared_ptr<Wake> wake);

    PeerPtr openPeer(const QString& id, const QString& conn, bool initiator);
    void dropPeer(const QString& id);          // closes and forgets, no notice
    void closePeer(const PeerPtr& peer);        // closes and forgets if current, with notice
    bool isCurrent(const PeerPtr& peer) const;
    void attachLocal(const PeerPtr& peer);
    void attachAll(HuddleTrack track, bool on);
    QCoro::Task<void> negotiate(std::weak_ptr<Peer> peer);
    QCoro::Task<bool> send(PeerPtr peer, QString type, PlazaHuddleSignalData data);
    QCoro::Task<void> flushLocalCandidates(PeerPtr peer);
    void flushCandidates(const PeerPtr& peer);
    void armOfferTimer(const PeerPtr& peer);
    QCoro::Task<void> reportState(QString room, QString sid, QString key, bool value, QString failureNotice);
    // What a read of the huddles (`list`, read at `stamp`) tells about the rings held.
    void readRings(const QList<PlazaHuddleState>& list, quint64 stamp);
    void applyReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    MediaFactory m_mediaFactory;
    HostResolver m_resolveHost;
    OwnAddresses m_ownAddresses;
    HuddleMedia* m_media = nullptr;
    Timings m_timings;

    std::optional<PlazaHuddleState> m_state;
    QString m_status;
    bool m_muted = false;
    bool m_screenOn = false;

    bool m_microphone = false;
    QMap<QString, PeerPtr> m_peers;
    std::optional<QString> m_sid;
    QString m_ownConn;
    QList<HuddleIceServer> m_iceServers;
    // Offers in a row nobody answered, by participant: the next wait doubles with each.
    QHash<QString, int> m_unanswered;
    qint64 m_after = 0;
    qint64 m_version = -1;
    // Signals handled above `after` (handled out of order), and failures per signal.
    QSet<qint64> m_handledSeqs;
    QMap<qint64, int> m_signalFailures;
    quint64 m_generation = 0;
    std::shared_ptr<Wake> m_wake;
    bool m_cameraChanging = false;
    bool m_screenChanging = false;
};
