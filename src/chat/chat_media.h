// Local copies of chat attachments (opened with the desktop's default application): a
// private per-user folder (mode 0700) under the cache location, one sub-folder per attachment
// named by a digest of its id, and a file name reduced to one safe component whose extension
// matches the decoded kind of the bytes.
#pragma once

#include "records/chat.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The folder that holds the copies (created 0700 when missing); none when it cannot be made
// private.
std::optional<QString> chatMediaFolder();
// Writes the bytes and gives the file's path; none when anything fails.
std::optional<QString> chatMediaCopy(const QByteArray& bytes, const PlazaAttachment& file);
// The name a copy gets: the last component of the service's name ("file" when nothing
// usable is left), with the extension of the decoded kind when that differs.
QString chatMediaName(const QByteArray& bytes, const QString& serviceName);
// Whether a copy may be handed to the desktop to open: the attachment's type and its bytes
// must agree on one safe kind (a picture, a video, a PDF or plain text). Anything else (a
// desktop entry, a script, a program, a web page, an SVG, a package) is only ever saved.
bool chatMediaOpens(const QByteArray& bytes, const PlazaAttachment& file);
