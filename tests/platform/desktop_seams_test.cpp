// File names from the service become one safe path component; saving is all or nothing.
#include "platform/desktop_seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(DesktopSeams, AProposedFileNameIsReducedToOneSafeComponent) {
    const struct {
        const char* proposed;
        const char* expected;
    } cases[] = {
        {"Invoice 1042.pdf", "Invoice 1042.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"reports\\2026\\march.xlsx", "march.xlsx"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {"a\x01" "b\tc.txt", "abc.txt"},
        {"what?.txt", "what_.txt"},
        {"Grüße – März.pdf", "Grüße – März.pdf"},
        {"folder/", "download"},
        {". .bashrc", "bashrc"},
        {" ..profile", "profile"},
        {"report\u2028.desktop\u2029.pdf", "report.desktop.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaFileDialogs::safeFileName(QString::fromUtf8(c.proposed)), QString::fromUtf8(c.expected))
            << c.proposed;
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".pdf");
    const QString cut = PlazaFileDialogs::safeFileName(longName);
    EXPECT_LE(cut.size(), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));

    // Names are capped in bytes, between whole characters: CJK and emoji take three and four.
    for (const QString& unit : {QStringLiteral("\u8acb"), QStringLiteral("\U0001F44B\U0001F3FD"), QStringLiteral("e\u0301")}) {
        QString name;
        for (int i = 0; i < 200; ++i) name += unit;
        const QString cutName = PlazaFileDialogs::safeFileName(name + QStringLiteral(".pdf"));
        EXPECT_LE(cutName.toUtf8().size(), 255) << unit.toStdString();
        EXPECT_TRUE(cutName.endsWith(QStringLiteral(".pdf"))) << unit.toStdString();
        const QString stem = cutName.chopped(4);
        EXPECT_FALSE(stem.isEmpty());
        EXPECT_TRUE(QString(stem).remove(unit).isEmpty()) << unit.toStdString();  // no character cut in half
    }
}

TEST(DesktopSeams, SavingWritesTheWholeFileOrReportsWhyNot) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    EXPECT_EQ(PlazaFileDialogs::writeFile(path, "%PDF-1.7 body"), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.7 body"));

    const QString missing = dir.filePath(QStringLiteral("no-such-folder/statement.pdf"));
    EXPECT_TRUE(PlazaFileDialogs::writeFile(missing, "x").startsWith(QStringLiteral("Could not save the file")));
    EXPECT_FALSE(QFile::exists(missing));
}

// Saved attachments and exports hold other people's data: the file is this user's alone, also
// under a umask that leaves new files readable by everyone, and also when it replaces a file
// that was.
TEST(DesktopSeams, ASavedFileIsReadableByThisUserOnly) {
    struct Umask {
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } umask022;
    QTemporaryDir dir;
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    const QString fresh = dir.filePath(QStringLiteral("payroll.csv"));
    EXPECT_EQ(PlazaFileDialogs::writeFile(fresh, "name,gross\nAda,100.00\n"), QString());
    EXPECT_EQ(modeOf(fresh), mode_t(0600));

    const QString shared = dir.filePath(QStringLiteral("invoice.pdf"));
    {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    EXPECT_EQ(PlazaFileDialogs::writeFile(shared, "%PDF-1.7 new"), QString());
    EXPECT_EQ(modeOf(shared), mode_t(0600));
    QFile f(shared);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.7 new"));
}

// A save never writes through a link another user left at the chosen name (in a shared folder a
// planted "payroll.csv" leading to ~/.bashrc would make the user's own file the export); the
// user's own link is followed as before.
TEST(DesktopSeams, ASaveNeverFollowsALinkAnotherUserMade) {
    QTemporaryDir dir;
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    const QString target = dir.filePath(QStringLiteral("bashrc"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("export PATH\n");
    }
    const QString own = dir.filePath(QStringLiteral("own.csv"));
    ASSERT_TRUE(QFile::link(target, own));
    EXPECT_EQ(PlazaFileDialogs::writeFile(own, "name,gross\n"), QString());
    EXPECT_EQ(contents(target), QByteArray("name,gross\n")) << "the user's own link leads to the file saved";
    EXPECT_TRUE(QFileInfo(own).isSymLink());

    if (::geteuid() != 0) GTEST_SKIP() << "making a link another user owns needs root";
    const QString planted = dir.filePath(QStringLiteral("payroll-2026-12.csv"));
    ASSERT_TRUE(QFile::link(target, planted));
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    const QString error = PlazaFileDialogs::writeFile(planted, "name,gross\nAda,100.00\n");
    EXPECT_TRUE(error.contains(QStringLiteral("is a link another user made"))) << error.toStdString();
    EXPECT_EQ(contents(target), QByteArray("name,gross\n")) << "the link's target was written";
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
}


// The folder chosen, or one on the way to it, may itself be a link: another user links
// "Reports" in a shared folder to the owner's ~/.ssh, and the owner saves an attachment named
// "authorized_keys" into it. Another user's link is refused wherever it is on the way, and no
// temporary file goes where it points; the user's own links lead where they lead.
TEST(DesktopSeams, ASaveIntoAFolderThatIsAnotherUsersLinkIsRefused) {
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto make = [&](const QString& relative) { ASSERT_TRUE(QDir(root).mkpath(relative)); };
    const auto link = [&](const QString& target, const QString& relative, uid_t owner) {
        const QByteArray at = QFile::encodeName(root + u'/' + relative);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), at.constData()), 0) << relative.toStdString();
        if (owner != ::geteuid()) {
            ASSERT_EQ(::lchown(at.constData(), owner, owner), 0);
        }
    };
    const auto entries = [&](const QString& relative) {
        return QDir(root + u'/' + relative).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const bool asRoot = ::geteuid() == 0;
    const uid_t other = 65534;
    make(QStringLiteral("home/.ssh"));
    make(QStringLiteral("home/Documents/2026"));
    make(QStringLiteral("shared/team"));
    if (asRoot) {
        link(root + QStringLiteral("/home/.ssh"), QStringLiteral("shared/Reports"), other);
        link(QStringLiteral("../home"), QStringLiteral("shared/Archive"), other);
    }
    link(root + QStringLiteral("/home/Documents"), QStringLiteral("shared/Mine"), ::geteuid());
    link(QStringLiteral("../../home/Documents/./2026/"), QStringLiteral("shared/team/ThisYear"), ::geteuid());
    link(QStringLiteral("Loop"), QStringLiteral("shared/Loop"), ::geteuid());

    const struct {
        const char* path;      // under the temporary folder
        const char* refusal;   // part of the error; nullptr: saved
        const char* landsIn;   // where the file then is (saved), or what stays empty (refused)
        bool needsRoot;
    } cases[] = {
        {"shared/Reports/authorized_keys", "the folder “Reports” is a link another user made", "home/.ssh", true},
        {"shared/Archive/.ssh/authorized_keys", "the folder “Archive” is a link another user made", "home/.ssh", true},
        {"shared/team/../Reports/authorized_keys", "the folder “Reports” is a link another user made", "home/.ssh", true},
        {"shared/Mine/2026/invoice.pdf", nullptr, "home/Documents/2026", false},
        {"shared/team/ThisYear/invoice.pdf", nullptr, "home/Documents/2026", false},
        {"shared/team/./invoice.pdf", nullptr, "shared/team", false},
        {"shared/Loop/invoice.pdf", "Could not save the file", "shared", false},
        {"shared/team/invoice.pdf/x.pdf", "Could not save the file", "shared/team", false},
        {"shared/team", "Could not save the file", "shared/team", false},
        {"shared/nowhere/invoice.pdf", "Could not save the file", "shared", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.needsRoot && !asRoot) continue;
        const QStringList before = entries(QString::fromUtf8(c.landsIn));
        const QString error = PlazaFileDialogs::writeFile(root + u'/' + QString::fromUtf8(c.path), "ssh-ed25519 AAAA attacker\n");
        if (c.refusal) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
            EXPECT_EQ(entries(QString::fromUtf8(c.landsIn)), before) << "nothing written there, no temporary file either";
        } else {
            EXPECT_EQ(error.toStdString(), "");
            const QString saved = root + u'/' + QString::fromUtf8(c.landsIn) + u'/' + QFileInfo(QString::fromUtf8(c.path)).fileName();
            QFile f(saved);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << saved.toStdString();
            EXPECT_EQ(f.readAll(), QByteArray("ssh-ed25519 AAAA attacker\n"));
            f.remove();
        }
    }
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/shared/Mine")).isSymLink());
    if (!asRoot) GTEST_SKIP() << "making a link another user owns needs root";
}
