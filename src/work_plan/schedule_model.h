// PlazaScheduleModel: the calendar page's state (the Google connection status, the events of
// the next seven days, loading, the message, a connection under way) and its two operations:
// load() (status, then calendars, then the week's events) and connect() (a Google connection
// in the browser, then a load). No widgets. The newest load alone sets the status, the events,
// the message and the loading flag.
#pragma once

#include "records/calendar.h"
#include "records/session.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <exception>
#include <functional>
#include <optional>

class NativeAuth;
class PlazaAPI;

class PlazaScheduleModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // The window of events: seven days from the moment the calendars arrive.
    static constexpr qint64 windowSeconds = 604800;

    PlazaScheduleModel(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, Clock clock,
                       QObject* parent = nullptr);

    const std::optional<PlazaGoogleConnectionStatus>& google() const { return m_google; }
    const QList<PlazaCalendarEvent>& events() const { return m_events; }
    bool loading() const { return m_loading; }
    const QString& error() const { return m_error; }
    bool connecting() const { return m_connecting; }
    bool connected() const { return m_google && m_google->services.value(QStringLiteral("calendar"), false); }

    // The ids of the calendars to show: selected and not hidden, in the reply's order.
    static QList<QString> chosen(const QList<PlazaCalendar>& calendars);
    // "TODAY", "TOMORROW", or the locale's abbreviated weekday, month and day in capitals, by
    // the system zone and the given locale, as seen at `now`.
    static QString day(const PlazaCalendarEvent& event, const QDateTime& now, const QLocale& locale = QLocale::system());
    // The start time in the locale's short form, or "All day".
    static QString timeText(const PlazaCalendarEvent& event, const QLocale& locale = QLocale::system());
    QDateTime now() const { return m_clock(); }

    QCoro::Task<void> load();
    QCoro::Task<void> connect();

signals:
    void changed();

private:
    void fail(const std::exception_ptr& error);

    PlazaAPI& m_api;
    NativeAuth* m_auth;
    std::function<void()> m_signedOut;
    Clock m_clock;

    std::optional<PlazaGoogleConnectionStatus> m_google;
    QList<PlazaCalendarEvent> m_events;
    bool m_loading = true;
    QString m_error;
    bool m_connecting = false;
    quint64 m_generation = 0;
};
