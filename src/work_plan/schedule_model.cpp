/*
 * Loads the Google connection status, the calendars and then a week of events, and starts a new
 * connection on request. Each step is a coroutine await, after which the code checks that the
 * object still lives and, in load(), that no newer load has begun. Views follow the changed()
 * signal and read the state back; both operations hand their failures to fail().
 */
#include "work_plan/schedule_model.h"

#include "api/calendar.h"
#include "api/errors.h"
#include "api/google.h"
#include "api/native_auth.h"
#include "design/time_text.h"

#include <QPointer>
#include <QTimeZone>

PlazaScheduleModel::PlazaScheduleModel(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, Clock clock,
                                       QObject* parent)
    : QObject(parent), m_api(api), m_auth(auth), m_signedOut(std::move(signedOut)), m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTimeUtc(); };
}

QList<QString> PlazaScheduleModel::chosen(const QList<PlazaCalendar>& calendars) {
    QList<QString> ids;
    for (const PlazaCalendar& c : calendars)
        if (c.selected && !c.hidden.value_or(false)) ids.append(c.id);
    return ids;
}

// Compares calendar dates, not hours: at 23:30, an event at 00:15 the same night is "TOMORROW".
// Both moments go to the system zone first, so the dates are comparable.
QString PlazaScheduleModel::day(const PlazaCalendarEvent& event, const QDateTime& now, const QLocale& locale) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate start = QDateTime::fromMSecsSinceEpoch(event.startMs, zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (start == today) return QStringLiteral("TODAY");
    if (start == today.addDays(1)) return QStringLiteral("TOMORROW");
    // The abbreviated weekday, month and day, in the locale's own order and punctuation.
    return locale.toUpper(plaza::ui::dayText(start, plaza::ui::DayForm::shortWeekdayMonthDay, locale));
}

QString PlazaScheduleModel::timeText(const PlazaCalendarEvent& event, const QLocale& locale) {
    if (event.allDay) return QStringLiteral("All day");
    return plaza::ui::shortTime(QDateTime::fromMSecsSinceEpoch(event.startMs, QTimeZone::systemTimeZone()).time(), locale);
}

// The order matters: a cancellation leaves no trace, a lost session goes to the callback without a
// message, and only other errors become text for the page.
void PlazaScheduleModel::fail(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    m_error = errorDescription(error);
}

QCoro::Task<void> PlazaScheduleModel::load() {
    QPointer<PlazaScheduleModel> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    // Only the newest load writes: a reply of an older one is dropped.
    const auto stale = [&] { return !self || generation != m_generation; };
    std::exception_ptr failure;
    try {
        PlazaGoogleConnectionStatus status = co_await googleStatus(m_api);
        if (stale()) co_return;
        // Told at once, so the connection shows before the events arrive.
        m_google = std::move(status);
        emit changed();
        if (connected()) {
            const PlazaCalendars list = co_await calendars(m_api);
            if (stale()) co_return;
            const QDateTime from = m_clock();
            const QDateTime to = from.addSecs(windowSeconds);
            const PlazaCalendarEvents week = co_await calendarEvents(m_api, from, to, chosen(list.calendars));
            if (stale()) co_return;
            m_events = week.events;
            m_error.clear();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers the failure path too: an error of a superseded load must not replace the newer load's
    // message or end its loading state.
    if (stale()) co_return;
    if (failure) fail(failure);
    m_loading = false;
    emit changed();
}

QCoro::Task<void> PlazaScheduleModel::connect() {
    QPointer<PlazaScheduleModel> self(this);
    if (m_connecting) co_return;
    m_connecting = true;
    emit changed();
    std::exception_ptr failure;
    try {
        const QString service = QStringLiteral("calendar");
        const QUrl start = co_await startGoogleConnection(m_api, service);
        if (!self) co_return;
        if (!m_auth) throw NativeAuthError::failed(QStringLiteral("Google connection did not finish. Try again."));
        co_await m_auth->connectGoogle(start, service);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        fail(failure);
    } else {
        // The flag stays set until this load ends, so the page does not offer to connect again
        // before the new status is known.
        co_await load();
        if (!self) co_return;
    }
    m_connecting = false;
    emit changed();
}
