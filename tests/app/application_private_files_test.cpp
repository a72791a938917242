// The client as main.cpp assembles it keeps its settings file (which holds the thought board and
// the time clock) readable by this user only.
#include "shipped_client.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(ApplicationPrivateFiles, TheSettingsFileIsThisUsersOnly) {
    PlazaShippedClient c;
    c.serveSandbox(QStringLiteral("u-1"));
    const QString file = QSettings().fileName();
    QFile::remove(file);
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    QSettings().setValue(QStringLiteral("plaza.test.note"), QStringLiteral("Private"));
    QSettings().sync();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
}
