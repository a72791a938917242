/*
 * Works out clock-in and clock-out on a list of shifts, labels durations and converts the list to
 * and from JSON. The last shift alone decides whether someone is clocked in, so list order matters
 * to clockIn and clockOut. Times are stored as seconds from one shared reference date, and
 * fromJson accepts them through a single range check.
 */
#include "plan/daily_plan.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace PlazaDailyPlan {

namespace {

const QDateTime& referenceDate()
{
    // Built once, on the first call. UTC keeps the stored seconds independent of the computer's
    // time zone.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Milliseconds from the reference date that a date-time can hold, with room to spare: about
// ±100,000 years, well inside both qint64 and QDateTime.
constexpr double maxMilliseconds = 3.0e15;

std::optional<QDateTime> fromSeconds(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double ms = seconds * 1000.0;
    // Checked before rounding, because a number too large for qint64 has no defined conversion. A
    // finite input can still overflow here: 1e308 times 1000 is infinite and is refused.
    if (!(std::fabs(ms) <= maxMilliseconds))
        return std::nullopt;
    const QDateTime at = referenceDate().addMSecs(static_cast<qint64>(std::llround(ms)));
    if (!at.isValid())
        return std::nullopt;
    return at;
}

}  // namespace

bool isClockedIn(const QList<Shift>& shifts)
{
    // An open shift earlier in the list does not count.
    return !shifts.isEmpty() && !shifts.last().end.has_value();
}

QList<Shift> clockIn(const QList<Shift>& shifts, const QDateTime& at)
{
    if (isClockedIn(shifts))
        return shifts;
    QList<Shift> out = shifts;
    out.append(Shift{at, std::nullopt});
    return out;
}

QList<Shift> clockOut(const QList<Shift>& shifts, const QDateTime& at)
{
    if (!isClockedIn(shifts))
        return shifts;
    QList<Shift> out = shifts;
    Shift& last = out.last();
    // If the clock was set back, the shift gets zero length rather than a negative one: in at 9:00
    // and out at 8:55 is stored as 9:00 to 9:00.
    last.end = at < last.start ? last.start : at;
    return out;
}

QString durationLabel(double seconds)
{
    // Outside a signed 64-bit count (and NaN) there is no duration to label.
    if (!std::isfinite(seconds) || !(std::fabs(seconds) < 9.2e18))
        return QStringLiteral("0h 00m");
    const qint64 t = static_cast<qint64>(seconds);  // toward zero
    // Integer division already turns -59 to 59 into 0, so the test is needed from -60 down. For
    // example, 3725 seconds are 62 minutes, which gives "1h 02m".
    const qint64 minutes = t < -59 ? 0 : t / 60;
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return QStringLiteral("%1h %2m").arg(hours).arg(rest, 2, 10, QLatin1Char('0'));
}

double referenceSeconds(const QDateTime& at)
{
    return static_cast<double>(referenceDate().msecsTo(at)) / 1000.0;
}

QJsonArray toJson(const QList<Shift>& shifts)
{
    QJsonArray array;
    for (const Shift& shift : shifts) {
        QJsonObject o;
        o.insert(QStringLiteral("start"), referenceSeconds(shift.start));
        if (shift.end)
            o.insert(QStringLiteral("end"), referenceSeconds(*shift.end));
        array.append(o);
    }
    return array;
}

std::optional<QList<Shift>> fromJson(const QJsonArray& array)
{
    QList<Shift> shifts;
    shifts.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        const std::optional<QDateTime> start = fromSeconds(o.value(QStringLiteral("start")));
        if (!start)
            return std::nullopt;
        Shift shift{*start, std::nullopt};
        const QJsonValue end = o.value(QStringLiteral("end"));
        // A missing "end" and a null one both mean an open shift. Any other value must convert, or
        // the whole list is refused, so a caller never gets part of a list.
        if (!end.isUndefined() && !end.isNull()) {
            shift.end = fromSeconds(end);
            if (!shift.end)
                return std::nullopt;
        }
        shifts.append(shift);
    }
    return shifts;
}

}  // namespace PlazaDailyPlan
