/*
 * Scans raw JSON text, without parsing it, for numbers a double may have rounded; exactInteger
 * relies on the answer for magnitudes of 2^53 and up.
 */
#include "records/decode.h"

#include <cmath>

namespace plaza::decode {

bool hasLargeNonIntegerNumber(const QByteArray& json) {
    const char* p = json.constData();
    const char* const end = p + json.size();
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // Digits inside strings are not numbers; the character after a backslash is skipped,
            // so an escaped quote does not end the string.
            for (++p; p < end && *p != '"'; ++p)
                if (*p == '\\') ++p;
            ++p;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const char* const start = p;
            bool integerText = true;
            for (; p < end; ++p) {
                const char d = *p;
                if (d == '.' || d == 'e' || d == 'E') integerText = false;
                else if (!(d == '-' || d == '+' || (d >= '0' && d <= '9'))) break;
            }
            if (!integerText) {
                bool ok = false;
                const double value = QByteArray::fromRawData(start, p - start).toDouble(&ok);
                // 2^53 itself counts, because 9007199254740993.0 reads as that same double.
                if (!ok || !std::isfinite(value) || std::fabs(value) >= 9007199254740992.0) return true;
            }
        } else {
            ++p;
        }
    }
    return false;
}

}  // namespace plaza::decode
