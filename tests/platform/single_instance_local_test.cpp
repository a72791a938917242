// Start-up cases of the single-instance guard that one process can show; the hand-off between
// two processes is in tests/app/single_instance_test.cpp.
#include "platform/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
