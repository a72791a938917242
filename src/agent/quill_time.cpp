/*
 * Turns service timestamps into short labels in the user's zone, and instants into UTC text.
 */
#include "agent/quill_time.h"

#include "design/time_text.h"
#include "records/service_time.h"

#include <QLocale>


namespace NativeQuillTime {

QString label(const QString& text, const QDateTime& now) {
    const auto instant = plazaReadServiceTime(text);
    if (!instant) return {};
    const QDateTime here = instant->toLocalTime();
    const QLocale locale;
    const QString time = plaza::ui::shortTime(here.time(), locale);
    // Both dates are local: 23:30 UTC on May 1 is already May 2 at UTC+2.
    if (here.date() == now.toLocalTime().date()) return time;
    return plaza::ui::dayText(here.date(), plaza::ui::DayForm::monthDay, locale) + QStringLiteral(", ") + time;
}

QString label(const QString& text) { return label(text, QDateTime::currentDateTime()); }

QString format(const QDateTime& instant) {
    // The Z is literal text, so the conversion to UTC must come first.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

}  // namespace NativeQuillTime
