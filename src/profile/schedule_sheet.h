// The meeting sheet of the customer profile: books an event with the client in one of the
// user's writable calendars, optionally with a video meeting link, through the calendar RPC.
// The model holds one presentation's state (made afresh each time the sheet is shown); the
// dialog draws it.
//
// One idempotency key per presentation: every create attempt of the sheet sends the same key,
// so a retry after a failure (or after an answer that never came) cannot book the meeting
// twice; only a new presentation makes a new key. A create whose answer was lost is held for the
// client until a read of the calendar (the events read when the sheet opened tell an older
// meeting from it) shows whether it was made.
#pragma once

#include "api/write_holds.h"
#include "records/calendar.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class PlazaAPI;
class PlazaButton;
class PlazaErrorBanner;
class PlazaLabel;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

class PlazaProfileScheduleModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QString clientName;
        // The client's key: a meeting whose answer was lost is held for it (the name without one).
        QString clientKey;
        // The client's e-mail addresses; the guest field starts with the first.
        QList<QString> guests;
        std::function<void()> signedOut;
        // The current moment (local time); none: the clock.
        std::function<QDateTime()> now;
    };

    PlazaProfileScheduleModel(PlazaAPI& api, Inputs inputs, QObject* parent = nullptr);
    ~PlazaProfileScheduleModel() override;

    // The start of the hour after the one `now` is in, in now's zone (14:23 → 15:00, 14:00 →
    // 15:00, 23:40 → 00:00 of the next day).
    static QDateTime nextHour(const QDateTime& now);

    const QString& title() const { return m_title; }
    const QDateTime& start() const { return m_start; }
    const QDateTime& end() const { return m_end; }
    const QList<PlazaCalendar>& calendars() const { return m_calendars; }
    const QString& calendarID() const { return m_calendarID; }
    const QString& invitees() const { return m_invitees; }
    bool meet() const { return m_meet; }
    const QString& key() const { return m_key; }
    bool created() const { return m_created; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    const QString& clientName() const { return m_in.clientName; }

    // Create is offered with a calendar chosen, an end after the start and a title that is
    // not blank, while no create runs.
    bool canCreate() const;
    // The "calendar.create" params of the current state.
    QJsonObject createParams() const;

    void setTitle(const QString& text);
    // Moving the start moves the end by as much, so the meeting keeps its length.
    void setStart(const QDateTime& start);
    void setEnd(const QDateTime& end);
    void setCalendarID(const QString& id);
    void setInvitees(const QString& text);
    void setMeet(bool on);

    // Fills the title and the guest field and loads the calendars offered.
    QCoro::Task<void> open();
    // After an answer that was lost the calendar is read at once, again when the sheet is shown
    // and before Create sends anything: the meeting sent is there (created, when the fields are
    // still those sent) or not (then the fields go out as a new meeting); while the calendar
    // cannot be read, nothing is sent. The hold outlives the sheet.
    QCoro::Task<void> create();
    // Reads the calendar for a held meeting of this client (what Create does first).
    QCoro::Task<void> check();
    // The create as it is held: a new event of this title and time in the chosen calendar.
    PlazaWrite meetingWrite() const;
    static QString eventsList(const QString& calendarID);
    // A read of the calendar runs (the events around the proposed time, or a held meeting's).
    bool checking() const { return m_checking; }
    static QString heldMessage() {
        return QStringLiteral("Your last meeting for this client may have been created: Plaza's answer was lost. Check "
                              "your calendar, then press Create again.");
    }
    static QString madeBeforeMessage() {
        return QStringLiteral("Your first meeting was created before Plaza's answer was lost; this one was not. Check your "
                              "calendar, or press Create to add this one as well.");
    }

signals:
    void changed();

private:
    QString holdKey() const;
    // The events of the user's calendars around the proposed time, read when the sheet opens.
    QCoro::Task<void> readBefore();
    static constexpr int kBeforeDays = 1;
    static constexpr int kAfterDays = 90;

    PlazaAPI& m_api;
    Inputs m_in;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_title;
    QDateTime m_start;
    QDateTime m_end;
    QList<PlazaCalendar> m_calendars;
    QString m_calendarID;
    QString m_invitees;
    bool m_meet = true;
    QString m_key;
    bool m_created = false;
    bool m_busy = false;
    bool m_checking = false;
    std::optional<QStringList> m_before;
    qint64 m_beforeFrom = 0;
    qint64 m_beforeTo = 0;
    QList<QString> m_beforeCalendars;
    QString m_error;
};

// The dialog: the form, then "Added to your calendar" once the event exists. Escape and
// Cancel close it; each dialog is one presentation.
class ProfileScheduleSheet : public QDialog {
    Q_OBJECT
public:
    ProfileScheduleSheet(PlazaAPI& api, PlazaProfileScheduleModel::Inputs inputs, QWidget* parent = nullptr);
    PlazaProfileScheduleModel& model() { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    PlazaProfileScheduleModel* m_model;
    bool m_opened = false;
    PlazaErrorBanner* m_banner;
    QWidget* m_form;
    QWidget* m_done;
    QLineEdit* m_title;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QComboBox* m_calendar;
    QStringList m_calendarIDs;
    QLineEdit* m_invitees;
    QCheckBox* m_meet;
    PlazaButton* m_create;
};
