/*
 * Keeps the reviewer's copy of the blocked list, the two texts typed for each request and the one
 * resume in flight, and emits changed so that a view can redraw. The list comes from a shared feed
 * and takeFeed copies it whole, so a request resumed here is also forgotten there. update decides
 * from the session and setActive whether reads are demanded. A resume goes out under a write hold;
 * when its answer is lost, the hold bars a second one until a read settles it and applyReading
 * runs.
 */
#include "records/text_rules.h"
#include "agent/blocked_work.h"

#include "agent/agent_feed.h"
#include "agent/quill_chat.h"
#include "screenkit/access.h"
#include "screenkit/active_page.h"
#include "api/agent.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"

#include <QPointer>

PlazaBlockedWorkModel::PlazaBlockedWorkModel(PlazaAPI& api, std::function<bool()> reviews, QObject* parent)
    : QObject(parent), m_api(api), m_feeds(PlazaAgentFeeds::of(api)), m_reviews(std::move(reviews)) {
    connect(&m_feeds.blocked(), &PlazaPoller::updated, this, &PlazaBlockedWorkModel::takeFeed);
    connect(&m_feeds.blocked(), &PlazaPoller::failed, this, [this](const QString& message) {
        if (!m_reviewer) return;
        m_error = message;
        emit changed();
    });
    connect(&m_feeds.blocked(), &PlazaPoller::signedOut, this, &PlazaBlockedWorkModel::signedOut);
    connect(&api, &PlazaAPI::sessionChanged, this, &PlazaBlockedWorkModel::update);
    // A read of the blocked list, whoever asked for it, tells about the resumes held.
    connect(&api.holds(), &PlazaWriteHolds::settled, this, &PlazaBlockedWorkModel::applyReading);
    // The connections report only later changes, so the reviewer flag is worked out once here.
    // m_active is still false, so this demands no reads.
    update();
}

// A resume may still be waiting for its answer; it holds its own copy of this flag and stops
// before touching the destroyed model.
PlazaBlockedWorkModel::~PlazaBlockedWorkModel() { *m_alive = false; }

PlazaBlockedWorkModel* PlazaBlockedWorkModel::forSignedInAccount(PlazaAPI& api, std::function<void()> signedOut,
                                                                  QObject* parent) {
    QPointer<PlazaAPI> guard(&api);
    auto* model = new PlazaBlockedWorkModel(
        api, [guard] { return guard && PlazaAccess::fromSession(guard->session()).reviewsBlockedWork(); }, parent);
    connect(model, &PlazaBlockedWorkModel::signedOut, model, [signedOut = std::move(signedOut)] {
        if (signedOut) signedOut();
    });
    return model;
}

void PlazaBlockedWorkModel::setActive(bool on) {
    m_active = on;
    update();
}

void PlazaBlockedWorkModel::update() {
    const bool reviewer = m_reviews && m_reviews();
    if (reviewer != m_reviewer) {
        m_reviewer = reviewer;
        if (!reviewer) {
            // takeFeed leaves the list alone while the feed has no value, so an old list kept here
            // could show again when an account next reviews.
            m_blocked.clear();
            m_error.clear();
        }
        emit changed();
    }
    const bool want = m_active && m_reviewer;
    // The demand is held just while the section is active and the account reviews; the null test
    // keeps repeated updates from asking twice. takeFeed then shows what the shared feed already
    // has, without waiting for its next signal.
    if (want && !m_demand) {
        m_demand = m_feeds.blocked().demand(PlazaBlockedFeed::kIntervalMs);
        takeFeed();
    } else if (!want) {
        m_demand.reset();
    }
}

void PlazaBlockedWorkModel::takeFeed() {
    if (!m_reviewer) return;
    const auto& value = m_feeds.blocked().value();
    if (!value) return;
    m_blocked = *value;
    m_error.clear();
    // A resume still held: its notice stands until a read tells.
    if (const QStringList held = m_api.holds().heldUnder(resumeHold(QString())); !held.isEmpty())
        m_error = m_api.holds().held(held.first())->notice;
    emit changed();
}

QString PlazaBlockedWorkModel::resumeHold(const QString& id) { return QStringLiteral("agent.resume/") + id; }

void PlazaBlockedWorkModel::applyReading(const PlazaWriteReading& reading) {
    // Holds of other kinds of write settle through the same signal; the "agent.resume/" prefix
    // picks out the resumes.
    if (!reading.key.startsWith(resumeHold(QString()))) return;
    const QString id = reading.write.record;
    if (reading.happened) {
        // It was resumed: it leaves the list with what was typed for it.
        m_blocked.removeIf([&](const PlazaBlockedAgentRequest& r) { return r.id == id; });
        m_decisions.remove(id);
        m_checks.remove(id);
        m_feeds.blocked().forget(id);
    }
    // Replaces the message only if it is still this write's notice, so a different error shown
    // since then stays.
    if (m_error == reading.write.notice) m_error = reading.text;
    emit changed();
}

void PlazaBlockedWorkModel::setExpanded(bool on) {
    if (m_expanded == on) return;
    m_expanded = on;
    emit changed();
}

QString PlazaBlockedWorkModel::title() const {
    return QStringLiteral("Team work needing your review (%1)").arg(m_blocked.size());
}

QString PlazaBlockedWorkModel::heading(const PlazaBlockedAgentRequest& request) {
    return request.requester.value_or(QStringLiteral("Teammate")) + QStringLiteral(" \u00B7 ") +
           PlazaShell::pageLabel(request.page);
}

void PlazaBlockedWorkModel::setDecision(const QString& id, const QString& text) {
    m_decisions.insert(id, plazaFirstGraphemes(text, kTextLimit));
    emit changed();
}

void PlazaBlockedWorkModel::setCheck(const QString& id, const QString& text) {
    m_checks.insert(id, plazaFirstGraphemes(text, kTextLimit));
    emit changed();
}

bool PlazaBlockedWorkModel::resumable(const QString& id) const {
    // m_resuming is tested without regard to the id, so one running resume bars them all. Text of
    // spaces alone counts as missing.
    return m_resuming.isEmpty() && !m_api.holds().isHeld(resumeHold(id)) && !m_decisions.value(id).trimmed().isEmpty() && !m_checks.value(id).trimmed().isEmpty();
}

QCoro::Task<void> PlazaBlockedWorkModel::resume(QString id) {
    if (!resumable(id)) co_return;
    // Copied before the first suspension, because after it the members may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    // A resumed request leaves the blocked list.
    PlazaWrite write;
    write.key = resumeHold(id);
    write.shows = PlazaWrite::Shows::gone;
    write.list = PlazaAgentFeeds::blockedList();
    write.record = id;
    write.notice = QStringLiteral("Quill may have resumed this request, but the answer was lost. It leaves this list once a "
                                  "new read shows it resumed.");
    write.missed = QStringLiteral("The request was not resumed. You can resume it again.");
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    // Set only once the flight is accepted, so a refused one leaves no request marked as resuming.
    // The signal lets the view grey its buttons before the wait.
    m_resuming = id;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await resumeAgentRequest(m_api, id, m_decisions.value(id).trimmed(), m_checks.value(id).trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    // Lands before the alive check, so the holds learn the outcome even if the model was destroyed
    // meanwhile. A null failure means the call returned normally.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!*alive) co_return;
    // Cleared before any signal below, since the view places the focus only when no resume is
    // running.
    m_resuming.clear();
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        m_blocked.removeIf([&](const PlazaBlockedAgentRequest& r) { return r.id == id; });
        m_decisions.remove(id);
        m_checks.remove(id);
        m_error.clear();
        m_feeds.blocked().forget(id);
        emit changed();
        co_return;
    case PlazaWriteFlight::Landing::signedOut:
        emit changed();
        // Comes last, with nothing of the model used after it, so a handler may tear the page
        // down.
        emit signedOut();
        co_return;
    case PlazaWriteFlight::Landing::unclear:
        // The service may have resumed it: no second resume until a read shows whether it did;
        // that read starts now.
        m_error = write.notice;
        emit changed();
        readBlocked();
        co_return;
    // The typed texts stay, so the reviewer can correct them or try again.
    case PlazaWriteFlight::Landing::refused: m_error = errorDescription(failure); break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    emit changed();
}

// The lambda captures nothing and takes the feed as a parameter: parameters live in the
// coroutine's frame, while captures would die with the temporary lambda at the first suspension.
void PlazaBlockedWorkModel::readBlocked() {
    // Every failure is the poller's own to report; nothing escapes the task.
    [](PlazaBlockedFeed* feed) -> QCoro::Task<void> {
        try {
            co_await feed->readNow();
        } catch (...) {
        }
    }(&m_feeds.blocked());
}
