// The real keyring through the Secret Service. scripts/test runs the suite inside its own
// D-Bus session with an unlocked keyring; elsewhere this test is skipped.
#include "api/session_store.h"
#include "platform/keyring_qtkeychain.h"
#include "support/loopback.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// True when a Secret Service answers and its default collection is unlocked (a locked one
// would ask for a password in a dialog).
bool secretServiceReady() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (!bus.interface()->isServiceRegistered(name).value()) return false;
    QDBusInterface collection(name, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                              QStringLiteral("org.freedesktop.Secret.Collection"), bus);
    if (!collection.isValid()) return false;
    const QVariant locked = collection.property("Locked");
    return locked.isValid() && !locked.toBool();
}

TEST(QtKeychain, WriteReadOverwriteRemove) {
    if (!secretServiceReady()) GTEST_SKIP() << "no unlocked Secret Service on the session bus";
    PlazaQtKeychain keyring;
    const QString service = QStringLiteral("co.halvorn.quill-plaza.test");
    const QString account = QStringLiteral("item-") + QString::number(QDateTime::currentMSecsSinceEpoch());

    EXPECT_FALSE(runTask(keyring.read(service, account)).has_value());
    EXPECT_EQ(runTask(keyring.readItem(service, account)).result, PlazaKeyring::Result::notFound);
    EXPECT_EQ(runTask(keyring.write(service, account, "first")), PlazaKeyring::Result::ok);
    // A stored item is found by the look that spares loading the keychain library when none is.
    const PlazaKeyring::Read stored = runTask(keyring.readItem(service, account));
    EXPECT_EQ(stored.result, PlazaKeyring::Result::ok);
    EXPECT_EQ(stored.data, QByteArray("first"));
    EXPECT_EQ(runTask(keyring.write(service, account, QByteArray("second \xc3\xa9"))), PlazaKeyring::Result::ok);
    EXPECT_EQ(runTask(keyring.read(service, account)), QByteArray("second \xc3\xa9"));
    EXPECT_EQ(runTask(keyring.remove(service, account)), PlazaKeyring::Result::ok);
    EXPECT_FALSE(runTask(keyring.read(service, account)).has_value());
    EXPECT_EQ(runTask(keyring.readItem(service, account)).result, PlazaKeyring::Result::notFound);
    EXPECT_NE(runTask(keyring.remove(service, account)), PlazaKeyring::Result::failed) << "a missing item is no error";

    // The session store over it (under the test service name, never the real item): a value saved by one run is read by the next.
    {
        NativeSessionStore store(keyring, service);
        runTask(store.save(QStringLiteral("cookie-from-keyring")));
    }
    NativeSessionStore next(keyring, service);
    runTask(next.load());
    EXPECT_EQ(next.token(), "cookie-from-keyring");
    next.clear();
    runTask(next.flush());
    EXPECT_FALSE(runTask(keyring.read(service, QString::fromLatin1(NativeSessionStore::account))).has_value());
}

// Whether a library of that name is mapped into this process.
bool keyringLibraryMapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Without a session bus no keyring answers: the read says so at once, and the keychain library
// (with libsecret and GLib's I/O stack behind it) is not loaded for it.
TEST(QtKeychain, WithoutASessionBusTheReadFailsWithoutLoadingTheKeychainLibrary) {
    const bool loadedBefore = keyringLibraryMapped("libsecret-1");
    PlazaQtKeychain keyring([] { return QDBusConnection(QStringLiteral("plaza-test-no-session-bus")); });
    const PlazaKeyring::Read read =
        runTask(keyring.readItem(QStringLiteral("co.halvorn.quill-plaza.test"), QStringLiteral("no-bus")));
    EXPECT_EQ(read.result, PlazaKeyring::Result::failed);
    EXPECT_FALSE(read.data.has_value());
    if (!loadedBefore) {
        EXPECT_FALSE(keyringLibraryMapped("libsecret-1"));
    }
}

}  // namespace
