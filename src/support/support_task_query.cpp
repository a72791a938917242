#include "support/support_task_query.h"

#include <QDate>
#include <QStringList>

namespace PlazaSupportTaskQuery {

QString addDays(const QString& day, qint64 days) {
    const QStringList parts = day.split(QLatin1Char('-'));
    if (parts.size() != 3) return day;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString& p = parts.at(i);
        // Decimal digits only: no blanks, no signs, no other scripts' digits.
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return day;
        numbers[i] = p.toInt(&ok, 10);
        if (!ok) return day;
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid()) return day;
    const QDate moved = date.addDays(days);
    if (!moved.isValid() || moved.year() < 0 || moved.year() > 9999) return day;
    return QString::asprintf("%04d-%02d-%02d", moved.year(), moved.month(), moved.day());
}

}  // namespace PlazaSupportTaskQuery
