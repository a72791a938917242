// PlazaChatModel: the team chat page's state (rooms, the open room's messages, composer,
// search, thread, sheets and their fields), its derived lists and its operations against the
// service. No widgets: NativeChatView draws it and forwards the user's actions.
//
// Every operation is a coroutine that catches its own failures (handle()): a lost session
// calls the signed-out handler, a cancellation is dropped, anything else becomes `error`.
// After each await it checks that the model still exists; answers for a room, thread or
// search text that is no longer the current one are dropped.
#pragma once

#include "api/outgoing_file.h"
#include "chat/chat_rules.h"
#include "records/chat.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <exception>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaHuddleEngine;
struct PlazaWriteReading;

class PlazaChatModel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> signedOut;
        // Asked before every read mark: the window is active and visible.
        std::function<bool()> canMarkRead;
        // The navigation's pending chat draft and conversation search (each emptied once read).
        std::function<QString()> takeDraft;
        std::function<QString()> takeSearch;
        // Opens the agent conversation (the agent row of the list).
        std::function<void()> openAgent;
        // Asks the desktop to show alerts; true when they may be shown.
        std::function<bool()> allowAlerts;
    };

    static constexpr int refreshSeconds = 8;
    static constexpr int searchQuietMs = 250;
    static constexpr qint64 attachmentLimit = 5 * 1024 * 1024;
    static constexpr qint64 readLimit = 60 * 1024 * 1024;
    static constexpr qint64 totalLimit = 20 * 1024 * 1024;
    static constexpr int fileCountLimit = 10;
    static QString sizeMessage() { return QStringLiteral("Each attachment must be between 1 byte and 5 MB."); }
    static QString countMessage() { return QStringLiteral("Attach up to 10 files totaling 20 MB."); }
    // The five quick reactions of the action bar and the context menu.
    static const QStringList& quickReactions();
    // The emoji of the composer's menu.
    static const QStringList& composerEmoji();

    PlazaChatModel(PlazaAPI& api, Hooks hooks, PlazaHuddleEngine* huddle = nullptr, QObject* parent = nullptr);
    ~PlazaChatModel() override;

    PlazaAPI& api() const { return m_api; }
    PlazaHuddleEngine* huddle() const { return m_huddle; }
    // The signed-in user's id; empty without a session.
    QString me() const;
    bool isMine(const PlazaMessage& m) const;
    // The preference key of the last opened room of the signed-in user.
    QString roomPreferenceKey() const;

    // ---- the page's life: start() takes the hand-offs, refreshes and runs the 8-second
    // loop until stop(). Both may be called again.
    void start();
    void stop();
    bool running() const { return m_running; }

    // ---- state
    const QList<PlazaRoom>& rooms() const { return m_rooms; }
    const std::optional<QString>& selectedRoom() const { return m_selectedRoom; }
    const QList<PlazaMessage>& messages() const { return m_messages; }
    const QString& search() const { return m_search; }
    const QString& draft() const { return m_draft; }
    const QString& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool hasOlder() const { return m_hasOlder; }
    bool loadingOlder() const { return m_loadingOlder; }
    bool sending() const { return m_sending; }
    const QString& retryNonce() const { return m_retryNonce; }
    const QString& retrySignature() const { return m_retrySignature; }
    const QList<ChatDraftFile>& files() const { return m_files; }
    const QList<PlazaMessageSearchHit>& searchHits() const { return m_searchHits; }
    bool searching() const { return m_searching; }
    const std::optional<PlazaMessage>& selectedThread() const { return m_selectedThread; }
    const QList<PlazaMessage>& threadReplies() const { return m_threadReplies; }
    const QString& threadDraft() const { return m_threadDraft; }
    const QString& threadNonce() const { return m_threadNonce; }
    bool threadSending() const { return m_threadSending; }
    bool threadLoading() const { return m_threadLoading; }
    const std::optional<PlazaMessage>& editing() const { return m_editing; }
    const QString& editDraft() const { return m_editDraft; }
    bool savingEdit() const { return m_savingEdit; }
    const std::optional<PlazaMessage>& deleting() const { return m_deleting; }
    bool showingDelete() const { return m_showingDelete; }
    bool showingNewRoom() const { return m_showingNewRoom; }
    const QString& newRoomKind() const { return m_newRoomKind; }
    const QString& newRoomName() const { return m_newRoomName; }
    const QString& newRoomPerson() const { return m_newRoomPerson; }
    bool newRoomPrivate() const { return m_newRoomPrivate; }
    const QSet<QString>& newRoomMembers() const { return m_newRoomMembers; }
    bool creatingRoom() const { return m_creatingRoom; }
    // What the new-room sheet says of a creation whose answer was lost: that the room may exist
    // (while the creation is held), then whether the room list showed it.
    const QString& createNote() const { return m_createNote; }
    // A creation whose answer was lost is held on the client until a room list read after it
    // shows whether the room was made: until then Create is refused, whatever the fields and
    // however often the sheet is opened again.
    bool createHeld() const;
    const QList<PlazaChatPerson>& people() const { return m_people; }
    const std::optional<PlazaRoomSettings>& roomSettings() const { return m_roomSettings; }
    const QString& settingsName() const { return m_settingsName; }
    bool settingsPrivate() const { return m_settingsPrivate; }
    const QSet<QString>& settingsMembers() const { return m_settingsMembers; }
    bool settingsArchived() const { return m_settingsArchived; }
    bool savingSettings() const { return m_savingSettings; }
    bool confirmingArchive() const { return m_confirmingArchive; }
    const std::optional<QString>& loadedRoom() const { return m_loadedRoom; }
    const QHash<QString, PlazaMessage>& previews() const { return m_previews; }
    const QHash<QString, qint64>& previewUnread() const { return m_previewUnread; }
    bool showingDirectSettings() const { return m_showingDirectSettings; }
    bool showingTeam() const { return m_showingTeam; }
    bool showingMeeting() const { return m_showingMeeting; }
    const std::optional<QString>& gifQuery() const { return m_gifQuery; }
    const QSet<QString>& meetPick() const { return m_meetPick; }
    bool startingMeeting() const { return m_startingMeeting; }
    // After a start whose room creation may have happened: the note the sheet shows, and the
    // hold that refuses another start until a room list read after it shows whether the room
    // was made (closing and opening the sheet again keeps it).
    const QString& meetingNote() const { return m_meetingNote; }
    bool meetingHeld() const;
    // The words of the chat's held writes (chat_writes.h), as the page and its sheets show them.
    static QString meetingUnclearMessage();
    static QString meetingMadeMessage();
    static QString meetingNotMadeMessage();
    static QString createUnclearMessage();
    static QString createNotMadeMessage();
    // A message or reply whose answer was lost: held until the room (or thread) read again
    // shows whether it was posted.
    static QString postUnclearMessage();
    // A post of the open room (composer, GIF) or of the open thread is held.
    bool postHeld() const;
    bool threadPostHeld() const;
    const std::optional<qint64>& newFromSeq() const { return m_newFromSeq; }

    // ---- derived
    // The open room's entry of `rooms`; none when none is open or it is not listed there.
    std::optional<PlazaRoom> room() const;
    QList<PlazaRoom> filteredRooms() const;
    QList<PlazaChatPerson> offeredPeople() const;
    // Nothing to send: the trimmed draft is empty and no file is attached.
    bool composerEmpty() const;
    QString composerPlaceholder() const;
    // A message of the thread list or timeline may open a thread from here.
    bool threadable(const PlazaMessage& m) const;
    bool canManageRoom() const;

    // ---- simple state changes (the view's bindings)
    void setSelectedRoom(const std::optional<QString>& id);
    void setSearch(const QString& text);
    void setDraft(const QString& text);
    void setThreadDraft(const QString& text);
    void setEditDraft(const QString& text);
    void setNewRoomKind(const QString& kind);
    void setNewRoomName(const QString& name);
    void setNewRoomPerson(const QString& id);
    void setNewRoomPrivate(bool on);
    void setNewRoomMember(const QString& id, bool on);
    void setSettingsName(const QString& name);
    void setSettingsPrivate(bool on);
    void setSettingsMember(const QString& id, bool on);
    void toggleMeetPick(const QString& id);
    void appendEmoji(const QString& emoji);
    void appendMention(const QString& name);
    void removeFile(const QUuid& id);
    void clearError();
    // The settings sheets' "Enable…": alerts allowed clear the page's error, refused ones say so.
    void enableNotifications();
    static QString alertsRefusedMessage() {
        return QStringLiteral("Notifications on this computer were not enabled. You can change this in system settings.");
    }
    // The agent row: opens the agent conversation.
    void openAgent() {
        if (m_hooks.openAgent) m_hooks.openAgent();
    }
    // Sheets: opening and closing.
    void beginEdit(const PlazaMessage& m);
    void closeEdit();
    void askDelete(const PlazaMessage& m);
    void cancelDelete();
    void closeThread();
    void closeNewRoom();
    void closeRoomSettings();
    void setConfirmingArchive(bool on);
    void closeDirectSettings();
    void setShowingTeam(bool on);
    void openMeeting();
    void closeMeeting();
    void openGifPicker(const QString& query);
    void closeGifPicker();

    // ---- operations (never throw)
    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMessages();
    QCoro::Task<void> loadOlderMessages();
    QCoro::Task<void> loadPreviews();
    QCoro::Task<void> searchAll(QString text);
    QCoro::Task<void> openSearchHit(PlazaMessageSearchHit hit);
    QCoro::Task<void> send();
    QCoro::Task<void> sendGif(PlazaGif gif);
    QCoro::Task<void> react(PlazaMessage m, QString emoji, bool active);
    QCoro::Task<void> saveMessage(PlazaMessage m, bool saved);
    QCoro::Task<void> openThread(PlazaMessage m);
    QCoro::Task<void> sendThreadReply();
    QCoro::Task<void> saveEdit();
    QCoro::Task<void> deleteSelectedMessage();
    QCoro::Task<void> openRoomSettings();
    QCoro::Task<void> saveRoomSettings(std::optional<bool> archive);
    QCoro::Task<void> openNewRoom(QString kind);
    QCoro::Task<void> createRoom();
    QCoro::Task<void> loadTeam();
    QCoro::Task<void> openDirect(PlazaChatPerson person);
    QCoro::Task<void> startQuickMeeting();
    QCoro::Task<void> joinHuddle(QString room);
    QCoro::Task<void> startVideoCall(QString room);
    // Attaches files (name and bytes): each is prepared (large pictures shrunk to JPEG off
    // the main thread) and checked against the limits; stops at the first refused one.
    QCoro::Task<void> attach(QList<PlazaOutgoingFile> files);
    // Reads files from disk: each size is checked before it is read (1 byte to 60 MiB); one
    // failure attaches none of the batch.
    QCoro::Task<void> attachPaths(QStringList paths);
    // Downloads an attachment of the open room (the "save" of a file card); the bytes, or none
    // after a failure (reported).
    QCoro::Task<std::optional<QByteArray>> downloadAttachment(PlazaAttachment file);

    // The page-wide error rule.
    void handle(const std::exception_ptr& error);
    // A lost session goes to the page's signed-out handler (true then); other errors are left
    // to the caller (sheets that show their own note).
    bool routeSignedOut(const std::exception_ptr& error);
    void setError(const QString& text);

    // Tests: the time used for quick-meeting fallback names.
    void setClock(std::function<QDateTime()> clock) { m_now = std::move(clock); }

signals:
    // Any state changed.
    void changed();
    // The loaded messages changed (rows added, removed or replaced).
    void messagesChanged();
    // The thread's root or replies changed.
    void threadChanged();
    // The selected room changed (the composer and timeline start over).
    void selectedRoomChanged();
    // A sheet or confirmation opened or closed.
    void sheetsChanged();

private:
    void scheduleRefresh();
    QCoro::Task<void> loop();
    // Reads the room list (throws its failure); the read tells about the room creations held.
    QCoro::Task<void> readRooms();
    // A page of `room`'s messages (or of the thread under `parent`) read at `stamp` tells about
    // the writes held on it; a held edit or deletion of a message the page does not show is read
    // by id. `complete`: the room's newest page (a post missing from an older page tells nothing).
    QCoro::Task<void> settleMessages(QString room, std::optional<QString> parent, QList<PlazaMessage> page, quint64 stamp,
                                     bool complete = true);
    // What a read told about a held chat write, whichever screen read it: the page lets go of
    // what the write sent (and only of that), opens what it made, says what it came to.
    void applyReading(const PlazaWriteReading& reading);
    // Reads the room again after a post whose answer was lost; when the page shows it did not
    // arrive, `said` (the failure's words) stays on the page.
    QCoro::Task<void> recheckPost(QString room, QString said);
    // Reads the replies of the thread under `parent`: the page tells about a held reply and, while
    // that thread is open (`generation`), becomes its list.
    QCoro::Task<void> readThread(QString room, QString parent, quint64 generation);
    // The ids the room's (or thread's) messages had when a post was pressed: the loaded ones, or
    // read now when none are loaded. None when they cannot be read.
    QCoro::Task<std::optional<QStringList>> messagesBefore(QString room, std::optional<QString> parent);
    void setMessages(QList<PlazaMessage> messages);
    QCoro::Task<void> afterChange(QString room);
    QCoro::Task<void> reloadRooms();
    void notify() { emit changed(); }

    PlazaAPI& m_api;
    Hooks m_hooks;
    PlazaHuddleEngine* m_huddle;
    std::function<QDateTime()> m_now;
    QTimer m_refreshTimer;
    bool m_running = false;
    bool m_refreshing = false;

    QList<PlazaRoom> m_rooms;
    std::optional<QString> m_selectedRoom;
    QList<PlazaMessage> m_messages;
    QString m_search;
    QString m_draft;
    QString m_error;
    bool m_loading = true;
    bool m_hasOlder = false;
    bool m_loadingOlder = false;
    bool m_sending = false;
    QString m_retryNonce;
    QString m_retrySignature;
    QHash<QString, QString> m_gifNonces;  // room and GIF id → nonce of a post whose outcome is unknown
    QList<ChatDraftFile> m_files;
    QList<PlazaMessageSearchHit> m_searchHits;
    bool m_searching = false;
    std::optional<PlazaMessage> m_selectedThread;
    QList<PlazaMessage> m_threadReplies;
    QString m_threadDraft;
    QString m_threadNonce;
    QString m_threadNonceText;  // the reply text the thread nonce last went out with
    bool m_threadSending = false;
    bool m_threadLoading = false;
    quint64 m_threadGeneration = 0;
    std::optional<PlazaMessage> m_editing;
    QString m_editDraft;
    bool m_savingEdit = false;
    std::optional<PlazaMessage> m_deleting;
    bool m_showingDelete = false;
    bool m_showingNewRoom = false;
    QString m_newRoomKind = QStringLiteral("Direct message");
    QString m_newRoomName;
    QString m_newRoomPerson;
    bool m_newRoomPrivate = false;
    QSet<QString> m_newRoomMembers;
    bool m_creatingRoom = false;
    QString m_createNote;
    QList<PlazaChatPerson> m_people;
    std::optional<PlazaRoomSettings> m_roomSettings;
    QString m_settingsName;
    bool m_settingsPrivate = false;
    QSet<QString> m_settingsMembers;
    bool m_settingsArchived = false;
    bool m_savingSettings = false;
    bool m_confirmingArchive = false;
    std::optional<QString> m_loadedRoom;
    QHash<QString, PlazaMessage> m_previews;
    QHash<QString, qint64> m_previewUnread;
    bool m_showingDirectSettings = false;
    bool m_showingTeam = false;
    bool m_showingMeeting = false;
    std::optional<QString> m_gifQuery;
    QSet<QString> m_meetPick;
    bool m_startingMeeting = false;
    QString m_meetingNote;
    QHash<QString, QString> m_meetingRooms;  // picks → the room a held start turned out to have made
    QHash<QString, QString> m_directRooms;   // person → the direct room a held request turned out to have started
    std::optional<qint64> m_newFromSeq;
    QHash<QString, bool> m_postOutcomes;  // room → whether its held post was found by the last read
};
