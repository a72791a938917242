// Screen sharing through the desktop portal, against a stand-in portal on the session bus (the
// test command runs a private session bus; without one these tests skip). No PipeWire and no
// pipeline runs here: the portal's answers, the remote it hands over and the source description
// made from them are what is checked.
#include "fake_portal.h"
#include "huddle_media/huddle_screen_source.h"
#include "huddle_media/huddle_screencast_portal.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// The process id and a counter make every call return a new name: in process 812 the second call
// gives "org.quillplaza.test.portal.p812n2". A name that was made but not handed to a fake
// therefore has no owner on the bus. The "p" is needed because an element of a well-known bus name
// must not begin with a digit.
QString testBusName() {
    static int n = 0;
    return QStringLiteral("org.quillplaza.test.portal.p%1n%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

// A wait that ran out and a successful start both leave error empty, so calls must be checked too:
// 0 means the callback did not run, and above 1 means it ran again.
struct Outcome {
    int calls = 0;
    QString error;
};

// Starts sharing and waits for its outcome.
Outcome startAndWait(HuddleScreenCastPortal& portal, const QString& parent = {}) {
    // The callback holds its own reference, so an answer that comes after the five-second wait has
    // given up still writes to a live object and not to a stack frame that is gone.
    auto outcome = std::make_shared<Outcome>();
    portal.start(parent, [outcome](QString error) {
        ++outcome->calls;
        outcome->error = error;
    });
    (void)QTest::qWaitFor([&] { return outcome->calls > 0; }, 5000);
    return *outcome;
}

class ScreenCastPortal : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure here keeps the test body from running, so the bodies can use
        // fake without a null check.
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
        name = testBusName();
        fake = std::make_unique<FakeScreenCastPortal>(name);
        ASSERT_TRUE(fake->ok());
    }
    QString name;
    std::unique_ptr<FakeScreenCastPortal> fake;
};

}  // namespace

TEST_F(ScreenCastPortal, FullFlowHandsOverTheRemoteAndTheChosenStream) {
    // Offers and requests are bit sets. The first case offers 1 | 2 | 4 and expects 1 | 2, so a
    // type the client has no use for must not be requested. In the second the cursor modes are 1 |
    // 4, without 2, and nullopt means the option must be left out, not sent as 0.
    struct Case {
        const char* name;
        uint sourceTypes, cursorModes;
        uint typesAsked;
        std::optional<uint> cursorAsked;
    };
    const Case cases[] = {
        {"monitors, windows and an embedded pointer offered", 1 | 2 | 4, 1 | 2 | 4, 1 | 2, 2u},
        {"monitors only, no embedded pointer", 1, 1 | 4, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        fake->sourceTypes = c.sourceTypes;
        fake->cursorModes = c.cursorModes;
        // The fake lives through both cases while the client is new in each. Without emptying its
        // records, the exact list of calls in the second case would also hold the four calls of
        // the first.
        fake->calls.clear();
        fake->closed.clear();
        HuddleScreenCastPortal portal(QDBusConnection::sessionBus(), name);
        QSignalSpy ended(&portal, &HuddleScreenCastPortal::closed);
        const Outcome outcome = startAndWait(portal, QStringLiteral("x11:4a0001"));
        ASSERT_EQ(outcome.calls, 1) << c.name;
        EXPECT_EQ(outcome.error, QString()) << c.name;
        EXPECT_EQ(fake->calls, (QStringList{"CreateSession", "SelectSources", "Start", "OpenPipeWireRemote"})) << c.name;
        EXPECT_EQ(fake->selectOptions.value("types").toUInt(), c.typesAsked) << c.name;
        // Compared as a QVariant because toBool() would also give false for an option that was not
        // sent.
        EXPECT_EQ(fake->selectOptions.value("multiple"), QVariant(false)) << c.name;
        EXPECT_EQ(fake->selectOptions.contains("cursor_mode") ? std::optional<uint>(fake->selectOptions.value("cursor_mode").toUInt())
                                                              : std::nullopt,
                  c.cursorAsked)
            << c.name;
        EXPECT_EQ(fake->startParent, "x11:4a0001") << c.name;
        ASSERT_TRUE(portal.active()) << c.name;
        EXPECT_EQ(portal.nodeId(), 42u) << c.name;
        EXPECT_EQ(portal.streamSize(), QSize(1920, 1080)) << c.name;

        // The remote is the portal's own: what the portal writes, the client's descriptor reads.
        ASSERT_GE(portal.fd(), 0);
        // Descriptor numbers cannot be compared, as one passed over the bus arrives as a
        // duplicate, so a byte sent through the pipe shows that both ends belong together. The
        // write is asserted first: with nothing in the pipe, the read below could block the test.
        ASSERT_EQ(::write(fake->pipe[1], "p", 1), 1);
        char byte = 0;
        EXPECT_EQ(::read(portal.fd(), &byte, 1), 1);
        EXPECT_EQ(byte, 'p');

        // Stopping closes the session on the desktop and the remote here; it is no "ended on its own".
        const QString session = fake->session;
        portal.close();
        EXPECT_FALSE(portal.active());
        EXPECT_EQ(portal.fd(), -1);
        // The fake records a closing as interface, space and object path. The wait runs the event
        // loop, which the fake needs to receive the call.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake->closed.contains("org.freedesktop.portal.Session " + session); }, 3000)) << c.name;
        EXPECT_EQ(ended.count(), 0) << c.name;
    }
}

TEST_F(ScreenCastPortal, RefusedOrUnreachablePortalGivesTheReasonAndNoShare) {
    struct Case {
        const char* name;
        int response;
        bool reachable;
        const char* error;
    };
    const Case cases[] = {
        {"the user cancels", 1, true, "the choice of what to share was cancelled"},
        {"the desktop fails", 2, true, "the desktop did not allow sharing the screen"},
        {"no portal runs", 0, false, "this desktop offers no screen sharing (no desktop portal for it is running)"},
    };
    for (const Case& c : cases) {
        fake->startResponse = c.response;
        fake->calls.clear();
        fake->closed.clear();
        // A fresh name is owned by nobody, so the last case meets a bus without a portal, and its
        // response of 0 plays no part.
        HuddleScreenCastPortal portal(QDBusConnection::sessionBus(), c.reachable ? name : testBusName());
        const Outcome outcome = startAndWait(portal);
        EXPECT_EQ(outcome.calls, 1) << c.name;
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.error)) << c.name;
        EXPECT_FALSE(portal.active()) << c.name;
        EXPECT_EQ(portal.fd(), -1) << c.name;
        EXPECT_FALSE(fake->calls.contains("OpenPipeWireRemote")) << c.name;
        if (c.reachable) {
            // The refusal comes from the Start step, after CreateSession has already succeeded, so
            // the client has a session to close even though nothing was shared.
            EXPECT_TRUE(QTest::qWaitFor([&] { return fake->closed.contains("org.freedesktop.portal.Session " + fake->session); }, 3000))
                << c.name << ": the session is not left open";
        }
        QTest::qWait(50);
        EXPECT_EQ(outcome.calls, 1) << c.name;
    }
}

TEST_F(ScreenCastPortal, SessionClosedByTheDesktopReportsTheEndOnce) {
    HuddleScreenCastPortal portal(QDBusConnection::sessionBus(), name);
    QSignalSpy ended(&portal, &HuddleScreenCastPortal::closed);
    ASSERT_EQ(startAndWait(portal).error, QString());
    fake->closeSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 3000));
    EXPECT_FALSE(portal.active());
    EXPECT_EQ(portal.fd(), -1);
    // The desktop repeats its signal for a session the client has already dropped. The pause gives
    // a second report time to arrive before the count is checked again.
    fake->closeSession();
    QTest::qWait(100);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ScreenCastPortal, StoppingWhileTheDesktopAsksWithdrawsTheDialog) {
    // With -1 the fake holds back its answer to Start, which is the state of a dialog the user has
    // not answered yet; answer() delivers one later.
    fake->startResponse = -1;
    HuddleScreenCastPortal portal(QDBusConnection::sessionBus(), name);
    auto outcome = std::make_shared<Outcome>();
    portal.start({}, [outcome](QString error) {
        ++outcome->calls;
        outcome->error = error;
    });
    // Closing before the Start request exists would exercise an earlier stage, with no dialog to
    // withdraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake->pendingRequest.isEmpty(); }, 5000));
    portal.close();
    // No event loop runs between close() and this check, so close() itself must call the callback
    // before it returns.
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->error, "sharing was stopped before it started");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake->closed.size() == 2; }, 3000));
    EXPECT_TRUE(fake->closed.contains("org.freedesktop.portal.Request " + fake->pendingRequest));
    EXPECT_TRUE(fake->closed.contains("org.freedesktop.portal.Session " + fake->session));
    // A late answer from the desktop changes nothing.
    fake->answer(0, {{"streams", QVariant::fromValue(fake->streams)}});
    QTest::qWait(100);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(portal.active());
    EXPECT_FALSE(fake->calls.contains("OpenPipeWireRemote"));
}

TEST(ScreenCastSource, PortalStreamBecomesAPipeWireSourceScaledWithinTheBox) {
    struct Case {
        QSize stream;
        const char* caps;
    };
    // The smaller of the two ratios to 1280 by 720 sets the scale, which keeps the shape. For 1024
    // by 768 these are 1.25 and 0.9375, giving 960 by 720; for 800 by 1280 they are 1.6 and
    // 0.5625, giving 450 by 720.
    const Case cases[] = {
        {{1920, 1080}, "width=1280,height=720,"},
        {{1024, 768}, "width=960,height=720,"},
        {{800, 1280}, "width=450,height=720,"},
    };
    for (const Case& c : cases) {
        const QString description = huddleScreenDescription(huddlePipeWireSource(17, 42), c.stream);
        EXPECT_TRUE(description.startsWith("pipewiresrc fd=17 path=42 ")) << description.toStdString();
        EXPECT_TRUE(description.contains(c.caps)) << description.toStdString();
        EXPECT_TRUE(description.contains("framerate=15/1")) << description.toStdString();
    }

    // The description is one the installed PipeWire element takes (made, never started).
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("pipewiresrc");
    // The skip stands after the text checks, so those still run where the element is missing.
    if (!factory) GTEST_SKIP() << "the PipeWire GStreamer element is not installed";
    gst_object_unref(factory);
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        huddleScreenDescription(huddlePipeWireSource(17, 42), QSize(1920, 1080)).toUtf8().constData(), TRUE, &error);
    ASSERT_TRUE(bin);
    // The parser can return a bin and still set an error for a problem it could recover from, so a
    // bin alone does not prove the description good.
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    GstElement* source = nullptr;
    GstIterator* it = gst_bin_iterate_sources(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    // The duplicate takes a reference of its own, which keeps the source valid after the value and
    // the iterator are released; it is given back at the end.
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) source = GST_ELEMENT(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    ASSERT_TRUE(source);
    int fd = -1;
    gchar* path = nullptr;
    // Reading a string property hands out a new copy that the caller must free, and the list of
    // properties must end with a null pointer.
    g_object_get(source, "fd", &fd, "path", &path, nullptr);
    EXPECT_EQ(fd, 17);
    EXPECT_STREQ(path, "42");
    g_free(path);
    gst_object_unref(source);
    gst_object_unref(bin);
}
