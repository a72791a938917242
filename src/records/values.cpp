#include "records/values.h"

#include <QTimeZone>

namespace {

// Reads exactly `count` digits 0–9 at `at`, or -1.
int digits(QStringView text, qsizetype at, int count) {
    if (at + count > text.size()) return -1;
    int v = 0;
    for (int k = 0; k < count; ++k) {
        const QChar c = text[at + k];
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

std::optional<QDate> day(QStringView text) {
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (y < 1 || m < 0 || d < 0) return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

std::optional<PlazaDay> PlazaDay::fromText(QStringView text) {
    if (text.size() != 10) return std::nullopt;
    const auto d = day(text);
    if (!d) return std::nullopt;
    return PlazaDay(*d);
}

std::optional<PlazaInstant> PlazaInstant::fromText(QStringView text) {
    // YYYY-MM-DDTHH:MM:SS[.fraction][Z|±HH:MM]
    const auto date = day(text);
    if (!date || text.size() < 19 || (text[10] != u'T' && text[10] != u't') || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    qsizetype i = 19;
    int ms = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        const qsizetype first = i;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            if (i - first < 3) ms = ms * 10 + (text[i].unicode() - u'0');
        }
        if (i == first) return std::nullopt;
        for (qsizetype k = i - first; k < 3; ++k) ms *= 10;
    }
    int offsetSeconds = 0;
    if (i < text.size()) {
        const QChar z = text[i];
        if ((z == u'Z' || z == u'z') && i + 1 == text.size()) {
            ++i;
        } else if ((z == u'+' || z == u'-') && i + 6 == text.size() && text[i + 3] == u':') {
            const int oh = digits(text, i + 1, 2), om = digits(text, i + 4, 2);
            if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
            offsetSeconds = (oh * 3600 + om * 60) * (z == u'-' ? -1 : 1);
            i += 6;
        } else {
            return std::nullopt;
        }
    }
    const QDateTime utc(*date, QTime(h, mi, s, ms), Qt::UTC);
    return PlazaInstant(utc.toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000);
}

QString PlazaInstant::toString() const {
    const QDateTime t = toDateTime();
    return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'") : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
