// Start-up cases of the single-instance guard that one process can show; the hand-off between
// two processes is in tests/app/single_instance_test.cpp.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(LocalSingleInstance, SecondGuardOnTheSameSocketIsNotPrimary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    PlazaLocalSingleInstance first(path);
    ASSERT_TRUE(first.becomePrimary());
    EXPECT_TRUE(first.becomePrimary());  // asking again changes nothing
    PlazaLocalSingleInstance second(path);
    EXPECT_FALSE(second.becomePrimary());

    // The socket is the owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(LocalSingleInstance, StaleSocketAndLockOfAGoneClientDoNotBlockTheNextStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    {
        // A socket file nobody listens on any more (the client crashed).
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("x");
    }
    {
        // The lock file of a client that is gone (nobody holds a lock on it).
        QFile lock(path + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999\nquill-plaza\nsome-other-host\n");
    }
    PlazaLocalSingleInstance instance(path);
    ASSERT_TRUE(instance.becomePrimary());
    QLocalSocket probe;
    probe.connectToServer(path);
    EXPECT_TRUE(probe.waitForConnected(1000));
}

TEST(LocalSingleInstance, SocketGoesAwayWithThePrimary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    {
        PlazaLocalSingleInstance first(path);
        ASSERT_TRUE(first.becomePrimary());
    }
    PlazaLocalSingleInstance next(path);
    EXPECT_TRUE(next.becomePrimary());
}

TEST(LocalSingleInstance, HandOffRefusesAddressesOfOtherSchemes) {
    QTemporaryDir dir;
    PlazaLocalSingleInstance instance(dir.filePath(QStringLiteral("none.socket")));
    EXPECT_FALSE(instance.handOff(QStringLiteral("https://example.com/")));
    EXPECT_FALSE(instance.handOff(QStringLiteral("quill-plaza://auth?code=x")));  // nobody listening
}

TEST(LocalSingleInstance, SocketLivesOnlyInAPrivateFolder) {
    QTemporaryDir dir;
    const QByteArray raw = QFile::encodeName(dir.path());
    const QString own = dir.filePath(QStringLiteral("quill-plaza.socket"));
    struct Case { const char* name; mode_t mode; bool used; };
    const Case cases[] = {
        {"owner only", 0700, true},
        {"readable by others", 0755, true},
        {"writable by the group", 0770, false},
        {"writable by everyone", 0777, false},
        {"sticky and shared, like /tmp", 01777, false},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(::chmod(raw.constData(), k.mode), 0);
        const QString path = PlazaLocalSingleInstance::socketPathIn(dir.path());
        EXPECT_EQ(path == own, k.used) << k.name;
        EXPECT_FALSE(path.isEmpty()) << k.name;
        if (!k.used) {
            // The fallback is a folder of this user's own that nobody else may write to.
            EXPECT_TRUE(PlazaLocalSingleInstance::isPrivateFolder(QFileInfo(path).path())) << path.toStdString();
        }
    }
    ::chmod(raw.constData(), 0700);
    // A link to a private folder is not the folder.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.path(), link));
    EXPECT_FALSE(PlazaLocalSingleInstance::isPrivateFolder(link));
    EXPECT_FALSE(PlazaLocalSingleInstance::isPrivateFolder(dir.filePath(QStringLiteral("missing"))));
    // A folder of another user.
    if (::getuid() == 0) {
        const QString other = dir.filePath(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkdir(other));
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(other).constData(), 0700);
        EXPECT_FALSE(PlazaLocalSingleInstance::isPrivateFolder(other));
    }
}

// Without a runtime folder, another user may make the temporary folder's quill-plaza-<uid>
// first: the socket then lives in the user's own cache folder, so launches still find each other
// (every launch became a client of its own).
TEST(LocalSingleInstance, AFolderAnotherUserMadeFirstIsPassedOver) {
    if (::getuid() != 0) GTEST_SKIP() << "making a folder another user owns needs root";
    QTemporaryDir tmp;
    QTemporaryDir home;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString squatted = QDir(tmp.path()).filePath(QStringLiteral("quill-plaza-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkdir(squatted));
    ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(squatted).constData(), 0700);
    const QString path = PlazaLocalSingleInstance::socketPathIn(QString());
    qputenv("TMPDIR", oldTmp);
    qputenv("HOME", oldHome);
    ASSERT_FALSE(path.isEmpty()) << "no place for the socket: every launch would be a client of its own";
    EXPECT_FALSE(path.startsWith(squatted));
    EXPECT_TRUE(path.startsWith(home.path()));
    EXPECT_TRUE(PlazaLocalSingleInstance::isPrivateFolder(QFileInfo(path).path()));
    PlazaLocalSingleInstance first(path);
    EXPECT_TRUE(first.becomePrimary());
    PlazaLocalSingleInstance second(path);
    EXPECT_FALSE(second.becomePrimary());
}

// Connections that send nothing are held a few at a time; the rest wait to be accepted (3,000
// attempts once held 392 descriptors).
TEST(LocalSingleInstance, OnlyAFewSilentConnectionsAreHeldAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    PlazaLocalSingleInstance primary(path);
    ASSERT_TRUE(primary.becomePrimary());
    std::vector<int> open;
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray raw = QFile::encodeName(path);
        std::memcpy(address.sun_path, raw.constData(), size_t(raw.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) open.push_back(fd);
        else ::close(fd);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary.heldConnections() >= 16; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(primary.heldConnections(), 16);
    for (int fd : open) ::close(fd);
    // Once they are gone, a second launch is heard again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary.heldConnections() == 0; }, 5000));
}

// The launching side checks who listens: a listener of another user never gets the address
// (it may carry a sign-in code).
TEST(LocalSingleInstance, HandOffGoesOnlyToAListenerOfTheSameUser) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to start a listener as another user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    const QByteArray raw = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user's listener that answers every line with "ok".
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, raw.constData(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) ::_exit(4);
        ::chmod(raw.constData(), 0777);
        (void)!::write(ready[1], "r", 1);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0) ::_exit(5);
            char buf[256];
            while (::read(peer, buf, sizeof buf) > 0) {
                if (std::memchr(buf, '\n', sizeof buf)) break;
            }
            (void)!::write(peer, "ok\n", 3);
            ::close(peer);
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    PlazaLocalSingleInstance instance(path);
    EXPECT_FALSE(instance.handOff(QStringLiteral("quill-plaza://auth?code=secret")));
    EXPECT_FALSE(instance.handOff(QString()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// A message line is at most 16 KB however its bytes arrive.
TEST(LocalSingleInstance, LinesPastTheLimitAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    PlazaLocalSingleInstance primary(path);
    ASSERT_TRUE(primary.becomePrimary());
    QSignalSpy received(&primary, &PlazaSingleInstance::addressReceived);
    const QByteArray head = "open quill-plaza://auth?code=";
    const qsizetype max = PlazaLocalSingleInstance::maxMessageBytes;
    struct Case { const char* name; QByteArray line; bool taken; };
    const Case cases[] = {
        {"at the limit", head + QByteArray(max - head.size() - 1, 'a') + '\n', true},
        {"one past the limit", head + QByteArray(max - head.size(), 'a') + '\n', false},
        {"far past, in one write", head + QByteArray(4 * max, 'a') + '\n', false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        received.clear();
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(k.line);
        QByteArray reply;
        (void)QTest::qWaitFor([&] {
            reply += peer.readAll();
            return reply.contains('\n') || peer.state() == QLocalSocket::UnconnectedState;
        }, 3000);
        EXPECT_EQ(reply == "ok\n", k.taken);
        EXPECT_EQ(received.size(), k.taken ? 1 : 0);
    }
}

// A launch whose hand-off is not answered in time ends instead of starting a second client.
TEST(LocalSingleInstance, ClaimSaysHowTheLaunchGoesOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    PlazaLocalSingleInstance first(path);
    EXPECT_EQ(first.claim(QString()), PlazaSingleInstance::Launch::primary);
    // The primary runs in this same thread, so it cannot answer while the second one waits.
    PlazaLocalSingleInstance second(path);
    EXPECT_EQ(second.claim(QStringLiteral("quill-plaza://auth?code=x")), PlazaSingleInstance::Launch::unanswered);
}
