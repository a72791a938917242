// Request verbs for the operation families. Named values rather than literals inside co_await
// expressions: GCC 12 miscompiles array temporaries (string literals bound to QByteArray or
// built by QStringLiteral) that live across a co_await, so operations build their path, verb
// and body as locals first.
#pragma once

#include <QByteArray>

namespace plaza::verb {
inline const QByteArray get = QByteArray("GET");
inline const QByteArray post = QByteArray("POST");
inline const QByteArray patch = QByteArray("PATCH");
inline const QByteArray del = QByteArray("DELETE");
}  // namespace plaza::verb
