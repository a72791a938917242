// Words the customer conversations show: snooze presets, the age of a list row, the send
// confirmation's preview, and times sent to the service.
#pragma once

#include "records/text_rules.h"  // plazaStoredText: what was saved is compared in that form

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

struct PlazaSnoozeChoice {
    QString label;
    QDateTime date;
    bool operator==(const PlazaSnoozeChoice&) const = default;
};

namespace PlazaSnooze {
// "Later today" (3 hours on, when that is still today at 20:59 or earlier), "Tomorrow morning"
// (9:00 tomorrow) and "Next week" (9:00 next Monday), in the zone given.
QList<PlazaSnoozeChoice> choices(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The menu's time: abbreviated weekday, hour and minute in the locale ("Tue 9:00 AM").
QString timeLabel(const QDateTime& moment);
}  // namespace PlazaSnooze

// "now", "<n>m", "<n>h" or "<n>d" since an ISO 8601 time; empty for an unreadable one.
QString plazaElapsed(const QString& timestamp, const QDateTime& now);
// The first 600 user-perceived characters of a body, then "…" when it is longer.
QString plazaSendPreview(const QString& body);
// An instant for the service: UTC, whole seconds, "YYYY-MM-DDTHH:MM:SSZ".
QString plazaServiceTime(const QDateTime& instant);
// The first 16,000 user-perceived characters of a composer text.
QString plazaComposerLimit(const QString& text);
// A conversation's address as shown: a phone number in the client's one phone form; an e-mail
// address as it is (its digits are no phone number).
QString plazaAddressText(const QString& address);
