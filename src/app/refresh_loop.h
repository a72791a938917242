// The root view's background work while someone is signed in: the rooms' unread counts (desktop
// notifications and the taskbar badge), the visible huddles, and now and then the account's
// access; plus keeping this computer's accent and the account's accent in step.
#pragma once

#include "platform/platform.h"
#include "records/decode.h"
#include "records/session.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// A one-shot wait. Loops sleep on it; tests replace it with one they fire by hand.
class PlazaDelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts (or restarts) the wait; timeout() follows once it has passed.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual std::chrono::milliseconds interval() const = 0;
signals:
    void timeout();
};

// The real wait: a precise single-shot timer on the monotonic clock.
class PlazaTimerDelay : public PlazaDelay {
    Q_OBJECT
public:
    explicit PlazaTimerDelay(QObject* parent = nullptr);
    void start(std::chrono::milliseconds interval) override;
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const override { return m_timer.intervalAsDuration(); }

private:
    QTimer m_timer;
};

// An awaitable a coroutine parks on until someone calls wake(). One waiter at a time; resuming
// happens directly inside wake(). The owner wakes a waiter still parked before it dies.
class PlazaWakeup {
public:
    auto wait() {
        struct Awaiter {
            PlazaWakeup* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) noexcept { self->m_waiter = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    void wake() {
        if (auto h = std::exchange(m_waiter, {})) h.resume();
    }
    bool waiting() const { return bool(m_waiter); }

private:
    std::coroutine_handle<> m_waiter;
};

// The part of a chat room the loop reads.
struct PlazaRoomUnread {
    QString id;
    QString name;
    qint64 unread = 0;
    PLAZA_FIELDS(PlazaRoomUnread, id, name, unread)
    bool operator==(const PlazaRoomUnread&) const = default;
};

class PlazaRefreshLoop : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{8000};
    static constexpr qint64 accessEvery = 8;

    struct Services {
        // GET /api/rooms.
        std::function<QCoro::Task<QList<PlazaRoomUnread>>()> rooms;
        // GET /api/session (publishes the session).
        std::function<QCoro::Task<PlazaSession>()> refreshSession;
        // The huddle engine's refreshVisible and leave; both never fail.
        std::function<QCoro::Task<void>()> refreshHuddles;
        std::function<QCoro::Task<void>()> leaveHuddle;
        // The root view's signed-out handler.
        std::function<void()> signedOut;
        // Ends the workspace because the account lost the Home area.
        std::function<QCoro::Task<void>()> accessWithdrawn;
        // Whether the application is the active one (notifications only when it is not).
        std::function<bool()> applicationActive;
    };

    PlazaRefreshLoop(Services services, PlazaNotifier& notifier, PlazaBadge& badge,
                     PlazaDelay* delay = nullptr, QObject* parent = nullptr);
    ~PlazaRefreshLoop() override;

    // Each change (and the first call) ends the running task and starts the one for the new
    // value: rounds every 8 seconds while signed in, one clean-up run otherwise.
    void setSignedIn(bool signedIn);
    bool signedIn() const { return m_signedIn; }

    const QMap<QString, qint64>& observedUnread() const { return m_observed; }
    qint64 unreadTotal() const;
    const QSet<QString>& dismissedHuddles() const { return m_dismissed; }
    void dismissHuddle(const QString& roomID);
    // Completed rounds of the running task.
    qint64 rounds() const { return m_rounds; }
    // True while the running task sleeps between rounds.
    bool sleeping() const { return m_wakeup.waiting(); }

signals:
    void unreadChanged();
    void dismissedHuddlesChanged();

private:
    QCoro::Task<void> run(quint64 generation);
    QCoro::Task<void> refreshUnread(quint64 generation);
    QCoro::Task<void> refreshAccess(quint64 generation);
    bool current(quint64 generation) const { return generation == m_generation && m_signedIn; }

    Services m_services;
    PlazaNotifier& m_notifier;
    PlazaBadge& m_badge;
    PlazaDelay* m_delay;
    PlazaWakeup m_wakeup;
    QMap<QString, qint64> m_observed;
    QSet<QString> m_dismissed;
    bool m_signedIn = false;
    bool m_started = false;
    quint64 m_generation = 0;
    qint64 m_rounds = 0;
};

// The accents this client knows, in the order of the accent table.
const QStringList& plazaAccentNames();

// Keeps this computer's accent and the account's accent in step: the account's accent wins; an
// account without one is offered this computer's, at most once per session id.
class PlazaAccentSync : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The stored local accent (raw preference text, may be empty or unknown).
        std::function<QString()> localAccent;
        // Saves an accent locally and applies it to the running application.
        std::function<void(const QString&)> adoptAccent;
        // Offers the accent to the account only if it has none; gives the account's accent
        // afterwards (none when the reply has no known accent).
        std::function<QCoro::Task<std::optional<QString>>(QString)> seedAccount;
    };

    explicit PlazaAccentSync(Services services, QObject* parent = nullptr);

    // Runs for every session the API client publishes.
    void follow(const std::optional<PlazaSession>& session);
    const std::optional<QString>& seededFor() const { return m_seededFor; }
    // This computer's accent: the stored one when known, else the first accent.
    QString localAccent() const;

signals:
    void seedFinished();

private:
    QCoro::Task<void> seed(QString sessionID, QString accent);

    Services m_services;
    std::optional<QString> m_seededFor;
};
