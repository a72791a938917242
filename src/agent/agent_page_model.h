// The agent page's state: its conversation, the composer text, and the thread of the
// current work-board group (which requests show, when a fresh chat starts, the recent chats
// and the shared transcript).
#pragma once

#include "agent/quill_chat.h"
#include "agent/quill_conversation.h"
#include "screenkit/navigation.h"
#include "screenkit/shell_tables.h"

#include <QDateTime>
#include <QObject>
#include <functional>

class PlazaAPI;

class PlazaAgentPageModel : public QObject {
    Q_OBJECT
public:
    PlazaAgentPageModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent = nullptr);

    PlazaQuillConversation& conversation() { return *m_model; }
    PlazaNavigation& navigation() { return m_navigation; }

    // The resolved section of the agent screen (the group's label).
    const std::optional<QString>& section() const { return m_section; }
    void setSection(const std::optional<QString>& section);

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& text);
    const PlazaQuillChat::Thread& thread() const { return m_thread; }

    QList<PlazaBoardGroup> board() const;
    std::optional<PlazaBoardGroup> group() const;
    std::optional<QString> groupPage() const;
    static std::optional<QString> pageOf(const PlazaBoardGroup& group);
    QList<PlazaAgentRequest> shown() const;
    QList<PlazaAgentRequest> recent() const;
    QString transcript() const;
    QString placeholder() const;
    QString title() const;
    // "Open <label>" of the More menu; none without a destination.
    std::optional<QString> openTitle() const;
    // The welcome shows (in place of the message list).
    bool showsWelcome() const;
    QString userName() const;

    // The page came on screen or left it.
    void setOnScreen(bool on);
    void takePrefill();
    void startThread(const std::optional<QString>& since);
    void newChat();
    void openRecent(const PlazaAgentRequest& request);
    // More › Open <label>.
    void openGroup();
    // A prompt picked in the welcome.
    void pick(const QString& prompt);
    // "Ask again": the text waits in this page's composer.
    void askAgain(const QString& text);

    QCoro::Task<void> send();
    // More › Refresh: settles an unconfirmed send; its failures are dropped.
    QCoro::Task<void> refresh();

    void setSignedOut(std::function<void()> signedOut) { m_signedOut = std::move(signedOut); }
    // Tests: the time "now" is read from.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void changed();
    void draftChanged();
    void focusComposer();

private:
    void restartThread();

    PlazaAPI& m_api;
    PlazaNavigation& m_navigation;
    PlazaQuillConversation* m_model;
    std::optional<QString> m_section;
    QString m_draft;
    PlazaQuillChat::Thread m_thread;
    bool m_onScreen = false;
    std::function<void()> m_signedOut;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
