/*
 * Switches autostart on and off in throwaway folders and checks the outcome on disk: the entry's
 * text, its removal, the state read back and the error kept after a failed write. The state lives
 * in the entry file, so a test can rewrite that file between calls and the same object must
 * notice. One test leads it to the folder through XDG_CONFIG_HOME, two pass the folder to the
 * constructor, and the quoting cases touch no file.
 */
#include "platform/autostart_xdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(XdgAutostart, WritesAndRemovesTheEntryUnderXdgConfigHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The variable belongs to the whole process, so its old value is kept to be put back after the
    // last check.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    PlazaXdgAutostart autostart(QStringLiteral("/opt/quill plaza/bin/quill-plaza"));
    const QString path = home.filePath(QStringLiteral("autostart/quill-plaza.desktop"));
    EXPECT_EQ(autostart.entryPath(), path);
    EXPECT_FALSE(autostart.isEnabled());

    ASSERT_TRUE(autostart.setEnabled(true)) << autostart.lastError().toStdString();
    EXPECT_TRUE(autostart.isEnabled());
    const QString text = readAll(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The format splits Exec at unquoted spaces: without the quotes the program started would be
    // /opt/quill. The newlines on both sides pin the whole line.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/quill plaza/bin/quill-plaza\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));

    ASSERT_TRUE(autostart.setEnabled(true));  // again: same entry, no error
    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(autostart.setEnabled(false));  // removing a missing entry is not an error
    EXPECT_TRUE(autostart.lastError().isEmpty());
    qputenv("XDG_CONFIG_HOME", old);
}

TEST(XdgAutostart, AnEntryTheUserTurnedOffCountsAsOff) {
    QTemporaryDir home;
    PlazaXdgAutostart autostart(QStringLiteral("/usr/bin/quill-plaza"), home.path());
    ASSERT_TRUE(autostart.setEnabled(true));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile f(autostart.entryPath());
        // WriteOnly empties the file first, so the second pass cannot be off merely because of the
        // first pass's Hidden line.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/quill-plaza\n");
        f.write(line);
        f.write("\n");
        f.close();
        EXPECT_FALSE(autostart.isEnabled()) << line;
    }
    // Switching on again writes a fresh entry.
    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.isEnabled());
}

TEST(XdgAutostart, ReportsWhyItCouldNotWrite) {
    QTemporaryDir home;
    // "autostart" is a file, so the folder cannot be made.
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PlazaXdgAutostart autostart(QStringLiteral("/usr/bin/quill-plaza"), home.path());
    EXPECT_FALSE(autostart.setEnabled(true));
    EXPECT_FALSE(autostart.lastError().isEmpty());
    EXPECT_FALSE(autostart.isEnabled());
}

// Two layers of escaping add up. Quoting puts a backslash before a quote, dollar sign, backtick or
// backslash, then the entry's string rules double each backslash: $ ends up behind two, and one
// backslash becomes four. A percent sign is doubled because it starts a field code. A line break
// or an empty path gives an empty result.
TEST(XdgAutostart, QuotesTheExecutableForTheExecLine) {
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/quill-plaza", R"("/usr/bin/quill-plaza")"},
        {"/home/a b/quill-plaza", R"("/home/a b/quill-plaza")"},
        {"/tmp/100%/q", R"("/tmp/100%%/q")"},
        {"/tmp/$HOME/q", R"("/tmp/\\$HOME/q")"},
        {"/tmp/say \"hi\"/q", R"("/tmp/say \\"hi\\"/q")"},
        {"/tmp/back\\slash/q", R"("/tmp/back\\\\slash/q")"},
        {"/tmp/tick`/q", R"("/tmp/tick\\`/q")"},
        {"/tmp/line\nbreak", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlazaXdgAutostart::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}
