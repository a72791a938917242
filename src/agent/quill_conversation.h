// PlazaQuillConversation: one agent view's conversation with the Quill agent. It shows the
// shared request list (the views' poller), sends new requests, and keeps the flags the views
// draw: a send under way, the last failure, and a send that may have reached the service
// without being confirmed. The unconfirmed-send flag belongs to the signed-in account, not
// to one view: while it is set, every agent view refuses to send until the user checks the
// conversation and asks for a refresh.
#pragma once

#include "records/agent.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class PlazaAPI;
class PlazaAgentFeeds;

class PlazaQuillConversation : public QObject {
    Q_OBJECT
public:
    static QString uncertainText() {
        return QStringLiteral("The send could not be confirmed. Check the conversation before trying again.");
    }

    explicit PlazaQuillConversation(PlazaAPI& api, QObject* parent = nullptr);
    ~PlazaQuillConversation() override;

    const std::optional<PlazaAgentConversation>& conversation() const { return m_conversation; }
    const QString& error() const { return m_error; }
    bool sending() const { return m_sending; }
    bool uncertainSend() const;
    // Sends are refused: the agent is not connected, or a send could not be confirmed.
    bool blocked() const;

    // Keeps the 3-second reads going while on (the view is on screen).
    void setPolling(bool on);
    bool polling() const { return bool(m_demand); }

    // Reads the list now. A lost sign-in throws PlazaAPIError::signedOut; other failures go
    // to error(). With `resolveUncertain`, a successful read clears the unconfirmed send.
    QCoro::Task<void> refresh(bool resolveUncertain);
    // Asks the agent; true when the request was accepted (the caller empties its composer).
    // Refused (false, nothing sent) for blank text, a send under way, an unconfirmed send or
    // an agent that is not connected. Any failure other than a lost sign-in leaves the send
    // unconfirmed. A lost sign-in throws PlazaAPIError::signedOut.
    QCoro::Task<bool> send(QString content, std::optional<QString> page);

    PlazaAPI& api() { return m_api; }

    // Whether a failure is the lost sign-in (the one failure these operations throw).
    static bool isSignedOut(const std::exception_ptr& failure);

signals:
    void conversationChanged();
    void errorChanged();
    void sendingChanged();
    void uncertainSendChanged();
    // After any of the above.
    void changed();
    // A read found the session gone.
    void signedOut();

private:
    void setError(const QString& error);
    void setSending(bool on);
    void takeFeed();

    PlazaAPI& m_api;
    PlazaAgentFeeds& m_feeds;
    std::optional<PlazaAgentConversation> m_conversation;
    QString m_error;
    bool m_sending = false;
    std::shared_ptr<void> m_demand;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
