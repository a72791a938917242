#include "agent/quill_conversation.h"

#include "agent/agent_feed.h"
#include "api/agent.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/quill_run.h"
#include "api/write_holds.h"
#include "api/write_seen.h"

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
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (!key.startsWith(QLatin1String("agent.ask/"))) return;
        emit uncertainSendChanged();
        emit changed();
    });
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaQuillConversation::applyReading);
}

QString PlazaQuillConversation::askKey() const {
    return QStringLiteral("agent.ask/") + (m_api.session() ? m_api.session()->id : QString());
}

void PlazaQuillConversation::applyReading(const PlazaWriteReading& reading) {
    if (reading.key != askKey()) return;
    // What the read showed takes the place of the failure's words, also once the read's own
    // update empties the last failure (takeFeed).
    m_settledText = reading.text;
    setError(reading.text);
    emit askSettled(reading.write.match.value(QStringLiteral("content")).toString(), reading.happened);
}

PlazaQuillConversation::~PlazaQuillConversation() { *m_alive = false; }

bool PlazaQuillConversation::uncertainSend() const { return m_api.holds().isHeld(askKey()); }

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
    setError(std::exchange(m_settledText, QString()));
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
    // The read settled what it could tell; the user has checked the conversation and asks
    // for a refresh: a send it could not tell about is let go.
    if (resolveUncertain && uncertainSend()) m_api.holds().lift(askKey());
}

QCoro::Task<bool> PlazaQuillConversation::send(QString content, std::optional<QString> page) {
    const QString text = content.trimmed();
    if (text.isEmpty() || m_sending || uncertainSend() || (m_conversation && !m_conversation->configured)) co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    setSending(true);
    // The requests as the press sees them: read first when none are shown yet.
    if (!m_conversation) {
        try {
            co_await refresh(false);
        } catch (...) {
            if (*alive) setSending(false);
            throw;
        }
        if (!*alive) co_return false;
    }
    // A new request with this text (and page) among the account's requests is this ask.
    PlazaWrite write;
    write.key = askKey();
    write.list = PlazaAgentFeeds::requestsList(m_api.session() ? m_api.session()->id : QString());
    write.match = QJsonObject{{QStringLiteral("content"), text}};
    if (page && !page->isEmpty()) write.match.insert(QStringLiteral("page"), *page);
    if (m_conversation) write.before = plazaIdsOf(m_conversation->requests);
    else write.shows = PlazaWrite::Shows::nothing;  // no list to tell by: the user's Refresh lets it go
    write.notice = uncertainText();
    write.missed = QStringLiteral("Your request did not reach Quill. You can send it again.");
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setSending(false);
        co_return false;
    }
    const PlazaQuillRun run = PlazaQuillRun::stored();
    std::exception_ptr failure;
    try {
        co_await askAgent(m_api, text, page, run);
    } catch (...) {
        failure = std::current_exception();
    }
    // The request may or may not have been recorded (a lost or unreadable answer, any 5xx):
    // held for the account before anything else, even when the view went away; a refusal in
    // the service's words recorded nothing.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!*alive) co_return landing == PlazaWriteFlight::Landing::done;
    if (landing != PlazaWriteFlight::Landing::done) {
        setSending(false);
        if (landing == PlazaWriteFlight::Landing::signedOut) std::rethrow_exception(failure);
        if (landing == PlazaWriteFlight::Landing::cancelled) co_return false;
        setError(errorDescription(failure));
        co_return false;
    }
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
