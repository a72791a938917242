// Calendar operations, through the mail and calendar RPC endpoint.
#pragma once

#include "api/mail_rpc.h"
#include "records/calendar.h"

#include <QDateTime>

// "calendar.events" {fromMs, toMs, calendarIds, timeZone}: the events of the chosen calendars
// between two moments, in the machine's time zone.
QCoro::Task<PlazaCalendarEvents> calendarEvents(PlazaAPI& api, QDateTime from, QDateTime to, QList<QString> ids);
// "calendar.calendars" {}: the user's calendars.
QCoro::Task<PlazaCalendars> calendars(PlazaAPI& api);
// "calendar.create" {title, startMs, endMs, calendarId, timeZone, location, description, attendees,
// addMeet, sendUpdates, idempotencyKey}: a new event; the same idempotency key answers with the
// event it made first.
QCoro::Task<PlazaCalendarCreated> createCalendarEvent(PlazaAPI& api, QJsonObject params);
