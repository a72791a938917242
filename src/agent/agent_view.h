// NativeAgentView: the full agent page. A top bar (new chat, recent chats, copy transcript,
// more), the reviewer's blocked work, the welcome or the transcript of the current group's
// thread, and the composer.
#pragma once

#include <QWidget>
#include <functional>

class PlazaAPI;
class PlazaClock;
class PlazaNavigation;
class PlazaAgentPageModel;
class PlazaBlockedWorkModel;
class NativeQuillMessages;
class NativeQuillComposer;
class NativeOwnerBlockedWork;
class QToolButton;
class QStackedLayout;
class PlazaLabel;

class NativeAgentView : public QWidget {
    Q_OBJECT
public:
    NativeAgentView(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                    std::function<void(QString)> copy, QWidget* parent = nullptr);

    PlazaAgentPageModel& model() { return *m_model; }
    PlazaBlockedWorkModel& review() { return *m_review; }
    NativeQuillMessages* messages() const { return m_messages; }
    NativeQuillComposer* composer() const { return m_composer; }
    QWidget* welcome() const { return m_welcome; }
    QToolButton* recentButton() const { return m_recent; }
    QToolButton* shareButton() const { return m_share; }
    QToolButton* moreButton() const { return m_more; }
    // The section the router resolved for the agent screen.
    void setSection(const std::optional<QString>& section);
    // The clock whose local hour picks the welcome's greeting (default: the system's).
    void setClock(const PlazaClock* clock);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void rebuildWelcome();
    void rebuildMenus();

    PlazaAgentPageModel* m_model;
    PlazaBlockedWorkModel* m_review;
    std::function<void(QString)> m_copy;
    PlazaLabel* m_title;
    QToolButton* m_newChat;
    QToolButton* m_recent;
    QToolButton* m_share;
    QToolButton* m_more;
    NativeOwnerBlockedWork* m_reviewView;
    QWidget* m_center;
    QStackedLayout* m_stack;
    QWidget* m_welcome;
    QString m_welcomeKey;
    const PlazaClock* m_clock = nullptr;
    NativeQuillMessages* m_messages;
    NativeQuillComposer* m_composer;
};
