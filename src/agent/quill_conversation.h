// PlazaQuillConversation: one agent view's conversation with the Quill agent. It shows the
// shared request list (the views' poller), sends new requests, and keeps the flags the views
// draw: a send under way, the last failure, and a send that may have reached the service
// without being confirmed. An unconfirmed send is held on the API client's holds for the
// signed-in account (agent.ask/<account>), not by one view: while it is held every agent view
// refuses to send. A read of the request list settles it by finding the request itself (one
// with the text and page sent that was not listed before); the user's Refresh, after checking
// the conversation, lifts a hold no read could settle.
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
struct PlazaWriteReading;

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
    // The hold of the signed-in account's unconfirmed send.
    QString askKey() const;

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
    // A read showed whether an unconfirmed send with this text was taken: a composer that
    // still holds the text lets go of it when it was.
    void askSettled(const QString& content, bool taken);

private:
    void setError(const QString& error);
    void setSending(bool on);
    void takeFeed();
    void applyReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    PlazaAgentFeeds& m_feeds;
    std::optional<PlazaAgentConversation> m_conversation;
    QString m_error;
    QString m_settledText;  // what the last read told of an unconfirmed send, to show after its update
    bool m_sending = false;
    std::shared_ptr<void> m_demand;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
