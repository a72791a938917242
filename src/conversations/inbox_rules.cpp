/*
 * Turns times and texts into what the conversations show or send: snooze choices, row ages, the
 * send preview, limited composer text and addresses. The functions are independent and keep no
 * state; the current time is passed in, so the same input gives the same choices. Lengths count
 * graphemes through the shared text rules, so a cut never splits a visible character.
 */
#include "records/text_rules.h"
#include "records/service_time.h"
#include "conversations/inbox_rules.h"

#include "agent/quill_time.h"
#include "crm/crm_edit.h"
#include "design/time_text.h"

#include <QLocale>

namespace {

// 9:00 of the day of `day` in `zone`; the next existing time when 9:00 falls into a gap.
QDateTime nineOn(const QDate& day, const QTimeZone& zone) {
    QDateTime at(day, QTime(9, 0), zone);
    // Past midnight the added time wraps to the early hours of the same date; a date with no valid
    // time stays invalid.
    for (int minutes = 0; !at.isValid() && minutes < 24 * 60; minutes += 15) at = QDateTime(day, QTime(9, 0).addSecs(minutes * 60), zone);
    return at;
}

}  // namespace

namespace PlazaSnooze {

QList<PlazaSnoozeChoice> choices(const QDateTime& now, const QTimeZone& zone) {
    const QDateTime here = now.toTimeZone(zone);
    QList<PlazaSnoozeChoice> out;
    const QDateTime later = here.addSecs(3 * 3600);
    // Both tests matter: 22:00 gives 01:00, which passes the hour test but is tomorrow.
    if (later.date() == here.date() && later.time().hour() <= 20) out.append({QStringLiteral("Later today"), later});
    out.append({QStringLiteral("Tomorrow morning"), nineOn(here.date().addDays(1), zone)});
    const int weekday = here.date().dayOfWeek() % 7 + 1;  // 1 Sunday … 7 Saturday
    // Days to Monday: Sunday (1) gives 1, Saturday (7) gives 2; Monday (2) gives 0, raised to a
    // full week.
    int days = (9 - weekday) % 7;
    if (days == 0) days = 7;
    out.append({QStringLiteral("Next week"), nineOn(here.date().addDays(days), zone)});
    return out;
}

QString timeLabel(const QDateTime& moment) {
    // Uses the system zone, whatever zone the choices were built in.
    const QDateTime local = moment.toLocalTime();
    return QLocale().toString(local.date(), QStringLiteral("ddd")) + u' ' + plaza::ui::shortTime(local.time());
}

}  // namespace PlazaSnooze

QString plazaElapsed(const QString& timestamp, const QDateTime& now) {
    const std::optional<QDateTime> at = plazaReadServiceTime(timestamp);
    if (!at) return {};
    const qint64 minutes = at->secsTo(now) / 60;
    // A timestamp ahead of the clock gives negative minutes and also reads as now.
    if (minutes < 1) return QStringLiteral("now");
    if (minutes < 60) return QString::number(minutes) + u'm';
    if (minutes < 1440) return QString::number(minutes / 60) + u'h';
    return QString::number(minutes / 1440) + u'd';
}

QString plazaSendPreview(const QString& body) {
    if (plazaGraphemeCount(body) <= 600) return body;
    return plazaFirstGraphemes(body, 600) + QStringLiteral("\u2026");
}

QString plazaServiceTime(const QDateTime& instant) { return NativeQuillTime::format(instant); }

QString plazaComposerLimit(const QString& text) { return plazaFirstGraphemes(text, 16000); }

QString plazaAddressText(const QString& address) {
    return address.contains(u'@') ? address : plaza::ui::phoneText(address);
}

