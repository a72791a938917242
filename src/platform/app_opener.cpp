/*
 * Finds a desktop entry by its id, reads its Exec line and starts that program with a link.
 * openWith goes from entryPath to execLine to command, and an empty result at any of these steps
 * ends in false. The entry is looked up and read anew at each call, so a newly installed
 * application is found without a restart.
 */
#include "platform/app_opener.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// A desktop entry id is a file name: no folders, no way out of the applications folders.
bool isPlainID(const QString& id) {
    return id.endsWith(QLatin1String(".desktop")) && !id.contains(QLatin1Char('/')) && !id.startsWith(QLatin1Char('.'));
}

QString entryPath(const QString& id) {
    if (!isPlainID(id)) return {};
    // The user's own applications folder is searched before the system ones, and the first match
    // wins.
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
}

QString execLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Entries may hold further groups, such as actions with their own Exec lines; those
            // must not be taken for the main command.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) return line.mid(5);
    }
    return {};
}

}  // namespace

QStringList PlazaDesktopAppOpener::command(const QString& exec, const QUrl& url) {
    QStringList out;
    bool placed = false;
    // Double quotes are honoured, so a quoted program path with spaces stays one argument.
    for (const QString& arg : QProcess::splitCommand(exec)) {
        if (arg == QLatin1String("%u") || arg == QLatin1String("%U") || arg == QLatin1String("%f") ||
            arg == QLatin1String("%F")) {
            out.append(url.toString(QUrl::FullyEncoded));
            placed = true;
            continue;
        }
        // Other field codes (%i, %c, %k, ...) are dropped; "%%" is a literal percent sign.
        QString a;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A percent sign that ends the argument has no code after it and is kept as it is.
            if (arg[i] == QLatin1Char('%') && i + 1 < arg.size()) {
                if (arg[i + 1] == QLatin1Char('%')) a += QLatin1Char('%');
                ++i;
                continue;
            }
            a += arg[i];
        }
        if (!a.isEmpty()) out.append(a);
    }
    if (out.isEmpty()) return {};
    // An entry without a link field still gets the link, as its last argument: "app --new" becomes
    // app, --new and the link.
    if (!placed) out.append(url.toString(QUrl::FullyEncoded));
    return out;
}

bool PlazaDesktopAppOpener::isInstalled(const QString& desktopID) const { return !entryPath(desktopID).isEmpty(); }

bool PlazaDesktopAppOpener::openWith(const QString& desktopID, const QUrl& url) {
    const QString path = entryPath(desktopID);
    if (path.isEmpty()) return false;
    QStringList cmd = command(execLine(path), url);
    if (cmd.isEmpty()) return false;
    const QString program = cmd.takeFirst();
    // The arguments go to the program as a list, without a shell. True means that the process
    // started, not that it handled the link.
    return QProcess::startDetached(program, cmd);
}
