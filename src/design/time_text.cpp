#include "design/time_text.h"

#include <QRegularExpression>
#include <optional>

namespace plaza::ui {

QString shortTime(const QTime& time, const QLocale& locale) {
    // Some locales' short form (the C locale's among them) carries the seconds; a label
    // never does. The format is worked out once per locale: lists label every row they paint.
    thread_local std::optional<QLocale> formatLocale;
    thread_local QString format;
    if (!formatLocale || *formatLocale != locale) {
        static const QRegularExpression seconds(QStringLiteral("[:.]ss?(?![A-Za-z])"));
        format = locale.timeFormat(QLocale::ShortFormat);
        format.remove(seconds);
        formatLocale = locale;
    }
    return locale.toString(time, format);
}

}  // namespace plaza::ui
