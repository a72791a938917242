// A second process hands its quill-plaza:// address to the running one.
#include "platform/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString helperPath() {
    return QStringLiteral(PLAZA_TEST_BIN_DIR "/plaza_single_instance_helper");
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
