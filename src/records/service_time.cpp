/*
 * Parses a date-time by fixed positions: the first 19 characters give date and time, then an index
 * walks over an optional fraction and on to the zone. Each stage returns none at the first
 * mismatch, and the zone must use up all remaining text. The forms flags only widen which
 * separators and zones are accepted.
 */
#include "records/service_time.h"

#include <QTimeZone>

namespace {

// The value of `count` ASCII digits at `at`, or -1.
int digitsAt(QStringView text, qsizetype at, qsizetype count) {
    // The bounds check comes first, so a field running past the end gives -1 rather than a bad
    // read.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> plazaReadServiceTime(QStringView text, PlazaServiceTimeForms forms) {
    // The length test must stay first: it makes the fixed indexes up to 18 valid.
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const char16_t separator = text[10].unicode();
    if (separator != u'T' && separator != u't' && !(forms.spaceSeparator && separator == u' ')) return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    // A second of 60 is refused, so leap seconds read as none.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // QDate checks the day against month and year: 2024-02-30 is refused, 2024-02-29 passes.
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;

    qsizetype i = 19;
    int msec = 0;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype first = ++i;
        // Digits past the third are consumed but dropped, not rounded: ".123987" gives 123.
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            if (i - first < 3) msec = msec * 10 + (text[i].unicode() - u'0');
        if (i == first) return std::nullopt;
        // Pads short fractions to milliseconds: ".5" gives 5, then 500.
        for (qsizetype k = i - first; k < 3; ++k) msec *= 10;
    }

    int offsetSeconds = 0;
    const qsizetype rest = text.size() - i;
    if (rest == 0) {
        if (!forms.zoneless) return std::nullopt;
    } else if (rest == 1 && (text[i] == u'Z' || text[i] == u'z')) {
        // UTC
    } else if (text[i] == u'+' || text[i] == u'-') {
        // Stays -1 when no offset shape matches, so the range check below refuses it.
        int hours = -1, minutes = 0;
        if (rest == 6 && text[i + 3] == u':') {
            hours = digitsAt(text, i + 1, 2);
            minutes = digitsAt(text, i + 4, 2);
        } else if (rest == 5 && forms.compactOffset) {
            hours = digitsAt(text, i + 1, 2);
            minutes = digitsAt(text, i + 3, 2);
        } else if (rest == 3 && forms.hourOffset) {
            hours = digitsAt(text, i + 1, 2);
        }
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (text[i] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDateTime utc(date, QTime(hour, minute, second, msec), Qt::UTC);
    if (!utc.isValid()) return std::nullopt;
    // The offset is subtracted to reach UTC: 10:20:30+02:00 has 7200 seconds and becomes 08:20:30.
    return utc.addSecs(-offsetSeconds);
}
