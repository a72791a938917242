// A second process hands its quill-plaza:// address to the running one.
#include "platform/single_instance.h"
#include "core/build_paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
QString helperPath() {
    return plazaTestBinDir() + QStringLiteral("/plaza_single_instance_helper");
}

int runHelper(const QStringList& args) {
    QProcess helper;
    helper.start(helperPath(), args);
    if (!helper.waitForStarted(5000)) return -1;
    // The primary answers from this thread's event loop, so wait without blocking it.
    QSignalSpy finished(&helper, &QProcess::finished);
    if (!finished.wait(10000)) return -2;
    return helper.exitCode();
}
}  // namespace

TEST(SingleInstanceHandOff, SecondProcessPassesItsAddressToTheFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    PlazaLocalSingleInstance primary(path);
    ASSERT_TRUE(primary.becomePrimary());
    QSignalSpy addresses(&primary, &PlazaSingleInstance::addressReceived);
    QSignalSpy activations(&primary, &PlazaSingleInstance::activationRequested);

    EXPECT_EQ(runHelper({path, QStringLiteral("quill-plaza://auth?code=x")}), 0);
    ASSERT_EQ(addresses.count(), 1);
    EXPECT_EQ(addresses.at(0).at(0).toString(), QStringLiteral("quill-plaza://auth?code=x"));
    EXPECT_EQ(activations.count(), 0);

    // A plain second launch asks the first to show its window.
    EXPECT_EQ(runHelper({path}), 0);
    EXPECT_EQ(activations.count(), 1);

    // Another scheme is never handed over.
    EXPECT_EQ(runHelper({path, QStringLiteral("https://example.com/")}), 3);
    EXPECT_EQ(addresses.count(), 1);
}

TEST(SingleInstanceHandOff, SecondProcessBecomesPrimaryWhenTheFirstIsGone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    {
        PlazaLocalSingleInstance first(path);
        ASSERT_TRUE(first.becomePrimary());
    }
    EXPECT_EQ(runHelper({path, QStringLiteral("quill-plaza://auth?code=x")}), 2);
}

TEST(SingleInstanceHandOff, ACrashedPrimaryDoesNotBlockTheNextStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    QProcess holder;
    holder.start(helperPath(), {path, QStringLiteral("--hold")});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine(), QByteArray("primary\n"));

    // While it runs, this process is the second launch and hands over to it.
    PlazaLocalSingleInstance second(path);
    EXPECT_FALSE(second.becomePrimary());
    EXPECT_TRUE(second.handOff(QStringLiteral("quill-plaza://google-connected")));
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    EXPECT_EQ(holder.readLine(), QByteArray("quill-plaza://google-connected\n"));

    // Killed without a chance to clean up: its socket file stays, its lock goes with it.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_TRUE(QFileInfo::exists(path));
    PlazaLocalSingleInstance next(path);
    EXPECT_TRUE(next.becomePrimary());
}

// Out of descriptors, a connection waiting to be accepted keeps the listening socket readable:
// the primary rests instead of trying again at once (it spun, 2.87 s of processor time in 3 s).
TEST(SingleInstanceHandOff, APrimaryOutOfDescriptorsRestsInsteadOfSpinning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaza.socket"));
    QProcess helper;
    helper.start(helperPath(), {path, QStringLiteral("--starved")});
    ASSERT_TRUE(helper.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.canReadLine() || helper.state() != QProcess::Running; }, 10000));
    ASSERT_EQ(helper.readLine().trimmed(), QByteArray("starved"));
    std::vector<int> waiting;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray raw = QFile::encodeName(path);
        std::memcpy(address.sun_path, raw.constData(), size_t(raw.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        waiting.push_back(fd);
    }
    QSignalSpy finished(&helper, &QProcess::finished);
    ASSERT_TRUE(finished.wait(15000));
    const QByteArray report = helper.readAll().trimmed();
    ASSERT_TRUE(report.startsWith("cpu ")) << report.constData();
    EXPECT_LT(report.mid(4).toInt(), 600) << "processor time in two seconds with connections it cannot accept";
    for (int fd : waiting) ::close(fd);
}

