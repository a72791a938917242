/*
 * Lists the five calendar types the header names in PLAZA_EXTERN_DECODERS.
 */
#include "records/calendar.h"

PLAZA_DECODERS(PlazaCalendar, PlazaCalendars, PlazaCalendarEvent, PlazaCalendarEvents, PlazaCalendarCreated)
