// The settings file is this user's alone: created 0600 in a 0700 folder before the first write,
// an existing one tightened, and kept so when QSettings replaces it.
#include "platform/private_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}
}  // namespace

TEST(PrivateSettings, TheSettingsFileAndItsFolderAreThisUsersOnly) {
    QTemporaryDir root;
    const QString folder = root.filePath("config/quill-plaza");
    const QString file = folder + "/quill-plaza.conf";
    ASSERT_TRUE(plazaKeepSettingsPrivate(file));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("plaza.thoughts", "Raise prices in spring");
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    EXPECT_EQ(modeOf(file), mode_t(0600)) << "kept when the file is replaced";
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("plaza.thoughts").toString(), "Raise prices in spring");

    // A file and folder written before, readable by everyone, are tightened; their settings stay.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(plazaKeepSettingsPrivate(file));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("plaza.thoughts").toString(), "Raise prices in spring");
}
