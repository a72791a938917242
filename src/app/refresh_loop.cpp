/*
 * Polls in rounds while someone is signed in, and settles which accent this computer and the
 * account share. setSignedIn() starts a run under a new generation number; a round awaits the
 * unread counts, then the huddles, and on every eighth round the session, then sleeps until the
 * delay's timeout wakes it. Work that goes on after an await first checks that the object still
 * exists and, in the loop, that its generation is current, so a replaced run ends without touching
 * newer state. PlazaAccentSync is independent: follow() takes a session and adopts the account's
 * accent or offers the local one through seed().
 */
#include "app/refresh_loop.h"

#include "api/errors.h"
#include "app/message_notifications.h"

PlazaTimerDelay::PlazaTimerDelay(QObject* parent) : PlazaDelay(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlazaDelay::timeout);
}

void PlazaTimerDelay::start(std::chrono::milliseconds interval) {
    m_timer.start(interval);
}

namespace {

bool isSignedOut(const PlazaAPIError& e) { return e.kind() == PlazaAPIError::Kind::signedOut; }

}  // namespace

PlazaRefreshLoop::PlazaRefreshLoop(Services services, PlazaNotifier& notifier, PlazaBadge& badge, PlazaDelay* delay,
                                   QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_notifier(notifier), m_badge(badge),
      m_delay(delay ? delay : new PlazaTimerDelay(this)) {
    // Waking resumes the parked round directly inside this signal, so the next refresh begins
    // before timeout() returns.
    connect(m_delay, &PlazaDelay::timeout, this, [this] { m_wakeup.wake(); });
}

PlazaRefreshLoop::~PlazaRefreshLoop() {
    // Must come before the wake below: a QPointer to this object is still set here, since only
    // ~QObject clears it, so the new generation is what makes the woken round stop.
    ++m_generation;
    m_delay->stop();
    // A round asleep between refreshes wakes, finds itself stale and ends, so its coroutine
    // frame is freed rather than left parked for ever.
    m_wakeup.wake();
}

void PlazaRefreshLoop::setSignedIn(bool signedIn) {
    // The first call goes through even with false, which m_signedIn already holds; the clean-up at
    // launch depends on that.
    if (m_started && signedIn == m_signedIn) return;
    m_started = true;
    m_signedIn = signedIn;
    const quint64 generation = ++m_generation;
    // A sleeping round of the previous task wakes up, sees it is no longer current and ends.
    m_delay->stop();
    m_wakeup.wake();
    m_rounds = 0;
    // A QCoro task runs at once up to its first real suspension, so the state above has to be in
    // place already.
    run(generation);
}

qint64 PlazaRefreshLoop::unreadTotal() const {
    qint64 total = 0;
    // A negative count adds nothing: 3, -1 and 2 give 5.
    for (qint64 n : m_observed) total += std::max<qint64>(n, 0);
    return total;
}

void PlazaRefreshLoop::dismissHuddle(const QString& roomID) {
    if (m_dismissed.contains(roomID)) return;
    m_dismissed.insert(roomID);
    emit dismissedHuddlesChanged();
}

QCoro::Task<void> PlazaRefreshLoop::run(quint64 generation) {
    QPointer<PlazaRefreshLoop> self(this);
    try {
        if (!m_signedIn) {
            // Noted before the clearing, so the signals go out only when something was really
            // dropped.
            const bool hadUnread = !m_observed.isEmpty();
            const bool hadDismissed = !m_dismissed.isEmpty();
            m_observed.clear();
            m_dismissed.clear();
            m_badge.setLabel(QString());
            if (hadUnread) emit unreadChanged();
            if (hadDismissed) emit dismissedHuddlesChanged();
            if (m_services.leaveHuddle) co_await m_services.leaveHuddle();
            co_return;
        }
        while (self && current(generation)) {
            co_await refreshUnread(generation);
            if (!self || !current(generation)) co_return;
            if (m_services.refreshHuddles) co_await m_services.refreshHuddles();
            if (!self || !current(generation)) co_return;
            ++m_rounds;
            // With 8-second sleeps this falls about every 64 seconds, first in round 8 of a run
            // because setSignedIn() resets the count.
            if (m_rounds % accessEvery == 0) {
                co_await refreshAccess(generation);
                if (!self || !current(generation)) co_return;
            }
            // The timer reports through the event loop, so the round is parked below before the
            // timeout can come; a wake with nobody waiting would be lost.
            m_delay->start(interval);
            co_await m_wakeup.wait();
        }
    } catch (...) {
        // Nothing of a round may escape the loop; the next run starts clean.
    }
}

QCoro::Task<void> PlazaRefreshLoop::refreshUnread(quint64 generation) {
    QPointer<PlazaRefreshLoop> self(this);
    QList<PlazaRoomUnread> rooms;
    try {
        rooms = co_await m_services.rooms();
    } catch (const PlazaAPIError& e) {
        // A late refusal meant for a replaced run is dropped, or it would sign out whoever came
        // after.
        if (self && current(generation) && isSignedOut(e) && m_services.signedOut) m_services.signedOut();
        co_return;
    } catch (...) {
        co_return;  // tried again next round; counts and badge stay as they were
    }
    if (!self || !current(generation)) co_return;

    const bool active = m_services.applicationActive ? m_services.applicationActive() : false;
    QMap<QString, qint64> next;
    for (const PlazaRoomUnread& room : rooms) {
        if (next.contains(room.id)) continue;  // a room listed twice keeps its first count
        next.insert(room.id, room.unread);
        if (m_observed.isEmpty()) continue;  // the first round only sets the baseline
        const auto seen = m_observed.constFind(room.id);
        // Only a rise in a known room notifies: 2 to 5 does, 5 to 2 does not, and a room not seen
        // last round stays silent whatever its count.
        if (seen != m_observed.constEnd() && *seen < room.unread)
            PlazaNotifications::changed(m_notifier, room.name, room.unread, active);
    }
    // Compared before the move below, which replaces the old counts.
    const bool changed = next != m_observed;
    m_observed = std::move(next);
    const qint64 total = unreadTotal();
    m_badge.setLabel(total >= 1 ? QString::number(total) : QString());
    if (changed) emit unreadChanged();
}

QCoro::Task<void> PlazaRefreshLoop::refreshAccess(quint64 generation) {
    QPointer<PlazaRefreshLoop> self(this);
    std::optional<PlazaSession> session;
    try {
        session = co_await m_services.refreshSession();
    } catch (const PlazaAPIError& e) {
        if (self && current(generation) && isSignedOut(e) && m_services.signedOut) m_services.signedOut();
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self || !current(generation)) co_return;
    if (session->apps.contains(QStringLiteral("Home"))) co_return;
    if (m_services.accessWithdrawn) co_await m_services.accessWithdrawn();
}

// ---- accent -------------------------------------------------------------------------------

const QStringList& plazaAccentNames() {
    static const QStringList names{QStringLiteral("blue"),   QStringLiteral("purple"), QStringLiteral("pink"),
                                   QStringLiteral("red"),    QStringLiteral("orange"), QStringLiteral("green"),
                                   QStringLiteral("graphite")};
    return names;
}

PlazaAccentSync::PlazaAccentSync(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

QString PlazaAccentSync::localAccent() const {
    const QString stored = m_services.localAccent ? m_services.localAccent() : QString();
    return plazaAccentNames().contains(stored) ? stored : plazaAccentNames().first();
}

void PlazaAccentSync::follow(const std::optional<PlazaSession>& session) {
    if (!session) return;
    const QString local = localAccent();
    const QString account = session->accent.value_or(QString());
    if (plazaAccentNames().contains(account)) {
        if (account != local && m_services.adoptAccent) m_services.adoptAccent(account);
        return;
    }
    // Publishing the same session again, also while the offer is still under way, makes no second
    // offer.
    if (m_seededFor == session->id) return;
    m_seededFor = session->id;
    seed(session->id, local);
}

QCoro::Task<void> PlazaAccentSync::seed(QString sessionID, QString accent) {
    QPointer<PlazaAccentSync> self(this);
    std::optional<QString> kept;
    try {
        if (m_services.seedAccount) kept = co_await m_services.seedAccount(accent);
    } catch (...) {
        kept.reset();
    }
    // From here the object is known to exist; a failed offer arrives as an empty value and is
    // handled like an unknown accent.
    if (!self) co_return;
    if (kept && plazaAccentNames().contains(*kept)) {
        // The service may have kept an accent chosen meanwhile elsewhere: that one wins.
        if (*kept != accent && m_services.adoptAccent) m_services.adoptAccent(*kept);
    } else if (m_seededFor == sessionID) {
        m_seededFor.reset();  // offer it again with the next published session
    }
    emit seedFinished();
}
