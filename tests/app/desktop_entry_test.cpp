// scripts/install-desktop-entry, run into a throwaway home: the Exec line of the entry it writes
// quotes the program's path only where the path needs it (the Desktop Entry rules, reserved
// characters escaped inside the quotes), the entry is valid, and the openers read it: GLib's
// launcher for every path, and xdg-open in its own reading outside GNOME and KDE (which takes a
// quoted word literally) for a path without reserved characters, where the browser's
// quill-plaza:// address reaches the program.
#include "core/build_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kAddress = QStringLiteral("quill-plaza://auth?code=abc&state=x%2Fy");

QString script() { return QDir(plazaTestSourceDir()).absoluteFilePath(QStringLiteral("../scripts/install-desktop-entry")); }

struct Home {
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }
    QString entry() const { return path(QStringLiteral("home/data/applications/quill-plaza.desktop")); }
    // Only this home: no desktop of the machine, no session bus, a display named but not used.
    QProcessEnvironment environment() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        return env;
    }
    // Runs a program in this home; its exit code, or -1 when it did not finish.
    int run(const QString& program, const QStringList& arguments, QString* output = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (output) *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

// A stand-in client in `folder`: it writes the arguments it was started with beside itself.
QString standIn(const QString& folder) {
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/quill-plaza");
    QFile f(program);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

QString execLine(const QString& entry) {
    QFile f(entry);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line);
    return {};
}

// What the stand-in was started with, once it has run (empty when it did not run).
QString arguments(const QString& folder) {
    QString text;
    const bool ran = QTest::qWaitFor([&] {
        QFile f(folder + QStringLiteral("/arguments"));
        if (!f.open(QIODevice::ReadOnly)) return false;
        text = QString::fromUtf8(f.readAll()).trimmed();
        return !text.isEmpty();
    }, 10000);
    QFile::remove(folder + QStringLiteral("/arguments"));
    return ran ? text : QString();
}

}  // namespace

TEST(DesktopEntry, ExecQuotesThePathOnlyWhereItNeedsItAndEveryOpenerReadsIt) {
    const struct {
        const char* what;
        QString folder;  // under the throwaway root
        QString word;    // the Exec word, with <root> for the root
        bool reserved;   // the path holds a reserved character
        bool percent;
    } cases[] = {
        {"a plain path", QStringLiteral("opt/quill-plaza"), QStringLiteral("<root>/opt/quill-plaza/quill-plaza"),
         false, false},
        {"a space", QStringLiteral("Quill Plaza builds/bin"), QStringLiteral("\"<root>/Quill Plaza builds/bin/quill-plaza\""), true,
         false},
        {"the reserved characters",
         QStringLiteral(R"(it's $5 "fine" \back`tick (1) #a;b&c|d<e>f~g*h?i)"),
         QStringLiteral(R"("<root>/it's \\$5 \\"fine\\" \\\\back\\`tick (1) #a;b&c|d<e>f~g*h?i/quill-plaza")"), true, false},
        {"a percent sign", QStringLiteral("100%/bin"), QStringLiteral("<root>/100%%/bin/quill-plaza"), false, true},
    };
    const bool validate = !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    const bool gio = !QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty();
    const bool xdgOpen = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() &&
                         !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty();
    for (const auto& c : cases) {
        Home home;
        ASSERT_TRUE(home.dir.isValid());
        const QString root = home.path(QStringLiteral("root"));
        const QString folder = root + u'/' + c.folder;
        const QString program = standIn(folder);
        ASSERT_FALSE(program.isEmpty()) << c.what;
        QString output;
        ASSERT_EQ(home.run(script(), {program}, &output), 0) << c.what << ": " << output.toStdString();
        const QString expected = QStringLiteral("Exec=") + QString(c.word).replace(QStringLiteral("<root>"), root) +
                                 QStringLiteral(" %u");
        EXPECT_EQ(execLine(home.entry()), expected) << c.what;
        if (validate) {
            EXPECT_EQ(home.run(QStringLiteral("desktop-file-validate"), {home.entry()}, &output), 0)
                << c.what << ": " << output.toStdString();
            EXPECT_TRUE(output.trimmed().isEmpty()) << c.what << ": " << output.toStdString();
        }
        // GLib's launcher (GNOME's and most toolkits' opener). It cannot run a program whose
        // path holds a percent sign in any spelling: it looks for "%%" itself.
        if (gio && !c.percent) {
            home.run(QStringLiteral("gio"), {QStringLiteral("launch"), home.entry(), kAddress}, &output);
            EXPECT_EQ(arguments(folder), kAddress) << c.what << ": gio launch said " << output.toStdString();
        }
        // xdg-open outside GNOME and KDE reads the first word as the program: it takes a path
        // without reserved characters, never a quoted one.
        if (xdgOpen && !c.reserved && !c.percent) {
            EXPECT_EQ(home.run(QStringLiteral("xdg-open"), {kAddress}, &output), 0) << c.what << ": " << output.toStdString();
            EXPECT_EQ(arguments(folder), kAddress) << c.what;
        }
    }
}

TEST(DesktopEntry, APathWithALineBreakIsRefused) {
    Home home;
    const QString program = standIn(home.path(QStringLiteral("two\nlines")));
    ASSERT_FALSE(program.isEmpty());
    QString output;
    EXPECT_NE(home.run(script(), {program}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("line break"))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(home.entry()));
}
