// Notifications and the taskbar count over D-Bus: the messages they send, and that nothing
// fails without a bus or without a server. The session bus connected ahead of the window.
#include "platform/badge_launcher.h"
#include "platform/notifier_dbus.h"
#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
// A stand-in notification server on the session bus. The test programs run side by side on one
// bus, so it counts only the notes of the connection named in `onlyFrom`.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Compared with the sender's unique bus name, so it takes baseService(), not the name given to
    // connectToBus(). While it is empty, no call from the bus is recorded.
    QString onlyFrom;
    QStringList capabilities;
    struct Call {
        QString app, icon, summary, body;
        uint replaces;
        QVariantMap hints;
    };
    QList<Call> calls;
    // Raised before use: the first new note gets 42, and a note replacing it must send 42 back.
    uint nextId = 41;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The order and types of these parameters form the D-Bus signature susssasa{sv}i that callers
    // must match. Changing one, even an unnamed one, would keep Notify calls from reaching this
    // slot.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        // calledFromDBus() comes first because message() only has meaning during a call from the
        // bus. Strangers get 0, which is never the id of a real note.
        if (calledFromDBus() && message().service() != onlyFrom) return 0;
        calls.append({app, icon, summary, body, replaces, hints});
        return replaces ? replaces : ++nextId;
    }
};

class BadgeListener : public QObject {
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> updates;
public slots:
    // The SLOT() text in the badge test repeats this name and these types, and a mismatch shows
    // only at run time, as a failed connect.
    void Update(const QString& uri, const QVariantMap& properties) { updates.append({uri, properties}); }
};

class PingListener : public QObject {
    Q_OBJECT
public:
    // A plain int is enough: QtDBus runs the slot in the thread the listener lives in, the same
    // one that reads the count.
    int pings = 0;
public slots:
    void Ping() { ++pings; }
};

// Each test that needs the bus gets its own connection name.
QDBusConnection privateSessionConnection(const QString& name) {
    // Qt keeps the connection under this name until disconnectFromBus(), and asking for the name
    // again before that returns the same one. Separate names give each side its own unique bus
    // name, so messages really cross the bus.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}
}  // namespace

TEST(DBusNotifier, NothingFailsWithoutABus) {
    // No connection was opened under this name, so the object is simply unconnected and the test
    // runs with or without a session bus.
    PlazaDBusNotifier notifier(QDBusConnection(QStringLiteral("no-such-connection")));
    QSignalSpy delivered(&notifier, &PlazaDBusNotifier::delivered);
    notifier.requestPermission();
    notifier.notify({QStringLiteral("New message in #general"), QStringLiteral("1 unread message"), QStringLiteral("room-1")});
    // Runs the event loop for a moment, so a signal that arrives late would still be counted
    // before the check for zero.
    QTest::qWait(50);
    EXPECT_EQ(delivered.count(), 0);

    PlazaLauncherBadge badge(QDBusConnection(QStringLiteral("no-such-connection")));
    badge.setLabel(QStringLiteral("3"));
    EXPECT_EQ(badge.label(), QStringLiteral("3"));
    badge.setLabel({});
    EXPECT_TRUE(badge.label().isEmpty());
}

TEST(DBusNotifier, NothingFailsWhenNoServerAnswers) {
    QDBusConnection bus = privateSessionConnection(QStringLiteral("plaza-test-noserver"));
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    // Another test may run a stand-in server on this bus meanwhile; then only "no failure" counts.
    const bool serverAround =
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    PlazaDBusNotifier notifier(bus);
    QSignalSpy delivered(&notifier, &PlazaDBusNotifier::delivered);
    notifier.notify({QStringLiteral("Title"), QStringLiteral("Body"), {}});
    notifier.notify({QStringLiteral("Title 2"), QStringLiteral("Body"), {}});
    QTest::qWait(300);
    // The name is looked up before and after the wait, as a server may come or go in between.
    // Silence is required only if it was free both times.
    if (!serverAround && !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))) {
        EXPECT_EQ(delivered.count(), 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("plaza-test-noserver"));
}

TEST(DBusNotifier, SendsNotifyAndReplacesTheNoteOfTheSameIdentifier) {
    QDBusConnection serverBus = privateSessionConnection(QStringLiteral("plaza-test-server"));
    if (!serverBus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeNotificationServer server;
    // With "body-markup" the body is read as markup, so the angle brackets and the ampersand of
    // the first note are expected as entities.
    server.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
    // The object is registered before the service name, so a client that sees the name finds the
    // object already there.
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    if (!serverBus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        GTEST_SKIP() << "a notification server runs on this bus";
    }

    QDBusConnection clientBus = privateSessionConnection(QStringLiteral("plaza-test-client"));
    // Must be set before the first notify(), or the server would answer 0 and record nothing.
    server.onlyFrom = clientBus.baseService();
    PlazaDBusNotifier notifier(clientBus);
    QSignalSpy delivered(&notifier, &PlazaDBusNotifier::delivered);
    notifier.notify({QStringLiteral("New message in #sales"), QStringLiteral("<b>2</b> & more"), QStringLiteral("room-7")});
    // The second note waits for the first so that id 42 can be known when it goes out. The wait
    // also runs the event loop, which the server needs to answer, since it lives in this thread.
    ASSERT_TRUE(delivered.wait(3000));
    notifier.notify({QStringLiteral("New message in #sales"), QStringLiteral("3 unread messages"), QStringLiteral("room-7")});
    ASSERT_TRUE(delivered.wait(3000));

    ASSERT_EQ(server.calls.size(), 2);
    const auto& first = server.calls.at(0);
    EXPECT_EQ(first.app, QStringLiteral("Quill Plaza"));
    EXPECT_EQ(first.icon, QStringLiteral("quill-plaza"));
    EXPECT_EQ(first.summary, QStringLiteral("New message in #sales"));
    EXPECT_EQ(first.body, QStringLiteral("&lt;b&gt;2&lt;/b&gt; &amp; more"));  // the server reads markup
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quill-plaza"));
    EXPECT_EQ(server.calls.at(1).replaces, 42u);  // the same room replaces its earlier note

    serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("plaza-test-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("plaza-test-client"));
}

TEST(LauncherBadge, SendsUpdateWithCountAndVisibility) {
    QDBusConnection listenBus = privateSessionConnection(QStringLiteral("plaza-test-dock"));
    if (!listenBus.isConnected()) GTEST_SKIP() << "no session bus";
    BadgeListener listener;
    // The empty service and path match any sender and object, so signals are picked by interface
    // and name alone. The listener connects before the first label is set because the bus keeps no
    // signals for latecomers.
    ASSERT_TRUE(listenBus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                  QStringLiteral("Update"), &listener,
                                  SLOT(Update(QString, QVariantMap))));
    PlazaLauncherBadge badge(privateSessionConnection(QStringLiteral("plaza-test-badge")));
    badge.setLabel(QStringLiteral("7"));
    badge.setLabel(QString());
    // Waits for at least two updates, then the next check demands exactly two: setting and
    // clearing the label each send one, even back to back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() >= 2; }, 3000)) << listener.updates.size() << " updates";
    EXPECT_EQ(listener.updates.size(), 2);
    EXPECT_EQ(listener.updates.at(0).first, QStringLiteral("application://quill-plaza.desktop"));
    EXPECT_EQ(listener.updates.at(0).second.value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_TRUE(listener.updates.at(0).second.value(QStringLiteral("count-visible")).toBool());
    // Clearing the label hides the badge through count-visible; the count sent along with it is
    // not checked.
    EXPECT_FALSE(listener.updates.at(1).second.value(QStringLiteral("count-visible")).toBool());
    QDBusConnection::disconnectFromBus(QStringLiteral("plaza-test-dock"));
    QDBusConnection::disconnectFromBus(QStringLiteral("plaza-test-badge"));
}

// A label gives a count only if it holds a number above zero: "99+" gives 99 and " 12 " gives 12.
// Zero, empty text and a bullet give no value at all, which is not the same as a count of 0.
TEST(LauncherBadge, CountOfALabel) {
    struct Case {
        const char* label;
        std::optional<qint64> count;
    } cases[] = {{"3", 3}, {"99+", 99}, {" 12 ", 12}, {"", std::nullopt}, {"0", std::nullopt}, {"•", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(PlazaLauncherBadge::countOf(QString::fromUtf8(c.label)), c.count) << c.label;
}

// The connection begun on a worker thread before the window is built is the one the
// application's own objects (on the main thread) then use, and it delivers to them.
TEST(SessionBusAhead, TheConnectionMadeAheadDeliversToTheMainThread) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    plazaConnectSessionBusAhead();
    // sessionBus() opens the shared connection on first use. Without this wait the main thread
    // could open it itself, and the test would no longer show that one made on a worker delivers
    // here.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());

    PingListener listener;
    ASSERT_TRUE(bus.connect(QString(), QStringLiteral("/ahead"), QStringLiteral("org.example.Ahead"),
                            QStringLiteral("Ping"), &listener, SLOT(Ping())));
    // A second connection sends the signal, so it has to travel over the bus to reach the shared
    // one.
    QDBusConnection sender = privateSessionConnection(QStringLiteral("ahead-sender"));
    ASSERT_TRUE(sender.isConnected());
    sender.send(QDBusMessage::createSignal(QStringLiteral("/ahead"), QStringLiteral("org.example.Ahead"),
                                          QStringLiteral("Ping")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.pings >= 1; }, 5000)) << "the signal never arrived";
    EXPECT_EQ(listener.pings, 1);
    // Only the private sender is closed; the shared session connection serves the whole process
    // and stays open.
    QDBusConnection::disconnectFromBus(QStringLiteral("ahead-sender"));
}

#include "dbus_test.moc"
