// A second process hands its quill-plaza:// address to the running one.
#include "platform/single_instance.h"
#include "core/build_paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
