/*
 * Writes attachment bytes to a private cache folder and decides which of them the desktop may
 * open. chatMediaCopy() takes the folder from chatMediaFolder(), adds a sub-folder per attachment
 * and names the file with chatMediaName(), which trusts the bytes over the name's extension.
 * chatMediaOpens() is a separate question that writes nothing, so a caller has to ask it before
 * handing a path to the desktop.
 */
#include "chat/chat_media.h"

#include "platform/desktop_seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>

std::optional<QString> chatMediaFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) return std::nullopt;
    const QString folder = QDir(base).filePath(QStringLiteral("chat-files"));
    if (!QDir().mkpath(folder)) return std::nullopt;
    constexpr QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFile::setPermissions(folder, owner)) return std::nullopt;
    // Reads the rights back, since a file system may accept the change without applying it. Qt
    // reports the current user's rights beside the owner's, so both are masked out; a folder left
    // at 0750 still shows group bits and is refused.
    if ((QFileInfo(folder).permissions() & ~(owner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) != 0)
        return std::nullopt;
    return folder;
}

// With PNG bytes "photo.txt" becomes "photo.png" and "photo.PNG" stays; with unknown bytes
// "setup.exe" becomes "setup.bin".
QString chatMediaName(const QByteArray& bytes, const QString& serviceName) {
    // Drops any folders in the name: "../../a.png" leaves "a.png".
    QString name = QFileInfo(serviceName).fileName();
    name = PlazaFileDialogs::safeFileName(name, QStringLiteral("file"));
    const QMimeType decoded = QMimeDatabase().mimeTypeForData(bytes);
    const QStringList suffixes = decoded.suffixes();
    if (decoded.isDefault() || suffixes.isEmpty()) {
        // Unknown bytes never open as what their name claims.
        if (!QFileInfo(name).suffix().isEmpty()) name = QFileInfo(name).completeBaseName();
        return (name.isEmpty() ? QStringLiteral("file") : name) + QStringLiteral(".bin");
    }
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffixes.contains(suffix)) return name;
    // A name without an extension is kept whole; otherwise only the last one is replaced, so
    // "a.b.txt" keeps "a.b".
    const QString base = suffix.isEmpty() ? name : QFileInfo(name).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("file") : base) + QLatin1Char('.') + decoded.preferredSuffix();
}

std::optional<QString> chatMediaCopy(const QByteArray& bytes, const PlazaAttachment& file) {
    const std::optional<QString> folder = chatMediaFolder();
    if (!folder) return std::nullopt;
    // The digest is plain hex, so an id cannot add path parts. The same attachment comes back to
    // the same folder, and two attachments with one name do not meet.
    const QString id = QString::fromLatin1(QCryptographicHash::hash(file.id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    const QString dir = QDir(*folder).filePath(id);
    if (!QDir().mkpath(dir)) return std::nullopt;
    const QString path = QDir(dir).filePath(chatMediaName(bytes, file.name));
    // writeFile() gives an error text, and an empty one means success.
    if (!PlazaFileDialogs::writeFile(path, bytes).isEmpty()) return std::nullopt;
    return path;
}

namespace {

// The kinds a copy may open as, by media type.
QString safeKind(const QString& mediaType) {
    static const QHash<QString, QString> kinds{
        {QStringLiteral("image/png"), QStringLiteral("picture")},   {QStringLiteral("image/jpeg"), QStringLiteral("picture")},
        {QStringLiteral("image/gif"), QStringLiteral("picture")},   {QStringLiteral("image/webp"), QStringLiteral("picture")},
        {QStringLiteral("image/bmp"), QStringLiteral("picture")},   {QStringLiteral("video/mp4"), QStringLiteral("video")},
        {QStringLiteral("video/quicktime"), QStringLiteral("video")}, {QStringLiteral("video/webm"), QStringLiteral("video")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")}, {QStringLiteral("text/plain"), QStringLiteral("text")},
    };
    // A type outside the table gives an empty kind, which chatMediaOpens() takes as a no.
    return kinds.value(mediaType);
}

}  // namespace

bool chatMediaOpens(const QByteArray& bytes, const PlazaAttachment& file) {
    if (!file.media_type) return false;
    // Parameters and case are dropped: "Text/Plain; charset=utf-8" becomes "text/plain".
    const QString declared = file.media_type->section(u';', 0, 0).trimmed().toLower();
    const QString claimed = safeKind(declared);
    if (claimed.isEmpty()) return false;
    // Kinds are compared, not types: JPEG bytes declared as image/png are both pictures and open,
    // while PDF bytes declared as video/mp4 do not.
    const QMimeType decoded = QMimeDatabase().mimeTypeForData(bytes);
    // The exact type the bytes are, not one it inherits from: a desktop entry or a script is
    // also "text/plain" by inheritance.
    return safeKind(decoded.name()) == claimed;
}
