// The GStreamer back end gives back what a connection held once the connection is closed: its
// sockets, event descriptors and threads. A participant who never answers makes the engine open
// a fresh connection again and again; each of those must cost nothing once it is closed. And
// closing a connection never holds the user interface while the media framework stops it.
#include "huddle/huddle_media_loader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// The media back end with test sources, or a reason to skip.
std::unique_ptr<HuddleMedia> loadMedia(QString* why) {
    std::unique_ptr<HuddleMedia> media(loadHuddleMedia(nullptr, HuddleMediaOptions{true}));
    if (!media) {
        *why = QStringLiteral("the huddle media library (GStreamer) cannot be loaded here");
        return nullptr;
    }
    QObject owner;
    HuddlePeerConnection* probe = media->createPeer({}, &owner);
    if (!probe) {
        *why = QStringLiteral("GStreamer's webrtcbin is not installed (gst-plugins-bad)");
        return nullptr;
    }
    probe->close();
    return media;
}

// Opens a connection, makes an offer nobody will answer, waits until it gathered its own
// candidates (its sockets are open), then closes and deletes it: one round of retrying a
// participant who never answers.
bool unansweredRound(HuddleMedia& media) {
    QObject owner;
    QPointer<HuddlePeerConnection> pc = media.createPeer({}, &owner);
    if (!pc) return false;
    int candidates = 0;
    QObject::connect(pc, &HuddlePeerConnection::candidateGathered, [&] { ++candidates; });
    QString offer;
    bool made = false, set = false;
    pc->createDescription(true, [&](QString sdp, QString error) {
        offer = sdp;
        made = error.isEmpty();
        if (!made) return;
        pc->setLocalDescription(true, sdp, [&](QString e) { set = e.isEmpty(); });
    });
    const bool gathered = QTest::qWaitFor([&] { return set && candidates > 0; }, 10000);
    pc->close();
    delete pc.data();
    return gathered;
}

// An offer of `lines` audio sections, each on a transport of its own.
QString offerWithSections(int lines) {
    QString sdp = QStringLiteral("v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");
    for (int i = 0; i < lines; ++i)
        sdp += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:u%1\r\n"
                              "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
                              "a=fingerprint:sha-256 7B:8B:F0:65:5F:78:E2:51:3B:AC:6F:F3:3F:46:1B:35:DC:B8:5F:64:1A:24:C2:43:"
                              "F0:A1:58:D0:A1:2C:19:08\r\n"
                              "a=setup:actpass\r\na=mid:%1\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:96 OPUS/48000/2\r\n")
                   .arg(i);
    return sdp;
}

}  // namespace

TEST(HuddleMediaTeardown, ConnectionsToAParticipantWhoNeverAnswersLeaveNoDescriptorsBehind) {
    QString why;
    std::unique_ptr<HuddleMedia> media = loadMedia(&why);
    if (!media) GTEST_SKIP() << why.toStdString();
    // The first rounds load what the framework keeps for the process (plugins, thread pools, the
    // teardown threads).
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(unansweredRound(*media)) << "the offer gathered no candidate";
    // Connections are stopped off the user interface's thread: wait until the last has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->teardownsPending() == 0; }, 60000));
    const int before = openDescriptors();
    constexpr int kRounds = 8;
    for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(unansweredRound(*media)) << "round " << i;
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->teardownsPending() == 0; }, 60000));
    const int after = openDescriptors();
    EXPECT_LE(after, before) << kRounds << " closed connections left " << (after - before) << " descriptors open ("
                             << before << " before, " << after << " after)";
}

TEST(HuddleMediaTeardown, ClosingAConnectionReturnsAtOnceWhateverItHeld) {
    const int kSections = qEnvironmentVariableIsSet("SECTIONS") ? qEnvironmentVariableIntValue("SECTIONS") : 300;
    QString why;
    std::unique_ptr<HuddleMedia> media = loadMedia(&why);
    if (!media) GTEST_SKIP() << why.toStdString();
    QObject owner;
    QPointer<HuddlePeerConnection> pc = media->createPeer({}, &owner);
    ASSERT_TRUE(pc);
    // A connection holding many sections (the engine refuses such an offer; the media framework
    // takes it when handed directly): stopping it takes the framework a long time.
    bool settled = false;
    QElapsedTimer taking;
    taking.start();
    QString remoteError;
    pc->setRemoteDescription(true, offerWithSections(kSections), [&](QString e) {
        remoteError = e;
        settled = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 120000));
    ASSERT_TRUE(remoteError.isEmpty()) << remoteError.toStdString();
    // Answered: a transport per section, each gathering its candidates.
    bool answered = false;
    pc->createDescription(false, [&](QString sdp, QString error) {
        if (!error.isEmpty() || !pc) {
            answered = true;
            return;
        }
        pc->setLocalDescription(false, sdp, [&](QString) { answered = true; });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 120000));
    QTest::qWait(500);
    const qint64 tookMs = taking.elapsed();
    QElapsedTimer closing;
    closing.start();
    pc->close();
    delete pc.data();
    const qint64 closeMs = closing.elapsed();
    // The framework stops the connection on its own time, off the user interface's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->teardownsPending() == 0; }, 120000));
    const qint64 stopMs = closing.elapsed();
    // Closing returns at once, or at least long before the framework has stopped what it held
    // (a busy machine slows both alike).
    EXPECT_TRUE(closeMs < 100 || closeMs * 4 < stopMs)
        << "closing held the user interface for " << closeMs << " ms of the " << stopMs << " ms the stop took (taking the offer took "
        << tookMs << " ms)";
    // The back end itself goes once the connection stopped (its destructor waits for that).
    QElapsedTimer ending;
    ending.start();
    media.reset();
    std::cout << "take " << tookMs << " ms, close " << closeMs << " ms, stop " << stopMs << " ms, end " << ending.elapsed() << " ms\n";
}
