// Calendar records, served through the mail and calendar RPC endpoint. Keys are camelCase and
// matched exactly; instants are integer milliseconds.
#pragma once

#include "records/decode.h"

struct PlazaCalendar {
    QString id;
    QString summary;
    bool primary = false;
    QString accessRole;
    std::optional<QString> backgroundColor;
    bool selected = false;
    std::optional<bool> hidden;
    PLAZA_FIELDS(PlazaCalendar, id, summary, primary, accessRole, backgroundColor, selected, hidden)
    const QString& listID() const { return id; }

    // The calendar page asks for the events of shown calendars only.
    bool isShown() const { return selected && !hidden.value_or(false); }
    // Only owners and writers may create events in it.
    bool isWritable() const { return accessRole == QLatin1String("owner") || accessRole == QLatin1String("writer"); }
};

struct PlazaCalendars {
    QList<PlazaCalendar> calendars;
    bool google = false;
    PLAZA_FIELDS(PlazaCalendars, calendars, google)
};

struct PlazaCalendarEvent {
    QString id;
    QString calendarId;
    QString source;
    QString title;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool allDay = false;
    QString location;
    std::optional<QString> conferenceUrl;
    QString description;
    std::optional<QString> htmlLink;
    std::optional<QString> etag;
    bool readOnly = false;
    PLAZA_FIELDS(PlazaCalendarEvent, id, calendarId, source, title, startMs, endMs, allDay, location, conferenceUrl,
                 description, htmlLink, etag, readOnly)
    const QString& listID() const { return id; }
};

struct PlazaCalendarEvents {
    QList<PlazaCalendarEvent> events;
    QString timeZone;
    bool truncated = false;
    PLAZA_FIELDS(PlazaCalendarEvents, events, timeZone, truncated)
};

struct PlazaCalendarCreated {
    PlazaCalendarEvent event;
    PLAZA_FIELDS(PlazaCalendarCreated, event)
};

PLAZA_EXTERN_DECODERS(PlazaCalendar, PlazaCalendars, PlazaCalendarEvent, PlazaCalendarEvents, PlazaCalendarCreated)
