// Preparing a file for a chat message: small files go unchanged; a larger picture is
// re-encoded as JPEG on white, its longest side shrunk by a quarter per attempt (at most 8),
// until it fits. Pure functions (safe on a worker thread).
#pragma once

#include "api/outgoing_file.h"

#include <optional>

namespace ChatOutgoing {

// The file as it will be sent, or none when it is refused (empty, or too large and not a
// picture that shrinks under `limit`). A shrunk picture is renamed to ".jpg".
std::optional<PlazaOutgoingFile> prepared(const QString& name, const QByteArray& data, qint64 limit);
// The JPEG re-encoding loop; none when the bytes are no picture or never fit.
std::optional<QByteArray> shrinkImage(const QByteArray& data, qint64 limit);

}  // namespace ChatOutgoing
