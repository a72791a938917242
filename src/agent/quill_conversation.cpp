#include "agent/quill_conversation.h"

#include "agent/agent_feed.h"
#include "api/agent.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/quill_run.h"

PlazaQuillConversation::PlazaQuillConversation(PlazaAPI& api, QObject* parent)
    : QObject(parent), m_api(api), m_feeds(PlazaAgentFeeds::of(api)) {
    m_conversation = m_feeds.requests().value();
    connect(&m_feeds.requests(), &PlazaPoller::updated, this, &PlazaQuillConversation::takeFeed);
    connect(&m_feeds.requests(), &PlazaAgentRequestsFeed::edited, this, [this] {
        m_conversation = m_feeds.requests().value();
        emit conversationChanged();
        emit changed();
    });
    connect(&m_feeds.requests(), &PlazaPoller::failed, this, &PlazaQuillConversation::setError);
    connect(&m_feeds.requests(), &PlazaPoller::signedOut, this, &PlazaQuillConversation::signedOut);
    connect(&m_feeds, &PlazaAgentFeeds::uncertainSendChanged, this, [this] {
        emit uncertainSendChanged();
        emit changed();
    });
}

PlazaQuillConversation::~PlazaQuillConversation() { *m_alive = false; }

bool PlazaQuillConversation::uncertainSend() const { return m_feeds.uncertainSend(); }

bool PlazaQuillConversation::blocked() const {
    return (m_conversation && !m_conversation->configured) || uncertainSend();
}

void PlazaQuillConversation::setPolling(bool on) {
    if (on == polling()) return;
    m_demand = on ? m_feeds.requests().demand(PlazaAgentRequestsFeed::kViewIntervalMs) : nullptr;
}

void PlazaQuillConversation::takeFeed() {
    const auto& value = m_feeds.requests().value();
    if (!value) {  // another account signed in: start over
        m_conversation.reset();
        setError(QString());
        emit conversationChanged();
        emit changed();
        return;
    }
    m_conversation = value;
    emit conversationChanged();
    setError(QString());
    emit changed();
}

void PlazaQuillConversation::setError(const QString& error) {
    if (m_error == error) return;
    m_error = error;
    emit errorChanged();
    emit changed();
}

void PlazaQuillConversation::setSending(bool on) {
    if (m_sending == on) return;
    m_sending = on;
    emit sendingChanged();
    emit changed();
}

QCoro::Task<void> PlazaQuillConversation::refresh(bool resolveUncertain) {
    const std::shared_ptr<bool> alive = m_alive;
    PlazaAgentFeeds* feeds = &m_feeds;
    const bool ok = co_await feeds->requests().readNow();
    if (!*alive) co_return;
    if (!ok) {
        // The feed reports its failure to every view; a stale or cancelled read still leaves
        // this view's note in step with the feed.
        if (!feeds->requests().error().isEmpty()) setError(feeds->requests().error());
        co_return;
    }
    if (resolveUncertain) feeds->setUncertainSend(false);
}

QCoro::Task<bool> PlazaQuillConversation::send(QString content, std::optional<QString> page) {
    const QString text = content.trimmed();
    if (text.isEmpty() || m_sending || uncertainSend() || (m_conversation && !m_conversation->configured)) co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    PlazaAgentFeeds* feeds = &m_feeds;
    setSending(true);
    const PlazaQuillRun run = PlazaQuillRun::stored();
    try {
        co_await askAgent(m_api, text, page, run);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The request may or may not have been recorded (a lost or unreadable answer, any 5xx):
        // no other send until a read shows it. The account's flag records it even when the view
        // went away; a refusal in the service's words recorded nothing.
        const bool unclear = plazaMayHaveHappened(failure);
        if (unclear) feeds->setUncertainSend(true);
        if (!*alive) co_return false;
        setSending(false);
        if (PlazaAPIError::isSignedOut(failure)) std::rethrow_exception(failure);
        setError(errorDescription(failure));
        co_return false;
    }
    if (*alive) feeds->setUncertainSend(false);
    else co_return true;
    try {
        co_await refresh(false);
    } catch (...) {
        if (*alive) setSending(false);
        throw;
    }
    if (*alive) setSending(false);
    co_return true;
}

bool PlazaQuillConversation::isSignedOut(const std::exception_ptr& failure) { return PlazaAPIError::isSignedOut(failure); }
