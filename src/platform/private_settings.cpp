/*
 * Prepares the folder first and then the file, stopping with false at the first step that fails,
 * so the file is opened only once its folder is closed to others.
 */
#include "platform/private_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool plazaKeepSettingsPrivate(const QString& settingsFile) {
    if (settingsFile.isEmpty()) return false;
    const QFileInfo info(settingsFile);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) return false;
    // The folder of the client's own settings (never a shared one such as ~/.config itself).
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) return false;
    // Without O_TRUNC, settings already in the file are kept.
    const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    // The mode given to open() counts only for a file it creates; this tightens an existing one
    // too.
    const bool tightened = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return tightened;
}

bool plazaKeepSettingsPrivate() { return plazaKeepSettingsPrivate(QSettings().fileName()); }
