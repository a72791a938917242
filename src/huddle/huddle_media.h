// The media back end of a huddle as the engine sees it: the local microphone, camera and display
// capture, and one WebRTC peer connection per remote participant. The GStreamer implementation
// lives in its own library (loaded on the first join, see huddle_media_loader.h) so that the
// media framework stays out of start-up; tests use a fake.
//
// Everything here is used on the main thread only, and every callback and signal is delivered
// on the main thread.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct HuddleIceServer {
    QStringList urls;
    QString username;
    QString credential;
};

// The transceivers of every connection, in this order on both sides.
enum HuddleTrack : int { HuddleAudio = 0, HuddleCamera = 1, HuddleScreen = 2 };

enum class HuddleConnectionState { fresh, connecting, connected, disconnected, failed, closed };

// One peer connection (unified plan, one bundle, three send-and-receive transceivers).
class HuddlePeerConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HuddlePeerConnection() override = default;

    // `done(sdp, error)`: exactly once, on the main thread; error empty on success. A connection
    // that is closed or destroyed first answers every outstanding call with an error.
    using DescriptionDone = std::function<void(QString sdp, QString error)>;
    using Done = std::function<void(QString error)>;

    // Adds the three transceivers (audio, camera, screen); the side that offers calls it once,
    // which leads to one negotiationNeeded().
    virtual void addTransceivers() = 0;
    virtual int transceiverCount() const = 0;
    virtual void createDescription(bool offer, DescriptionDone done) = 0;
    virtual void setLocalDescription(bool offer, const QString& sdp, Done done) = 0;
    virtual void setRemoteDescription(bool offer, const QString& sdp, Done done) = 0;
    virtual bool hasRemoteDescription() const = 0;
    // The signalling state is have-local-offer.
    virtual bool hasLocalOffer() const = 0;
    // Adds a remote candidate; the outcome is not reported.
    virtual void addIceCandidate(int mlineIndex, const std::optional<QString>& mid, const QString& candidate) = 0;
    // Sets or clears the local track of one sender (no renegotiation).
    virtual void setSending(HuddleTrack track, bool on) = 0;
    virtual void close() = 0;

    // The last video frame received on the camera or screen transceiver; null before the first.
    virtual QImage lastFrame(HuddleTrack track) const = 0;
    // Buffers received so far on one transceiver (decoded audio buffers, video frames).
    virtual qint64 received(HuddleTrack track) const = 0;

signals:
    void candidateGathered(int mlineIndex, const QString& mid, const QString& candidate);
    void negotiationNeeded();
    void connectionStateChanged(HuddleConnectionState state);
    // A transceiver started receiving (its track appeared).
    void trackStarted();
    // A new frame on the camera or screen transceiver.
    void frameReceived(HuddleTrack track);
};

// The local media and the factory of peer connections.
class HuddleMedia : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HuddleMedia() override = default;

    // `done(error)` exactly once on the main thread; empty on success.
    using Done = std::function<void(QString error)>;

    virtual HuddlePeerConnection* createPeer(const QList<HuddleIceServer>& iceServers, QObject* parent) = 0;
    // Closed connections whose media is still being stopped and freed off the main thread.
    virtual int teardownsPending() const { return 0; }

    // Whether a microphone or a camera can be used at all on this computer.
    virtual bool microphoneAvailable() = 0;
    virtual bool cameraAvailable() = 0;
    // Opens or drops the microphone (the audio sender of every connection carries it).
    virtual void setMicrophone(bool present) = 0;
    // Mutes (sends silence) or unmutes the microphone without detaching it.
    virtual void setMicrophoneEnabled(bool enabled) = 0;

    virtual void startCamera(Done done) = 0;
    virtual void stopCamera() = 0;
    // `whole display` true on X11 (the display with this window), false when the desktop
    // portal lets the user pick what to share.
    virtual bool sharesWholeDisplay() const = 0;
    virtual void startScreen(Done done) = 0;
    virtual void stopScreen() = 0;

    // The last frame of the local camera, for the "You" tile; null while off.
    virtual QImage localCameraFrame() const = 0;

signals:
    // The display capture ended on its own (the portal session was closed, the source failed).
    void screenStopped();
    void localCameraFrameChanged();
};

// Options of the back end. `testSources`: audiotestsrc and videotestsrc instead of devices and
// the display, and no sound output (tests, CI).
struct HuddleMediaOptions {
    bool testSources = false;
};

// The entry point the media library exports.
extern "C" {
using PlazaCreateHuddleMedia = HuddleMedia* (*)(const HuddleMediaOptions* options, QObject* parent);
}

// The size a picture of `source` is scaled to so that it fits within `box`, keeping its aspect
// ratio (never larger than the source; even sizes for the encoders).
QSize huddleFitWithin(QSize source, QSize box);
