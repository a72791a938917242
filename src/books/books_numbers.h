// Exact reading of typed and imported numbers, shared by the book rules and the bank
// statement reader.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <optional>

namespace plaza::books {

// Digits "0"-"9" only to an integer; nothing on overflow or any other character.
inline std::optional<qint64> digitsValue(QStringView digits) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 v = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(v, qint64(10), &v) || __builtin_add_overflow(v, qint64(c.unicode() - u'0'), &v))
            return std::nullopt;
    }
    return v;
}

// Whether an anchored pattern matches the whole text.
inline bool matchesWhole(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

}  // namespace plaza::books
