// The shared reads of the agent's two lists. Each endpoint has one poller per API client,
// whatever number of views want it: the side panel and the agent page ask for the request
// list every 3 seconds, the section column's recents every 15; the reviewer's blocked list
// is read every 10 seconds. A view holds a demand while it is on screen; the poller reads at
// the shortest interval any demand asks for, timed from the end of one read to the start of
// the next, and stops when the last demand goes. Every read's result goes to every view.
#pragma once

#include "records/agent.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;

// Monotonic time and one-shot wake-ups; tests set time by hand.
class PlazaPollClock {
public:
    virtual ~PlazaPollClock() = default;
    virtual qint64 nowMs() const = 0;
    // Calls `fn` after `delayMs`; returns an id for cancel().
    virtual int schedule(qint64 delayMs, std::function<void()> fn) = 0;
    virtual void cancel(int id) = 0;

    // The process's steady clock with Qt timers.
    static PlazaPollClock& system();
};

// A clock that moves only when told: advance() runs every wake-up that falls due.
class PlazaManualPollClock : public PlazaPollClock {
public:
    qint64 nowMs() const override { return m_now; }
    int schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(int id) override { m_pending.remove(id); }
    void advance(qint64 ms);
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Wake {
        qint64 due;
        std::function<void()> fn;
    };
    qint64 m_now = 0;
    int m_next = 0;
    QHash<int, Wake> m_pending;
};

// One endpoint's poller. Reads overlap freely; a reply older than the last one applied is
// dropped.
class PlazaPoller : public QObject {
    Q_OBJECT
public:
    using Demand = std::shared_ptr<void>;

    PlazaPoller(PlazaAPI& api, PlazaPollClock& clock, QObject* parent = nullptr);
    ~PlazaPoller() override;

    // Keeps reads coming every `intervalMs` while the returned handle lives. Reads at once
    // when the last read is older than the interval.
    Demand demand(int intervalMs);
    bool polling() const { return !m_demands.isEmpty(); }
    // The shortest interval asked for; 0 without demands.
    int interval() const;

    // One read now, outside the schedule. True when it succeeded (and was the newest); a lost
    // sign-in throws PlazaAPIError::signedOut; any other failure returns false with error().
    QCoro::Task<bool> readNow();
    // The last failure's text; empty after a success.
    const QString& error() const { return m_error; }

    void setClock(PlazaPollClock& clock);

signals:
    void updated();
    void failed(const QString& message);
    void signedOut();

protected:
    // Reads the endpoint and, when `accept(sequence)` holds after the wait, stores the value
    // and emits updated().
    virtual QCoro::Task<void> fetch(quint64 sequence) = 0;
    // Forgets the stored value (a new account signed in).
    virtual void clear() = 0;
    bool accept(quint64 sequence);
    PlazaAPI& api();

private:
    void schedule();
    void tick();
    void sessionChanged();

    QPointer<PlazaAPI> m_api;
    PlazaPollClock* m_clock;
    QHash<quint64, int> m_demands;  // demand id -> interval
    quint64 m_nextDemand = 0;
    quint64 m_started = 0;
    quint64 m_applied = 0;
    int m_inFlight = 0;
    std::optional<qint64> m_lastEnd;
    int m_wake = -1;
    QString m_error;
    QString m_account;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// GET /api/agent-requests.
class PlazaAgentRequestsFeed : public PlazaPoller {
    Q_OBJECT
public:
    using PlazaPoller::PlazaPoller;
    static constexpr int kViewIntervalMs = 3000;     // panel and page
    static constexpr int kRecentsIntervalMs = 15000; // section column
    const std::optional<PlazaAgentConversation>& value() const { return m_value; }
    // Local edits of the shared list, shown at once until the next read replaces it: a
    // removed request goes, a renamed one takes its new title. Both emit edited().
    void forget(const QString& id);
    void retitle(const QString& id, const QString& title);

signals:
    // The list changed here, not by a read (a read's success is updated()).
    void edited();

protected:
    QCoro::Task<void> fetch(quint64 sequence) override;
    void clear() override { m_value.reset(); }

private:
    std::optional<PlazaAgentConversation> m_value;
};

// GET /api/agent-requests/blocked.
class PlazaBlockedFeed : public PlazaPoller {
    Q_OBJECT
public:
    using PlazaPoller::PlazaPoller;
    static constexpr int kIntervalMs = 10000;
    const std::optional<QList<PlazaBlockedAgentRequest>>& value() const { return m_value; }
    // Drops a resumed request from the shared list at once.
    void forget(const QString& id);

protected:
    QCoro::Task<void> fetch(quint64 sequence) override;
    void clear() override { m_value.reset(); }

private:
    std::optional<QList<PlazaBlockedAgentRequest>> m_value;
};

// The agent's shared state of one API client: the two pollers. Every read of either list
// tells the client's holds (PlazaAPI::holds()) about the agent writes held on it, whoever asked
// for the read and whether or not its reply is the newest:
//   agent.requests/<account>   the account's requests: an ask (agent.ask/<account>) is made there
//   agent.blocked              the reviewer's blocked list: a resume (agent.resume/<id>) leaves it
class PlazaAgentFeeds : public QObject {
    Q_OBJECT
public:
    // The instance of `api`, made on first use and owned by it.
    static PlazaAgentFeeds& of(PlazaAPI& api);

    PlazaAgentRequestsFeed& requests() { return *m_requests; }
    PlazaBlockedFeed& blocked() { return *m_blocked; }

    static QString requestsList(const QString& account) { return QStringLiteral("agent.requests/") + account; }
    static QString blockedList() { return QStringLiteral("agent.blocked"); }

    // Tests: time under the test's hand.
    void setClock(PlazaPollClock& clock);

private:
    explicit PlazaAgentFeeds(PlazaAPI& api);
    PlazaAgentRequestsFeed* m_requests;
    PlazaBlockedFeed* m_blocked;
};
