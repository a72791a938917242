// Sandbox: the calendar procedures of the mail RPC endpoint. Data: calendar.json
// {calendars, events}; each event sits `dayOffset` days from today at `startMinute` (UTC), so
// the coming week always has something in it.
#include "routes/route_helpers.h"

#include <QTimeZone>

namespace {

const QString kFile = QStringLiteral("calendar");

QJsonObject eventAt(const QJsonObject& e) {
    const QDateTime day(QDate::currentDate().addDays(e.value("dayOffset").toInt()), QTime(0, 0), Qt::UTC);
    const bool allDay = e.value("allDay").toBool();
    const QDateTime start = allDay ? day : day.addSecs(60 * e.value("startMinute").toInt());
    const QDateTime end = allDay ? day.addDays(1) : start.addSecs(60 * e.value("minutes").toInt(30));
    QJsonObject out{{"id", e.value("id")}, {"calendarId", e.value("calendarId")}, {"source", "google"},
                    {"title", e.value("title")}, {"startMs", start.toMSecsSinceEpoch()}, {"endMs", end.toMSecsSinceEpoch()},
                    {"allDay", allDay}, {"location", e.value("location").toString()},
                    {"description", e.value("description").toString()}, {"readOnly", e.value("readOnly").toBool()},
                    {"etag", QStringLiteral("\"%1\"").arg(e.value("id").toString())}};
    if (e.contains("conferenceUrl")) out.insert("conferenceUrl", e.value("conferenceUrl"));
    out.insert("htmlLink", QStringLiteral("https://calendar.halvorn.example/event/") + e.value("id").toString());
    return out;
}

}  // namespace

PlazaHttpResponse sandbox::calendarRPC(PlazaSandboxState& state, const QString& method, const QJsonObject& params) {
    QJsonObject d = object(state, kFile);
    if (method == QLatin1String("calendar.calendars"))
        return PlazaHttpResponse::json(QJsonObject{{"calendars", d.value("calendars")}, {"google", true}});
    if (method == QLatin1String("calendar.events")) {
        const qint64 from = params.value("fromMs").toInteger(), to = params.value("toMs").toInteger();
        const QJsonArray ids = params.value("calendarIds").toArray();
        QJsonArray events;
        for (const QJsonValue& ev : d.value("events").toArray()) {
            const QJsonObject e = eventAt(ev.toObject());
            if (!ids.contains(e.value("calendarId"))) continue;
            if (e.value("endMs").toInteger() <= from || e.value("startMs").toInteger() >= to) continue;
            events.append(e);
        }
        const QString zone = params.value("timeZone").toString();
        return PlazaHttpResponse::json(QJsonObject{{"events", events},
                                                   {"timeZone", zone.isEmpty() ? QStringLiteral("UTC") : zone},
                                                   {"truncated", false}});
    }
    if (method == QLatin1String("calendar.create")) {
        const QString title = params.value("title").toString().trimmed();
        if (title.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the event a title."));
        const qint64 startMs = params.value("startMs").toInteger(QDateTime::currentMSecsSinceEpoch());
        const qint64 endMs = params.value("endMs").toInteger(startMs + 30 * 60 * 1000);
        const QString id = newId(QStringLiteral("e-"));
        QJsonObject e{{"id", id}, {"calendarId", params.value("calendarId").toString()}, {"source", "google"},
                      {"title", title}, {"startMs", startMs}, {"endMs", endMs}, {"allDay", false},
                      {"location", params.value("location").toString()}, {"description", params.value("description").toString()},
                      {"readOnly", false}};
        if (params.value("addMeet").toBool() || params.value("meet").toBool() || params.value("conference").toBool())
            e.insert("conferenceUrl", QStringLiteral("https://meet.halvorn.example/") + id);
        return PlazaHttpResponse::json(QJsonObject{{"event", e}});
    }
    return PlazaHttpResponse::error(400, QStringLiteral("Unknown calendar method."));
}
