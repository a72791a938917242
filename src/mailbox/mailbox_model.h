// The Email screen's state and operations: the user's Google mailbox through the service's
// mail RPC. Folders, the thread list with paging and search, the selected thread parsed off
// the UI thread, thread actions, remote pictures through the signed proxy, attachments, the
// composer with its send queue and undo, the agent's reply drafts and questions about a
// thread. Main thread only; every operation that waits for the service checks afterwards
// that the model still exists and that its result is still wanted (folder, search, selected
// thread, generation), and drops it otherwise. No widget: the view draws this state.
#pragma once

#include "mail/reader/mail_document.h"
#include "mail/view/mail_document_view.h"
#include "mailbox/mail_send_hold.h"
#include "records/mail.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NativeAuth;
class PlazaAPI;
class PlazaClipboard;
class PlazaClock;
class PlazaFileDialogs;
class PlazaUrlOpener;
class QWidget;
struct PlazaMailAction;

struct PlazaMailFolder {
    QString id;
    QString title;
    QString symbol;
};

// The remote-picture state of one message.
struct PlazaMailImageLoad {
    enum class State { idle, loading, shown, failed };
    State state = State::idle;
    QString message;  // failed: the text to show
    bool operator==(const PlazaMailImageLoad&) const = default;
};

// One file attached to the composer.
struct PlazaMailDraftFile {
    QUuid id;
    QString name;
    QByteArray data;
};

// One picked file read for a composition that already holds `count` files of `total` bytes. Its
// size is checked from the file's metadata before anything is read, and reading stops one byte
// past the room left, so a huge or growing file is never read whole.
struct PlazaMailFileRead {
    enum class Outcome { attached, overLimit, grewPastLimit, unreadable };
    Outcome outcome = Outcome::unreadable;
    PlazaMailDraftFile file;  // attached
    QString reason;           // unreadable: the system's description
};
PlazaMailFileRead plazaMailReadFile(const QString& path, qsizetype count, qint64 total);

// The limits of files a composition may carry.
inline constexpr int kPlazaMailComposerMaxFiles = 20;
inline constexpr qint64 kPlazaMailComposerMaxBytes = 18874368;
inline constexpr qint64 kPlazaMailInlineImageMaxBytes = 5242880;
inline constexpr int kPlazaMailRemoteImageBatch = 60;

class PlazaMailboxModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        NativeAuth* auth = nullptr;
        PlazaFileDialogs* files = nullptr;
        PlazaClipboard* clipboard = nullptr;
        PlazaUrlOpener* urls = nullptr;  // none: nothing opens
        PlazaClock* clock = nullptr;     // none: the system clock
    };
    PlazaMailboxModel(PlazaAPI& api, Services services, std::function<void()> signedOut, QObject* parent = nullptr);
    ~PlazaMailboxModel() override;

    static const QList<PlazaMailFolder>& folders();
    // The Gmail web client's mail page.
    static QUrl gmailAddress();

    // ---- State (read by the view) ----
    const std::optional<PlazaMailStatus>& status() const { return m_status; }
    const QString& folder() const { return m_folder; }
    const std::optional<PlazaMailInbox>& inbox() const { return m_inbox; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    const std::optional<PlazaMailThread>& thread() const { return m_thread; }
    const QString& search() const { return m_search; }
    bool searchActive() const { return !m_search.trimmed().isEmpty(); }
    bool searchOpen() const { return m_searchOpen; }
    const std::optional<QString>& cursor() const { return m_cursor; }
    bool listLoading() const { return m_listLoading; }
    bool loadingMore() const { return m_loadingMore; }
    bool connecting() const { return m_connecting; }
    const QString& listError() const { return m_listError; }
    const QString& threadError() const { return m_threadError; }
    const QString& actionError() const { return m_actionError; }
    const QList<PlazaMailLabel>& labels() const { return m_labels; }
    const std::optional<QUrl>& pendingLink() const { return m_pendingLink; }

    // Reader state by message id.
    const PlazaMailDocument* document(const QString& messageID) const;
    bool isExpanded(const QString& messageID) const { return m_expanded.contains(messageID); }
    bool isQuotedOpen(const QString& messageID) const { return m_quotedOpen.contains(messageID); }
    bool isFullLength(const QString& messageID) const { return m_fullLength.contains(messageID); }
    PlazaMailImageLoad imageLoad(const QString& messageID) const { return m_imageLoads.value(messageID); }
    PlazaMailLoadedImages loadedImages(const QString& messageID) const { return m_loadedImages.value(messageID); }
    const std::optional<QString>& savingAttachment() const { return m_savingAttachment; }
    // Whether the message's images bar shows: it has a document with pictures not yet shown.
    bool showsImagesBar(const QString& messageID) const;

    // Composer.
    bool showingCompose() const { return m_showingCompose; }
    bool composerMinimized() const { return m_composerMinimized; }
    bool composerExpanded() const { return m_composerExpanded; }
    const QString& recipient() const { return m_recipient; }
    const QString& subject() const { return m_subject; }
    const QString& draft() const { return m_draft; }
    const std::optional<QString>& replyThreadID() const { return m_replyThreadID; }
    const std::optional<QString>& replyMessageID() const { return m_replyMessageID; }
    const QString& sendKey() const { return m_sendKey; }
    const std::optional<PlazaMailQueued>& queued() const { return m_queued; }
    // The recipients of the queued send as they were sent.
    const QList<QString>& queuedRecipients() const { return m_queuedRecipients; }
    bool sending() const { return m_sending; }
    bool undoing() const { return m_undoing; }
    const QList<PlazaMailDraftFile>& attachedFiles() const { return m_attachedFiles; }
    const QString& composeError() const { return m_composeError; }
    // Which composition is open: a new number each time one opens or closes.
    quint64 composition() const { return m_composition; }
    // Title of the composer card: the subject, else "Reply" or "New message".
    QString composerTitle() const;
    // The To line as sent: split at commas, each piece trimmed, blank pieces dropped.
    static QList<QString> recipients(const QString& line);
    // Send is possible from the card (trimBody) or the sheet.
    bool canSend(bool trimBody) const;

    // Agent drafts and questions.
    const QList<PlazaMailReplyDraft>& replyDrafts() const { return m_replyDrafts; }
    bool draftsEnabled() const { return m_draftsEnabled; }
    bool generating() const { return m_generating; }
    const QString& askText() const { return m_askText; }
    const QString& askNote() const { return m_askNote; }
    bool asking() const { return m_asking; }
    // The first draft of the service's list for a thread, whatever its status.
    std::optional<PlazaMailReplyDraft> replyDraft(const QString& threadID) const;
    static bool isReady(const PlazaMailReplyDraft& draft);

    // ---- Derived ----
    QString folderTitle() const;
    bool canCompose() const;
    // Sections that hold at least one thread, in server order.
    QList<const PlazaMailSection*> visibleSections() const;
    // "3 unread · 12 conversations", none without cards.
    std::optional<QString> listSummary() const;
    // Unread cards of the Inbox listed without a search; 0 otherwise.
    int unreadCount() const;
    // The reader's gates for a thread.
    bool mayOrganise(const PlazaMailThread& thread) const;
    bool maySend(const PlazaMailThread& thread) const;
    bool isPinned(const QString& threadID) const;
    // The thread's blocked trackers over its parsed messages.
    int trackerCount(const PlazaMailThread& thread) const;
    // "Subject · 2 trackers blocked".
    QString subjectTooltip(const PlazaMailThread& thread) const;
    QDateTime now() const;
    // The sign-off every new composition begins with.
    QString signatureBlock() const;

    // ---- List ----
    QCoro::Task<void> reload();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> connect();
    void start();  // the three start tasks
    void setFolder(const QString& folder);
    void chooseFolder(const QString& folder);  // the rail's rule (clears a search of the same folder)
    void chooseMailbox(const QString& folder);  // the mailbox switch's rule
    void setSearch(const QString& text);
    void submitSearch();
    void clearSearch();
    void toggleSearch();
    void select(const std::optional<QString>& threadID);
    // Moves the selection by `delta` through the visible threads; false when there are none.
    bool step(int delta);
    void refresh();  // reload, then the drafts
    // Every link activated on the screen. True when the desktop should open `url` now.
    enum class LinkResult { handled, discarded, open };
    LinkResult handleLink(const QUrl& url);
    // The answer to "Open this link?" for `url`: opens it when `open`.
    void confirmPendingLink(const QUrl& url, bool open);
    void openGmail();

    // ---- Reader ----
    QCoro::Task<void> loadThread(std::optional<QString> id);
    QCoro::Task<void> showEntire(PlazaMailMessage message);
    void toggleExpanded(const QString& messageID);
    void toggleQuoted(const QString& messageID);
    void copySenderAddress(const PlazaMailMessage& message);
    void closeThread();

    // ---- Actions ----
    QCoro::Task<void> perform(PlazaMailAction action, QString threadID);
    void reply(const PlazaMailThread& thread, const PlazaMailMessage* message, const std::optional<QString>& body);
    void forward(const PlazaMailMessage& message, const PlazaMailThread& thread);
    void newMessage();
    void openInGmail(const QString& threadID);
    // The snooze presets for now.
    QList<QPair<QString, QDateTime>> snoozeTimes() const;

    // ---- Pictures and attachments ----
    QCoro::Task<void> showImages(PlazaMailMessage message, QString threadID);
    QCoro::Task<void> saveAttachment(PlazaMailAttachment attachment, QString messageID, QString threadID,
                                     QWidget* dialogParent = nullptr);

    // ---- Composer ----
    void setRecipient(const QString& text);
    void setSubject(const QString& text);
    void setDraft(const QString& text);
    void setComposerMinimized(bool minimized);
    void setComposerExpanded(bool expanded);
    void closeComposer();
    // Picks files through the open dialog and attaches them all or none.
    void pickFiles(QWidget* dialogParent = nullptr);
    // Attaches files by path (the picker's second half): sizes checked before reading.
    void attachPaths(const QStringList& paths);
    void removeFile(const QUuid& id);
    QCoro::Task<void> send(bool trimBody = true);
    QCoro::Task<void> undoSend(PlazaMailQueued queued);

    // ---- Agent ----
    QCoro::Task<void> loadDrafts();
    QCoro::Task<void> skipDraft(PlazaMailReplyDraft draft);
    void editDraft(const PlazaMailReplyDraft& draft, const PlazaMailThread& thread);
    // The card's Send: the draft as it is, once. Refused while its send is on its way and after
    // it went out (a clear answer, or a read that found it).
    QCoro::Task<void> sendDraft(PlazaMailReplyDraft draft, PlazaMailThread thread);
    // Whether the card offers Send for the draft now.
    bool maySendDraft(const PlazaMailReplyDraft& draft) const;
    // Whether the draft went out from its card.
    bool draftSent(const PlazaMailReplyDraft& draft) const;
    QCoro::Task<void> generateReply();
    void setAskText(const QString& text);
    void clearAskNote();
    QCoro::Task<void> ask(PlazaMailThread thread);
    // Seconds between two polls of the drafts while a reply is generated (tests shorten it).
    void setPollInterval(int ms) { m_pollMs = ms; }
    // How long after an unclear send a read of the mailbox can show that it did not go out
    // (tests shorten it, with a sandbox that sends at once).
    void setSendSettle(int ms) { m_sendSettleMs = ms; }

    // Starts a task that nobody awaits; it catches everything itself.
    static void spawn(QCoro::Task<void>&& task);

signals:
    void listChanged();      // status, folder, search, list, paging, list error
    void selectionChanged();
    void readerChanged();    // the shown thread, its documents, images, errors
    void composerChanged();  // a composition opened, closed or changed state
    void composerFieldsChanged();
    void draftsChanged();
    void askChanged();
    void labelsChanged();
    void pendingLinkChanged();

private:
    void setListLoading(bool on);
    QList<QString> cardIDs() const;
    // Stops the parse of the thread being read (the user left it); its result is dropped.
    void cancelParse();
    // `threadMessages`: a reply's thread as the composition saw it; none for a new message
    // (Sent is read for it).
    void openComposition(QString recipient, QString subject, QString draft, std::optional<QString> replyThread,
                         std::optional<QString> replyMessage, std::optional<QStringList> threadMessages);
    // What a send of the open composition carries, and the hold it falls under.
    plaza::mailbox::OutgoingMail outgoing() const;
    QString composerHoldKey() const;
    // The send of the open composition; `card`: sent from the draft card.
    QCoro::Task<void> sendComposition(bool trimBody, std::optional<PlazaMailReplyDraft> card);
    // Reads Sent for a new message's composition (what is there before it is sent).
    QCoro::Task<void> readSentBefore();
    // Reads the mailbox when a held send of the open composition can be told about.
    void scheduleComposerCheck(bool again = false);
    QCoro::Task<void> checkComposerHold();
    // What a read (this screen's or another's) told about a held send.
    void applySendReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    Services m_services;
    std::function<void()> m_signedOut;

    std::optional<PlazaMailStatus> m_status;
    QString m_folder = QStringLiteral("smart");
    std::optional<PlazaMailInbox> m_inbox;
    std::optional<QString> m_selectedID;
    std::optional<PlazaMailThread> m_thread;
    QString m_search;
    bool m_searchOpen = false;
    std::optional<QString> m_cursor;
    bool m_listLoading = false;
    int m_listLoads = 0;
    bool m_loadingMore = false;
    bool m_connecting = false;
    QString m_listError;
    QString m_threadError;
    QString m_actionError;
    QList<PlazaMailLabel> m_labels;
    std::optional<QUrl> m_pendingLink;

    // The parses of the selected thread's bodies share this flag; leaving the thread sets it.
    std::shared_ptr<std::atomic<bool>> m_parseCancel;
    QString m_parseThreadID;
    QHash<QString, PlazaMailDocument> m_documents;
    QSet<QString> m_expanded;
    QSet<QString> m_quotedOpen;
    QSet<QString> m_fullLength;
    QHash<QString, PlazaMailImageLoad> m_imageLoads;
    QHash<QString, PlazaMailLoadedImages> m_loadedImages;
    std::optional<QString> m_savingAttachment;

    bool m_showingCompose = false;
    bool m_composerMinimized = false;
    bool m_composerExpanded = false;
    QString m_recipient;
    QString m_subject;
    QString m_draft;
    std::optional<QString> m_replyThreadID;
    std::optional<QString> m_replyMessageID;
    QString m_sendKey;
    std::optional<PlazaMailQueued> m_queued;
    std::optional<QString> m_queuedDraft;  // the agent draft m_queued sent from its card, if any
    QList<QString> m_queuedRecipients;
    bool m_sending = false;
    bool m_undoing = false;
    QList<PlazaMailDraftFile> m_attachedFiles;
    QString m_composeError;
    quint64 m_composition = 0;  // which composition a send or undo belongs to
    QByteArray m_sentWith;      // what the composition's key was last sent with
    // What the composition's send is told apart from: the reply thread's messages, or Sent's
    // threads (read when a new message opens); none until known.
    std::optional<QStringList> m_sendBefore;
    QString m_undoUnclear;      // the send id whose last undo had no clear answer
    QTimer m_checkTimer;        // the next read of a held send
    bool m_checking = false;
    int m_sendSettleMs = int(plaza::mailbox::kSendQueueSettleMs);

    QList<PlazaMailReplyDraft> m_replyDrafts;
    QSet<QString> m_sentDrafts;  // drafts a read found sent from their card
    bool m_draftsEnabled = false;
    bool m_generating = false;
    // The composition whose reply Quill was asked to draft (the request reached it): Generate
    // asks once per reply being written; a reply opened anew may ask again.
    quint64 m_generatedFor = 0;
    QString m_askText;
    QString m_askNote;
    bool m_asking = false;
    int m_pollMs = 3000;
};
