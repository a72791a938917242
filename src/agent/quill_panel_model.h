// The side panel's state: its conversation, the composer text, the page scope, and what the
// panel derives from where the user is (the page it talks about, the requests it shows, the
// composer's placeholder).
#pragma once

#include "agent/quill_conversation.h"
#include "screenkit/navigation.h"

#include <QObject>
#include <functional>

class PlazaAPI;

class PlazaQuillPanelModel : public QObject {
    Q_OBJECT
public:
    PlazaQuillPanelModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent = nullptr);

    PlazaQuillConversation& conversation() { return *m_model; }
    PlazaNavigation& navigation() { return m_navigation; }

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& text);
    bool allPages() const { return m_allPages; }
    void setAllPages(bool on);

    // The display name of the current page ("Chat", "CRM", "Product Management", ...).
    QString here() const;
    // The agent page sends carry and the scope filters by; none on chat and agent screens.
    std::optional<QString> page() const;
    QList<PlazaAgentRequest> shown() const;
    QString placeholder() const;

    // The panel came on screen or left it: the 3-second reads and the prefill.
    void setOnScreen(bool on);
    // Takes a draft handed over by another screen.
    void takePrefill();
    // "Ask again" in the panel's own transcript: the text waits in this composer.
    void askAgain(const QString& text);
    // Sends the draft; a lost sign-in runs the signed-out handler.
    QCoro::Task<void> send();
    // Reads the conversation and, on success, settles an unconfirmed send.
    QCoro::Task<void> refresh();
    // The close button.
    void close();

    void setSignedOut(std::function<void()> signedOut) { m_signedOut = std::move(signedOut); }

signals:
    void changed();
    void draftChanged();
    // The composer should take the keyboard focus.
    void focusComposer();

private:
    PlazaNavigation& m_navigation;
    PlazaQuillConversation* m_model;
    QString m_draft;
    bool m_allPages = false;
    bool m_onScreen = false;
    std::function<void()> m_signedOut;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
