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
    update();
}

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
            m_blocked.clear();
            m_error.clear();
        }
        emit changed();
    }
    const bool want = m_active && m_reviewer;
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
    // A feed read may have started before a resume was lost: it cannot tell, a read of its own can.
    if (!m_api.holds().heldUnder(resumeHold(QString())).isEmpty()) {
        settleHeld();
        if (const QStringList held = m_api.holds().heldUnder(resumeHold(QString())); !held.isEmpty())
            m_error = m_api.holds().held(held.first())->notice;
    }
    emit changed();
}

QString PlazaBlockedWorkModel::resumeHold(const QString& id) { return QStringLiteral("agent.resume/") + id; }

QCoro::Task<void> PlazaBlockedWorkModel::settleHeld() {
    if (m_settling) co_return;
    m_settling = true;
    const std::shared_ptr<bool> alive = m_alive;
    PlazaWriteHolds& holds = m_api.holds();
    const quint64 stamp = holds.readStarted();
    try {
        const PlazaBlockedAgentRequests listed = co_await blockedAgentRequests(m_api);
        if (!*alive) co_return;
        m_settling = false;
        for (const QString& key : holds.heldUnder(resumeHold(QString()))) {
            if (!holds.settle(key, stamp)) continue;
            const QString id = key.mid(resumeHold(QString()).size());
            bool still = false;
            for (const PlazaBlockedAgentRequest& r : listed.requests) still = still || r.id == id;
            if (!still) {
                // It was resumed: it leaves the list with what was typed for it.
                m_blocked.removeIf([&](const PlazaBlockedAgentRequest& r) { return r.id == id; });
                m_decisions.remove(id);
                m_checks.remove(id);
                m_feeds.blocked().forget(id);
            }
        }
        if (holds.heldUnder(resumeHold(QString())).isEmpty()) m_error.clear();
        emit changed();
    } catch (...) {
        if (!*alive) co_return;
        m_settling = false;  // the hold stands; the next list read tries again
    }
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
    return m_resuming.isEmpty() && !m_api.holds().isHeld(resumeHold(id)) && !m_decisions.value(id).trimmed().isEmpty() && !m_checks.value(id).trimmed().isEmpty();
}

QCoro::Task<void> PlazaBlockedWorkModel::resume(QString id) {
    if (!resumable(id)) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_resuming = id;
    emit changed();
    try {
        co_await resumeAgentRequest(m_api, id, m_decisions.value(id).trimmed(), m_checks.value(id).trimmed());
        if (!*alive) co_return;
        m_blocked.removeIf([&](const PlazaBlockedAgentRequest& r) { return r.id == id; });
        m_decisions.remove(id);
        m_checks.remove(id);
        m_error.clear();
        m_resuming.clear();
        m_feeds.blocked().forget(id);
        emit changed();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!*alive) co_return;
        m_resuming.clear();
        bool lost = false;
        try {
            std::rethrow_exception(failure);
        } catch (const PlazaAPIError& e) {
            lost = e.kind() == PlazaAPIError::Kind::signedOut;
        } catch (...) {
        }
        if (lost) {
            emit changed();
            emit signedOut();
            co_return;
        }
        if (plazaMayHaveHappened(failure)) {
            // The service may have resumed it: no second resume until a read shows whether it did.
            m_api.holds().hold(resumeHold(id),
                               {QStringLiteral("Quill may have resumed this request, but the answer was lost. It leaves "
                                               "this list once a new read shows it resumed."),
                                {}, {}, 0, {}});
            m_error = m_api.holds().held(resumeHold(id))->notice;
            emit changed();
            settleHeld();
            co_return;
        }
        if (!isCancellation(failure)) m_error = errorDescription(failure);
        emit changed();
    }
}
