#include "records/text_rules.h"
#include "agent/blocked_work.h"

#include "agent/agent_feed.h"
#include "agent/quill_chat.h"
#include "screenkit/access.h"
#include "screenkit/active_page.h"
#include "api/agent.h"
#include "api/plaza_api.h"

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
    return m_resuming.isEmpty() && !m_decisions.value(id).trimmed().isEmpty() && !m_checks.value(id).trimmed().isEmpty();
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
        if (!isCancellation(failure)) m_error = errorDescription(failure);
        emit changed();
    }
}
