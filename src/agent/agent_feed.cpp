/*
 * Polls two agent endpoints on a timer and keeps the newest reply of each for the views of one API
 * client. A view holds a demand; schedule() turns the shortest demanded interval into one wake-up
 * on the clock, tick() starts readNow(), and readNow() runs the subclass's fetch() and plans the
 * next wake-up when it ends, unless the sign-in was lost. Reads may overlap, so each carries a
 * sequence number, and accept() decides whether its outcome still counts. Time comes through an
 * exchangeable clock, so the same poller runs on Qt timers or on time moved by hand.
 */
#include "agent/agent_feed.h"

#include "api/agent.h"
#include "api/plaza_api.h"
#include "api/write_seen.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// ---------------------------------------------------------------------------------------
// Clocks

namespace {
// Gives each wake-up its own single-shot QTimer, kept by id until it fires or is cancelled. Ids
// start at 1, so the poller can use -1 for "no wake-up".
class SystemPollClock : public PlazaPollClock {
public:
    SystemPollClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    int schedule(qint64 delayMs, std::function<void()> fn) override {
        const int id = ++m_next;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
            // The entry leaves the table before fn runs, so a cancel of the same id from inside fn
            // finds nothing. The timer is in the middle of its own signal here, hence deleteLater
            // rather than delete.
            if (QTimer* t = m_timers.take(id)) t->deleteLater();
            fn();
        });
        m_timers.insert(id, timer);
        timer->start(int(std::max<qint64>(0, delayMs)));
        return id;
    }
    void cancel(int id) override {
        if (QTimer* t = m_timers.take(id)) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    QElapsedTimer m_elapsed;
    int m_next = 0;
    QHash<int, QTimer*> m_timers;
};
}  // namespace

PlazaPollClock& PlazaPollClock::system() {
    // Created on the heap and not deleted, so a poller destroyed late in shutdown can still cancel
    // its wake-up here.
    static SystemPollClock* clock = new SystemPollClock;  // lives as long as the process
    return *clock;
}

int PlazaManualPollClock::schedule(qint64 delayMs, std::function<void()> fn) {
    const int id = ++m_next;
    m_pending.insert(id, Wake{m_now + std::max<qint64>(0, delayMs), std::move(fn)});
    return id;
}

// Steps from one due wake-up to the next, so a callback sees its own due time as now. From 0 with
// a callback that plans itself again after 3000, advance(7000) runs it at 3000 and at 6000, leaves
// the one due at 9000 pending and ends at 7000.
void PlazaManualPollClock::advance(qint64 ms) {
    const qint64 target = m_now + ms;
    for (;;) {
        // The earliest due wake-up, in order of time then of scheduling.
        int best = -1;
        // The search starts over for each wake-up because the last callback may have added or
        // cancelled some. The hash has no order, so equal due times are settled by the lower id.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (it->due <= target && (best < 0 || it->due < m_pending[best].due || (it->due == m_pending[best].due && it.key() < best)))
                best = it.key();
        if (best < 0) break;
        const Wake wake = m_pending.take(best);
        m_now = std::max(m_now, wake.due);
        wake.fn();
    }
    m_now = target;
}

// ---------------------------------------------------------------------------------------
// Poller

PlazaPoller::PlazaPoller(PlazaAPI& api, PlazaPollClock& clock, QObject* parent)
    : QObject(parent), m_api(&api), m_clock(&clock) {
    m_account = api.session() ? api.session()->id : QString();
    connect(&api, &PlazaAPI::sessionChanged, this, &PlazaPoller::sessionChanged);
}

// A read still waiting holds its own share of the flag and tests it before it touches a member
// again.
PlazaPoller::~PlazaPoller() {
    *m_alive = false;
    if (m_wake >= 0) m_clock->cancel(m_wake);
}

// The wake-up id and the last end time mean something only on the old clock, so both go before the
// new one is used. With demands held and no read in flight, the next read is then due at once.
void PlazaPoller::setClock(PlazaPollClock& clock) {
    if (m_wake >= 0) m_clock->cancel(m_wake);
    m_wake = -1;
    m_clock = &clock;
    m_lastEnd.reset();
    schedule();
}

int PlazaPoller::interval() const {
    int shortest = 0;
    for (int ms : m_demands)
        if (shortest == 0 || ms < shortest) shortest = ms;
    return shortest;
}

// The handle's deleter is what ends the demand: it removes the entry and plans again, perhaps at a
// longer interval. The guarded pointer lets a view keep its handle after the poller is gone.
PlazaPoller::Demand PlazaPoller::demand(int intervalMs) {
    const quint64 id = ++m_nextDemand;
    m_demands.insert(id, intervalMs);
    QPointer<PlazaPoller> self(this);
    // A real token, so that a held demand tests true.
    Demand handle(new char(0), [self, id](void* token) {
        delete static_cast<char*>(token);
        if (!self) return;
        self->m_demands.remove(id);
        self->schedule();
    });
    schedule();
    return handle;
}

void PlazaPoller::schedule() {
    if (m_wake >= 0) m_clock->cancel(m_wake);
    m_wake = -1;
    if (m_demands.isEmpty() || m_inFlight > 0) return;  // a read in flight schedules at its end
    const qint64 now = m_clock->nowMs();
    // With the last read ended at 10000 and an interval of 3000, at 11000 the delay is 2000; at
    // 14000 it would be -1000 and becomes 0. Without an earlier read the wake-up is due now.
    const qint64 due = m_lastEnd ? *m_lastEnd + interval() : now;
    m_wake = m_clock->schedule(std::max<qint64>(0, due - now), [this] {
        // This id is spent; clearing it first keeps readNow() from cancelling a wake-up that has
        // already fired.
        m_wake = -1;
        tick();
    });
}

// The lambda takes the poller as a parameter, not a capture: parameters are copied into the
// coroutine's frame, while captures would die with the temporary lambda at the first wait.
void PlazaPoller::tick() {
    // Every failure is the poller's own to report; nothing escapes the task.
    [](PlazaPoller* self) -> QCoro::Task<void> {
        try {
            co_await self->readNow();
        } catch (...) {
        }
    }(this);
}

PlazaAPI& PlazaPoller::api() { return *m_api; }

// If reads 4 and 5 overlap and 5 answers first, m_applied becomes 5 and the later answer of 4 is
// refused. Failures pass through here too, so an old failure can't replace a newer outcome.
bool PlazaPoller::accept(quint64 sequence) {
    if (sequence <= m_applied) return false;
    m_applied = sequence;
    return true;
}

QCoro::Task<bool> PlazaPoller::readNow() {
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 sequence = ++m_started;
    const QString account = m_account;
    ++m_inFlight;
    // A read started by hand takes the place of the planned one; the next is timed from this
    // read's end.
    if (m_wake >= 0) m_clock->cancel(m_wake);
    m_wake = -1;
    bool succeeded = false;
    // Kept instead of handled in place, so that the bookkeeping below runs for success and failure
    // alike.
    std::exception_ptr failure;
    try {
        co_await fetch(sequence);
        succeeded = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) throw PlazaCancelled();
    --m_inFlight;
    m_lastEnd = m_clock->nowMs();
    if (account != m_account) {  // another account signed in meanwhile
        schedule();
        co_return false;
    }
    if (succeeded) {
        // A stale success (a newer read already answered) still counts as a success for the
        // caller: the newer reply is at least as fresh.
        if (sequence >= m_applied && !m_error.isEmpty()) m_error.clear();
        schedule();
        co_return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const PlazaAPIError& e) {
        // This path plans no wake-up and rethrows to the caller. Handles still held stay valid,
        // but their demands are gone, and releasing them later removes nothing.
        if (e.kind() == PlazaAPIError::Kind::signedOut) {
            // No more reads until a view asks again after signing in.
            m_demands.clear();
            emit signedOut();
            throw;
        }
    } catch (...) {
    }
    // A cancelled read is no failure to show: the error text stays as it was and only the next
    // read is planned.
    if (isCancellation(failure)) {
        schedule();
        co_return false;
    }
    if (accept(sequence)) {
        m_error = errorDescription(failure);
        emit failed(m_error);
    }
    schedule();
    co_return false;
}

// A session change that keeps the account id leaves the value alone. For another account the value
// is cleared before updated(), so listeners find it empty.
void PlazaPoller::sessionChanged() {
    const QString account = m_api && m_api->session() ? m_api->session()->id : QString();
    if (account == m_account) return;
    m_account = account;
    m_error.clear();
    m_lastEnd.reset();
    clear();
    emit updated();
    schedule();
}

// ---------------------------------------------------------------------------------------
// The two feeds

QCoro::Task<void> PlazaAgentRequestsFeed::fetch(quint64 sequence) {
    QPointer<PlazaAgentRequestsFeed> self(this);
    PlazaAPI& client = api();
    // Account and stamp are taken before the wait, so they describe the moment the read began,
    // whoever is signed in when it ends.
    const QString account = client.session() ? client.session()->id : QString();
    const quint64 stamp = client.holds().readStarted();
    PlazaAgentConversation reply = co_await agentConversation(client);
    if (!self) throw PlazaCancelled();
    // The list tells about an ask held for the account, even when a newer reply stands.
    plazaReadList(client.holds(), PlazaAgentFeeds::requestsList(account), stamp, reply.requests);
    if (!accept(sequence)) co_return;
    // Moved last, because plazaReadList() above still needs the requests.
    m_value = std::move(reply);
    emit updated();
}

void PlazaAgentRequestsFeed::forget(const QString& id) {
    if (!m_value) return;
    // An id that isn't in the list emits nothing.
    if (m_value->requests.removeIf([&](const PlazaAgentRequest& r) { return r.id == id; }) > 0) emit edited();
}

void PlazaAgentRequestsFeed::retitle(const QString& id, const QString& title) {
    if (!m_value) return;
    for (PlazaAgentRequest& r : m_value->requests) {
        if (r.id != id) continue;
        r.title = title;
        emit edited();
        return;
    }
}

QCoro::Task<void> PlazaBlockedFeed::fetch(quint64 sequence) {
    QPointer<PlazaBlockedFeed> self(this);
    PlazaAPI& client = api();
    const quint64 stamp = client.holds().readStarted();
    PlazaBlockedAgentRequests reply = co_await blockedAgentRequests(client);
    if (!self) throw PlazaCancelled();
    // The list tells about the resumes held: a request no longer listed was resumed.
    plazaReadList(client.holds(), PlazaAgentFeeds::blockedList(), stamp, reply.requests);
    if (!accept(sequence)) co_return;
    m_value = std::move(reply.requests);
    emit updated();
}

// Unlike the request list, this one reports a local removal through updated(), the same signal a
// read gives.
void PlazaBlockedFeed::forget(const QString& id) {
    if (!m_value) return;
    if (m_value->removeIf([&](const PlazaBlockedAgentRequest& r) { return r.id == id; }) > 0) emit updated();
}

// ---------------------------------------------------------------------------------------
// Shared state of one API client

PlazaAgentFeeds::PlazaAgentFeeds(PlazaAPI& api) : QObject(&api) {
    // of() finds the instance by this name among the client's direct children, so the two strings
    // must stay equal.
    setObjectName(QStringLiteral("PlazaAgentFeeds"));
    m_requests = new PlazaAgentRequestsFeed(api, PlazaPollClock::system(), this);
    m_blocked = new PlazaBlockedFeed(api, PlazaPollClock::system(), this);
}

PlazaAgentFeeds& PlazaAgentFeeds::of(PlazaAPI& api) {
    if (auto* existing = api.findChild<PlazaAgentFeeds*>(QStringLiteral("PlazaAgentFeeds"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PlazaAgentFeeds(api);
}

void PlazaAgentFeeds::setClock(PlazaPollClock& clock) {
    m_requests->setClock(clock);
    m_blocked->setClock(clock);
}
