// The transcript of a conversation with the agent: notes (connection, failure, unconfirmed
// send), the loading or empty state, then one exchange per request, kept scrolled to the
// last one. The views draw only; the host hands in the requests and the two actions.
#pragma once

#include "records/agent.h"

#include <QHash>
#include <QScrollArea>
#include <functional>
#include <optional>

class PlazaQuillConversation;
class QVBoxLayout;
class PlazaBanner;
class QLabel;


// One request and the agent's side of it.
class NativeQuillExchange : public QWidget {
    Q_OBJECT
public:
    NativeQuillExchange(const PlazaAgentRequest& request, bool showPage, std::function<void(QString)> askAgain,
                        std::function<void(QString)> copy, QWidget* parent = nullptr);
    const PlazaAgentRequest& request() const { return m_request; }
    bool showPage() const { return m_showPage; }
    // The tone of a status badge.
    static int toneOf(const QString& status);

private:
    PlazaAgentRequest m_request;
    bool m_showPage;
};

class NativeQuillMessages : public QScrollArea {
    Q_OBJECT
public:
    NativeQuillMessages(PlazaQuillConversation& model, QWidget* parent = nullptr);

    // "Ask again" and "Copy" of the exchanges.
    void setActions(std::function<void(QString)> askAgain, std::function<void(QString)> copy);
    // The exchanges to show and how.
    void setRequests(const QList<PlazaAgentRequest>& requests, bool allPages, const std::optional<QString>& page,
                     const QString& here);
    // Id, status, reply length and scope of the last request; empty without requests.
    static QString lastKey(const QList<PlazaAgentRequest>& requests, bool allPages);

    // What is drawn now (tests and accessibility).
    QStringList noteTexts() const;
    QString stateText() const;
    QList<NativeQuillExchange*> exchanges() const;

private:
    void rebuild();

    PlazaQuillConversation& m_model;
    QList<PlazaAgentRequest> m_requests;
    bool m_allPages = false;
    std::optional<QString> m_page;
    QString m_here;
    QString m_lastKey;
    bool m_pinBottom = false;
    std::function<void(QString)> m_askAgain;
    std::function<void(QString)> m_copy;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_notes;
    QVBoxLayout* m_notesLayout;
    QWidget* m_state = nullptr;
    QString m_stateText;
    QHash<QString, NativeQuillExchange*> m_rows;
};
