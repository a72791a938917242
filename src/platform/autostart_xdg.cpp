/*
 * Turns start at login on and off by writing or removing one desktop entry, and reads that file to
 * tell the current state. The file is the only record of the setting, so a change made by another
 * program shows at the next isEnabled. setEnabled builds the text first, then makes the folder,
 * then writes; a failure at any step leaves its message for lastError.
 */
#include "platform/autostart_xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

PlazaXdgAutostart::PlazaXdgAutostart(QString executable, QString configHome)
    : m_executable(std::move(executable)), m_configHome(std::move(configHome)) {}

QString PlazaXdgAutostart::executable() const {
    // Asked for at each use, not in the constructor, because Qt knows the program's path reliably
    // only once the application object exists.
    return m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
}

QString PlazaXdgAutostart::entryPath() const {
    const QString home = m_configHome.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : m_configHome;
    return QDir(home).filePath(QStringLiteral("autostart/quill-plaza.desktop"));
}

QString PlazaXdgAutostart::execArgument(const QString& path) {
    // Desktop Entry rules: inside double quotes, " ` $ \ take a backslash; then the value's own
    // escaping doubles every backslash; a literal % is written %%. Line breaks cannot be written.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return {};
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // This must come after the quoting above, so that the backslashes added there are doubled too.
    // The path /a$b%c becomes "/a\$b%c", then "/a\\$b%c" and at last "/a\\$b%%c"; a backslash in
    // the path ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString PlazaXdgAutostart::entryText() const {
    const QString exec = execArgument(executable());
    if (exec.isEmpty()) return {};
    // The one arg call does not scan the text it puts in, so percent signs in the path stay as
    // execArgument wrote them.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quill Plaza\n"
               "Comment=Desktop client of the Plaza business workspace\n"
               "Exec=%1\n"
               "Icon=quill-plaza\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool PlazaXdgAutostart::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool inEntry = false;
    bool hasExec = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips blank lines, lines without "=" and lines with nothing before it.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // By the desktop entry rules, Hidden=true makes an entry count as deleted. Either switch
        // decides at once, wherever the Exec line stands.
        if (key == QLatin1String("Hidden") && value == QLatin1String("true")) return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")) return false;
        if (key == QLatin1String("Exec") && !value.isEmpty()) hasExec = true;
    }
    // An entry without a command would start nothing, so it counts as off.
    return hasExec;
}

bool PlazaXdgAutostart::setEnabled(bool enabled) {
    // Cleared first, so lastError speaks of the latest call alone.
    m_error.clear();
    const QString path = entryPath();
    if (!enabled) {
        // No file is already the state asked for, so turning it off twice succeeds both times.
        if (!QFileInfo::exists(path)) return true;
        QFile file(path);
        if (file.remove()) return true;
        m_error = QCoreApplication::translate("PlazaXdgAutostart", "Could not remove %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Built before the disk is touched: a path that cannot be written leaves neither a folder nor
    // a changed entry behind.
    const QString text = entryText();
    if (text.isEmpty()) {
        m_error = QCoreApplication::translate("PlazaXdgAutostart",
                                              "The location of Quill Plaza cannot be written in a start-up entry.");
        return false;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        m_error = QCoreApplication::translate("PlazaXdgAutostart", "Could not create the folder %1.")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry at commit, so a failed write
    // leaves the former entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        m_error = QCoreApplication::translate("PlazaXdgAutostart", "Could not write %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
