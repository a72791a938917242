// Sandbox: the calendar procedures of the mail RPC endpoint. Data: calendar.json
// {calendars, events}; each event sits `dayOffset` days from today at `startMinute` (UTC), so
// the coming week always has something in it.
#include "routes/google_connections.h"
#include "routes/route_helpers.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>

namespace {

const QString kCalendarFile = QStringLiteral("calendar");

// An event of the data set in the requested zone: `dayOffset` days from today (UTC's), at
// `startMinute` of that day in the zone; an all-day event starts at the zone's midnight.
QJsonObject eventAt(const QJsonObject& e, const QTimeZone& zone) {
    const QDateTime day(QDateTime::currentDateTimeUtc().date().addDays(e.value("dayOffset").toInt()), QTime(0, 0), zone);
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

PlazaHttpResponse sandbox::calendarRPC(PlazaSandboxState& state, const QString& user, const QString& method,
                                       const QJsonObject& params) {
    QJsonObject d = object(state, kCalendarFile);
    if (!google::connected(state, user, QStringLiteral("calendar")))
        return PlazaHttpResponse::error(409, QStringLiteral("Connect Google Calendar first."));
    // Each user sees the shared calendars and their own (a calendar's owner is in "owners").
    const QJsonObject owners = d.value("owners").toObject();
    const auto visible = [&](const QString& calendar) {
        return !owners.contains(calendar) || owners.value(calendar).toString() == user;
    };
    if (method == QLatin1String("calendar.calendars")) {
        QJsonArray mine;
        for (const QJsonValue& c : d.value("calendars").toArray())
            if (visible(c.toObject().value("id").toString())) mine.append(c);
        return PlazaHttpResponse::json(QJsonObject{{"calendars", mine}, {"google", true}});
    }
    if (method == QLatin1String("calendar.events")) {
        const qint64 from = params.value("fromMs").toInteger(), to = params.value("toMs").toInteger();
        const QJsonArray ids = params.value("calendarIds").toArray();
        QJsonArray events;
        QList<QJsonObject> all;
        const QTimeZone zone(params.value("timeZone").toString().toUtf8());
        for (const QJsonValue& ev : d.value("events").toArray())
            if (visible(ev.toObject().value("calendarId").toString())) all << eventAt(ev.toObject(), zone.isValid() ? zone : QTimeZone::utc());
        for (const QJsonValue& ev : d.value("created").toArray()) all << ev.toObject();
        // The chosen calendars' events merged in order of start, as the service lists them.
        std::stable_sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("startMs").toInteger() < b.value("startMs").toInteger();
        });
        for (const QJsonObject& e : all) {
            if (!ids.contains(e.value("calendarId"))) continue;
            if (e.value("endMs").toInteger() <= from || e.value("startMs").toInteger() >= to) continue;
            events.append(e);
        }
        const QString zoneName = params.value("timeZone").toString();
        return PlazaHttpResponse::json(QJsonObject{{"events", events},
                                                   {"timeZone", zoneName.isEmpty() ? QStringLiteral("UTC") : zoneName},
                                                   {"truncated", false}});
    }
    if (method == QLatin1String("calendar.create")) {
        const QString title = params.value("title").toString().trimmed();
        if (title.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the event a title."));
        // A repeated request (same idempotency key) answers with the event it made the first time.
        const QString key = params.value("idempotencyKey").toString();
        QJsonObject made = d.value("createdByKey").toObject();
        if (!key.isEmpty() && made.contains(key)) return PlazaHttpResponse::json(QJsonObject{{"event", made.value(key)}});
        const qint64 startMs = params.value("startMs").toInteger(QDateTime::currentMSecsSinceEpoch());
        const qint64 endMs = params.value("endMs").toInteger(startMs + 30 * 60 * 1000);
        const QString id = newId(QStringLiteral("e-"));
        QJsonObject e{{"id", id}, {"calendarId", params.value("calendarId").toString()}, {"source", "google"},
                      {"title", title}, {"startMs", startMs}, {"endMs", endMs}, {"allDay", false},
                      {"location", params.value("location").toString()}, {"description", params.value("description").toString()},
                      {"readOnly", false}};
        if (params.value("addMeet").toBool() || params.value("meet").toBool() || params.value("conference").toBool())
        {
            // A meeting code in the video meeting service's own shape: abc-defg-hij.
            const QString code = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()).replace(QRegularExpression("[0-9]"), "a");
            e.insert("conferenceUrl", QStringLiteral("https://meet.google.com/") + code.mid(0, 3) + u'-' + code.mid(3, 4) + u'-' + code.mid(7, 3));
        }
        // The new event joins the calendar, so the week view shows it.
        QJsonArray created = d.value("created").toArray();
        created.append(e);
        d.insert("created", created);
        if (!key.isEmpty()) {
            made.insert(key, e);
            d.insert("createdByKey", made);
        }
        store(state, kCalendarFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"event", e}});
    }
    return PlazaHttpResponse::error(400, QStringLiteral("Unknown calendar method."));
}
