// Writing a file the user chose to save, safely, on Qt Core and the system's file calls alone.
#pragma once

#include <QByteArray>
#include <QString>

// Writes all of `bytes` to `path`: the file appears whole or not at all, readable by this user
// only (mode 0600). The path is walked one name at a time from the root, each folder opened by
// itself (never following a link on the way) and the next name looked up inside it; a link on
// the way, the folder itself or the file's own name included, is followed only when this user
// (or the system, root) made it. Another user's link is refused: in a shared folder, "Reports"
// linked to the owner's ~/.ssh would have an attachment written into it. The new file is made
// inside the folder that was opened, this user's alone before a byte goes in, then renamed onto
// the name there, so a link put there meanwhile is replaced, never followed. The error text for
// the user when it fails; empty on success.
QString plazaSaveFile(const QString& path, const QByteArray& bytes);
