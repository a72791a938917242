/*
 * Reads the service's day and time texts into typed values, giving nullopt for text that does not
 * fit. Days are checked here digit by digit, while instants go through plazaReadServiceTime and
 * are kept as milliseconds since the epoch.
 */
#include "records/values.h"

#include "records/service_time.h"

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
    // A non-digit comes back as -1 and fails here, as does year 0.
    if (y < 1 || m < 0 || d < 0) return std::nullopt;
    // Digits alone do not make a day: "2026-02-30" gets this far and is refused as invalid.
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

std::optional<PlazaDay> PlazaDay::fromText(QStringView text) {
    // day() reads only the first ten characters and ignores the rest, so the exact length is
    // checked here.
    if (text.size() != 10) return std::nullopt;
    const auto d = day(text);
    if (!d) return std::nullopt;
    return PlazaDay(*d);
}

std::optional<PlazaInstant> PlazaInstant::fromText(QStringView text) {
    const auto utc = plazaReadServiceTime(text, {.zoneless = true});
    if (!utc) return std::nullopt;
    return PlazaInstant(utc->toMSecsSinceEpoch());
}

QString PlazaInstant::toString() const {
    const QDateTime t = toDateTime();
    return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'") : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
