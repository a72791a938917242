// NativeChatView: the team chat page. The conversation column (title, search, the list of
// the agent, quick meeting, channels, direct messages and message hits, the team button) and
// the room pane (header with huddle, camera and settings buttons, error banner, timeline,
// composer), with the page's sheets. It draws PlazaChatModel and forwards the user's actions;
// it holds no page state of its own.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaAPI;
class PlazaChatModel;
class PlazaFileDialogs;
class PlazaClipboard;
class PlazaHuddleEngine;
class PlazaUrlOpener;
class ChatTimelineModel;
class ChatTimelineView;
class ChatMessageDelegate;
class ChatMediaCache;
class ChatRoomList;
class ChatComposer;
class ChatHeader;
class PlazaErrorBanner;
class QLineEdit;
class QStackedWidget;
class QLabel;
class QToolButton;
class QMenu;
struct PlazaMessage;
struct PlazaAttachment;
struct ChatRowHit;

class NativeChatView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PlazaHuddleEngine* huddle = nullptr;
        PlazaFileDialogs* files = nullptr;
        PlazaClipboard* clipboard = nullptr;
        PlazaUrlOpener* urls = nullptr;
        std::function<void()> signedOut;
        std::function<bool()> canMarkRead;
        std::function<QString()> takeDraft;
        std::function<QString()> takeSearch;
        std::function<void()> openAgent;
        std::function<bool()> allowAlerts;  // asks for desktop alerts; true: they may show
    };
    NativeChatView(PlazaAPI& api, Services services, QWidget* parent = nullptr);
    ~NativeChatView() override;

    PlazaChatModel& model() const { return *m_model; }
    ChatTimelineView* timeline() const { return m_timeline; }
    ChatComposer* composer() const { return m_composer; }
    ChatRoomList* roomList() const { return m_rooms; }
    QLineEdit* searchField() const { return m_search; }
    // The sheet shown now (thread, edit, new room, team, meeting, settings, GIFs), if any.
    QDialog* sheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();
    void syncMessages();
    void syncSheets();
    void onHit(int row, const ChatRowHit& hit, QPoint at, ChatTimelineModel* timeline);
    void showMessageMenu(const PlazaMessage& m, QPoint at, ChatTimelineView* view);
    void showReactMenu(const PlazaMessage& m, QPoint at);
    void saveAttachment(const PlazaAttachment& file);
    void openAttachment(int row, int index, ChatTimelineModel* timeline);
    // Opens a picture with the desktop's viewer, or plays and pauses a video in its row.
    void openMedia(const PlazaAttachment& file);
    void closeSheet();
    void pickFiles();

    PlazaChatModel* m_model;
    Services m_services;
    ChatMediaCache* m_media;
    ChatTimelineModel* m_timelineModel;
    ChatMessageDelegate* m_delegate;
    ChatTimelineView* m_timeline;
    ChatRoomList* m_rooms;
    ChatComposer* m_composer;
    ChatHeader* m_header;
    PlazaErrorBanner* m_banner;
    QLineEdit* m_search;
    QToolButton* m_clearSearch;
    QToolButton* m_teamButton;
    QStackedWidget* m_pane;
    QWidget* m_roomPage;
    QWidget* m_emptyTimeline;
    QWidget* m_olderRow;
    QWidget* m_overlay = nullptr;
    QPointer<QDialog> m_sheet;
    QString m_sheetKind;
    int m_lastCount = 0;
    bool m_started = false;
};
