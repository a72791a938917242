/*
 * Turns calendar calls into named methods with JSON parameters and sends them through mailRPC,
 * which decodes each reply into the record type named in the call.
 */
#include "api/calendar.h"

#include <QTimeZone>

// Both moments are sent as milliseconds since the UTC epoch, so their own time zones do not shift
// the range: 01:00 at UTC+1 on 1 January 1970 goes out as 0. An empty id list is still sent, as an
// empty array.
QCoro::Task<PlazaCalendarEvents> calendarEvents(PlazaAPI& api, QDateTime from, QDateTime to, QList<QString> ids) {
    // QDateTime keeps whole milliseconds, so any finer fraction is already dropped.
    const QJsonObject params{{QStringLiteral("fromMs"), QJsonValue(from.toMSecsSinceEpoch())},
                             {QStringLiteral("toMs"), QJsonValue(to.toMSecsSinceEpoch())},
                             {QStringLiteral("calendarIds"), QJsonArray::fromStringList(ids)},
                             {QStringLiteral("timeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    const QString method = QStringLiteral("calendar.events");
    co_return co_await mailRPC<PlazaCalendarEvents>(api, method, params);
}

QCoro::Task<PlazaCalendars> calendars(PlazaAPI& api) {
    const QString method = QStringLiteral("calendar.calendars");
    co_return co_await mailRPC<PlazaCalendars>(api, method, QJsonObject());
}

QCoro::Task<PlazaCalendarCreated> createCalendarEvent(PlazaAPI& api, QJsonObject params) {
    const QString method = QStringLiteral("calendar.create");
    co_return co_await mailRPC<PlazaCalendarCreated>(api, method, params);
}
