// A fake media back end for the engine's model tests: peer connections that record what the
// engine asks of them and answer at once (or fail on request).
#pragma once

#include "huddle/huddle_media.h"

#include <QList>
#include <QPointer>
#include <QTimer>

class FakePeer : public HuddlePeerConnection {
public:
    using HuddlePeerConnection::HuddlePeerConnection;
    int transceivers = 0;
    bool remote = false;
    bool localOffer = false;
    bool closed = false;
    bool sending[3] = {false, false, false};
    QStringList remoteSdps;                 // every remote description set, in order
    QList<QString> addedCandidates;
    static inline QString failingSdp = QStringLiteral("bad");

    void addTransceivers() override {
        transceivers = 3;
        QTimer::singleShot(0, this, [this] { emit negotiationNeeded(); });
    }
    int transceiverCount() const override { return transceivers; }
    void createDescription(bool offer, DescriptionDone done) override {
        QTimer::singleShot(0, this, [offer, done] { done(offer ? QStringLiteral("fake-offer") : QStringLiteral("fake-answer"), {}); });
    }
    void setLocalDescription(bool offer, const QString&, Done done) override {
        localOffer = offer;
        QTimer::singleShot(0, this, [done] { done({}); });
    }
    void setRemoteDescription(bool offer, const QString& sdp, Done done) override {
        const bool fails = sdp == failingSdp;
        if (!fails) {
            remote = true;
            remoteSdps.append(sdp);
            if (offer) transceivers = 3;
            else localOffer = false;
        }
        QTimer::singleShot(0, this, [done, fails] { done(fails ? QStringLiteral("unreadable") : QString()); });
    }
    bool hasRemoteDescription() const override { return remote; }
    bool hasLocalOffer() const override { return localOffer; }
    void addIceCandidate(int, const std::optional<QString>&, const QString& c) override { addedCandidates.append(c); }
    void setSending(HuddleTrack t, bool on) override { sending[t] = on; }
    void close() override { closed = true; }
    QImage lastFrame(HuddleTrack) const override { return {}; }
    qint64 received(HuddleTrack) const override { return 0; }
};

class FakeMedia : public HuddleMedia {
public:
    using HuddleMedia::HuddleMedia;
    bool microphone = true;
    bool camera = true;
    QString cameraError;
    QList<QPointer<FakePeer>> peers;  // every connection made, in order
    QList<HuddleIceServer> servers;   // the relay servers the last connection was given

    HuddlePeerConnection* createPeer(const QList<HuddleIceServer>& given, QObject* parent) override {
        servers = given;
        auto* p = new FakePeer(parent);
        peers.append(p);
        return p;
    }
    bool microphoneAvailable() override { return microphone; }
    bool cameraAvailable() override { return camera; }
    // The microphone's last switches: present (opened) and enabled (not muted).
    bool microphoneOpen = false;
    bool microphoneEnabled = false;
    void setMicrophone(bool present) override { microphoneOpen = present; }
    void setMicrophoneEnabled(bool enabled) override { microphoneEnabled = enabled; }
    // `holdCamera`: a start waits (as while the device opens) until `releaseCamera()`.
    bool holdCamera = false;
    Done heldCamera;
    bool cameraRunning = false;
    int cameraStops = 0;
    void startCamera(Done done) override {
        if (holdCamera) {
            heldCamera = done;
            return;
        }
        QTimer::singleShot(0, this, [this, done] {
            cameraRunning = cameraError.isEmpty();
            done(cameraError);
        });
    }
    // The held start succeeds: the device is open.
    void releaseCamera() {
        if (Done held = std::exchange(heldCamera, {})) {
            cameraRunning = true;
            held({});
        }
    }
    void stopCamera() override {
        ++cameraStops;
        cameraRunning = false;
    }
    bool sharesWholeDisplay() const override { return true; }
    // `holdScreen`: a start waits (as while the desktop asks what to share) until a stop ends it.
    bool holdScreen = false;
    QString screenError;
    Done heldScreen;
    int screenStops = 0;
    void startScreen(Done done) override {
        if (holdScreen) heldScreen = done;
        else QTimer::singleShot(0, this, [this, done] { done(screenError); });
    }
    void stopScreen() override {
        ++screenStops;
        if (Done held = std::exchange(heldScreen, {})) held(QStringLiteral("sharing was stopped before it started"));
    }
    QImage localCameraFrame() const override { return {}; }
};
