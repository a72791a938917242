/*
 * Keeps thoughts and shifts as JSON text in QSettings, one key per user and list, and does the
 * date sums for worked time. Decoding gives either a list or nothing, and a caller tells write()
 * which, so that an unreadable text is set aside before it is replaced. Dates cross the text as
 * seconds from a fixed reference date.
 */
#include "company/local_lists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <cmath>

namespace {

const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Seconds since the reference date as a date-time; none when not finite or out of range.
std::optional<QDateTime> fromReference(double seconds) {
    // QDateTime holds milliseconds since 1970 in a qint64; stay well inside it.
    constexpr double limit = 9.0e15;
    // Checked as a double before the conversion, as llround() has no defined result outside its
    // range. NaN needs isfinite(), since its comparison with the limit is false. 86400.5 becomes
    // 86,400,500 ms, half a second into the second day.
    if (!std::isfinite(seconds) || std::abs(seconds * 1000.0) > limit) return std::nullopt;
    const QDateTime at = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    if (!at.isValid()) return std::nullopt;
    return at;
}

std::optional<QJsonArray> arrayOf(const QString& text) {
    // Nothing stored counts as an empty list, not as damage, so a first save has nothing to set
    // aside.
    if (text.isEmpty()) return QJsonArray();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
}

}  // namespace

namespace PlazaLocalLists {

QString thoughtsKey(const QString& userID) { return QStringLiteral("plaza.company.thoughts.") + userID; }
QString timeClockKey(const QString& userID) { return QStringLiteral("plaza.company.timeclock.") + userID; }
QString keptKey(const QString& key, int n) {
    return n <= 1 ? key + QStringLiteral(".unreadable") : key + QStringLiteral(".unreadable.") + QString::number(n);
}

QString read(const QString& key) { return QSettings().value(key).toString(); }

void write(const QString& key, const QString& text, bool currentReadable) {
    QSettings settings;
    const QString current = settings.value(key).toString();
    if (!currentReadable && !current.isEmpty()) {
        // Each unreadable text is kept once, under the first free kept key.
        int n = 1;
        // Stops at the first free key, or sets n to 0 when this text is already kept. If
        // ".unreadable" holds another text and ".unreadable.2" is free, n ends at 2.
        for (; settings.contains(keptKey(key, n)); ++n)
            if (settings.value(keptKey(key, n)).toString() == current) {
                n = 0;
                break;
            }
        if (n > 0) settings.setValue(keptKey(key, n), current);
    }
    settings.setValue(key, text);
}

std::optional<QList<PlazaThought>> decodeThoughts(const QString& text) {
    const std::optional<QJsonArray> array = arrayOf(text);
    if (!array) return std::nullopt;
    QList<PlazaThought> out;
    for (const QJsonValue& v : *array) {
        // One bad entry refuses the whole text: skipping it would let the next save drop it for
        // good, without a kept copy.
        if (!v.isObject()) return std::nullopt;
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue t = o.value(QStringLiteral("text"));
        const QJsonValue color = o.value(QStringLiteral("color"));
        const QJsonValue created = o.value(QStringLiteral("created"));
        if (!id.isString() || !t.isString() || !color.isDouble() || !created.isDouble()) return std::nullopt;
        // 3.0 passes and 3.5 does not, as trunc() gives 3. The limit lies under 2^63, about
        // 9.22e18, so the cast to qint64 below is defined.
        const double c = color.toDouble();
        // A whole number a signed 64-bit integer holds.
        if (!std::isfinite(c) || c != std::trunc(c) || std::abs(c) > 9.0e18) return std::nullopt;
        const std::optional<QDateTime> at = fromReference(created.toDouble());
        if (!at) return std::nullopt;
        out << PlazaThought{id.toString(), t.toString(), qint64(c), *at};
    }
    return out;
}

QString encodeThoughts(const QList<PlazaThought>& thoughts) {
    QJsonArray array;
    for (const PlazaThought& t : thoughts)
        array.append(QJsonObject{{QStringLiteral("id"), t.id},
                                 {QStringLiteral("text"), t.text},
                                 {QStringLiteral("color"), t.color},
                                 {QStringLiteral("created"), PlazaDailyPlan::referenceSeconds(t.created)}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// In C++ -1 % 5 is -1, so 5 is added and the remainder taken again, giving 4; 7 gives 2.
int fillIndex(qint64 color) { return int(((color % 5) + 5) % 5); }

const PlazaColor& fill(qint64 color) {
    static const PlazaColor fills[5] = {PlazaTokens::warningSoft, PlazaTokens::infoSoft, PlazaTokens::successSoft,
                                        PlazaTokens::purpleSoft, PlazaTokens::destructiveSoft};
    return fills[fillIndex(color)];
}

std::optional<QList<PlazaDailyPlan::Shift>> decodeShifts(const QString& text) {
    const std::optional<QJsonArray> array = arrayOf(text);
    if (!array) return std::nullopt;
    return PlazaDailyPlan::fromJson(*array);
}

QString encodeShifts(const QList<PlazaDailyPlan::Shift>& shifts) {
    return QString::fromUtf8(QJsonDocument(PlazaDailyPlan::toJson(shifts)).toJson(QJsonDocument::Compact));
}

qint64 workedToday(const QList<PlazaDailyPlan::Shift>& shifts, const QDateTime& now, const QTimeZone& zone) {
    const QDate day = now.toTimeZone(zone).date();
    const QDateTime dayStart = day.startOfDay(zone);
    const QDateTime dayEnd = day.addDays(1).startOfDay(zone);
    if (!dayStart.isValid() || !dayEnd.isValid()) return 0;
    qint64 total = 0;
    for (const PlazaDailyPlan::Shift& s : shifts) {
        // Clips the shift to the day. For a shift from 22:00 to 02:00 and a `now` later that
        // morning, it runs from 00:00 to 02:00 and adds 7200. A shift wholly outside the day comes
        // out zero or negative and is skipped.
        const QDateTime from = std::max(s.start, dayStart);
        const QDateTime to = std::min(s.end.value_or(now), dayEnd);
        const qint64 seconds = from.secsTo(to);
        if (seconds > 0) total += seconds;
    }
    return total;
}

QList<PlazaDailyPlan::Shift> pruned(const QList<PlazaDailyPlan::Shift>& shifts, const QDateTime& now, const QTimeZone& zone) {
    // Counted in calendar days, so clock changes do not move the cutoff off the start of a day. A
    // shift that straddles it is kept whole, and an open one is kept at any age.
    const QDateTime cutoff = now.toTimeZone(zone).date().addDays(-60).startOfDay(zone);
    if (!cutoff.isValid()) return shifts;
    QList<PlazaDailyPlan::Shift> out;
    for (const PlazaDailyPlan::Shift& s : shifts)
        if (s.end.value_or(now) >= cutoff) out << s;
    return out;
}

}  // namespace PlazaLocalLists
