// PlazaSupportBoardModel: the state of the support board page (the loaded board, the tab, the
// Work tab's working state and active view, the selections, the task detail, the posts feed,
// the open client, the typed texts of its forms, the busy flags and the banner), its derived
// lists (rows, groups and the count of the Work tab, recomputed only when the tasks, the working
// state or the board's day change) and its loads and actions as coroutines. No widgets.
//
// Loads: the newest request wins (a generation per load), so an older reply never replaces a
// newer one; a reload for a task or client no longer shown changes nothing, and a reload of the
// one shown keeps it on screen until the new reply replaces it. Every failure goes through
// handle(): a lost session calls the signed-out handler, any other failure becomes the banner's
// text. Actions hold `busy` (posts: `postBusy`) for their whole run, reloads included, and return
// at once while it is set.
//
// Every write is stated once in support_writes.h and sent in a flight (api/write_holds.h): it
// cannot go out again while it is on its way (from the press, also while the list it will be
// recognised in is read first), and one whose answer was lost is held in the API
// client's write holds under its action and record ("support.comment/t1") until a read that
// started after the failure shows whether it happened. Each read of the board, a task's detail,
// a client's record or the review feed hands its lists to the holds, also when its reply is no
// longer the one shown; what it tells reaches every board page (PlazaWriteHolds::settled): a
// write found lets go of what it sent (a field changed meanwhile keeps its text) and offers a
// record it made, without moving the user off what they are on. The holds outlive this page, so
// reopening a sheet or the page never lifts one, and only a read lifts them (a record that left
// its list keeps its hold: nothing is left to change on it).
#pragma once

#include "api/write_holds.h"
#include "records/support.h"
#include "support/support_task_query.h"
#include "support/support_views.h"
#include "support_board/support_writes.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;

class PlazaSupportBoardModel : public QObject {
    Q_OBJECT
public:
    PlazaSupportBoardModel(PlazaAPI& api, std::function<void()> signedOut, PlazaSupportViewMemory memory = PlazaSupportViewMemory(),
                           QObject* parent = nullptr);
    ~PlazaSupportBoardModel() override;

    // Tests: the locale that orders titles and labels.
    void setLocale(const QLocale& locale);

    // ---- the board and the frame
    const std::optional<PlazaSupportBoard>& board() const { return m_board; }
    QList<PlazaSupportSavedView> savedViews() const;
    const QString& tab() const { return m_tab; }
    void setTab(const QString& tab);
    const QString& error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool loading() const { return m_boardLoads > 0; }
    // The signed-in support user: the board's `me`, else the session's user, else empty.
    QString meID() const;
    bool isAdmin() const;
    bool canApprove() const { return m_board && m_board->me && m_board->me->can_approve.value_or(false); }
    // The tab buttons offered: Work, Posts, Clients, Recurring, then Websites and Portals by area.
    QStringList tabButtons() const;
    // The header's title and subtitle for the tab in front.
    QString headerTitle() const;
    QString headerSubtitle() const;
    // The item ids of the clients the user may change (the portals pane's access).
    QStringList writableItemIDs() const;

    // ---- the Work tab's view
    const PlazaSupportViewState& viewState() const { return m_viewState; }
    void setViewState(const PlazaSupportViewState& state);
    const QString& activeViewID() const { return m_activeViewID; }
    const std::optional<QString>& defaultViewID() const { return m_defaultViewID; }
    std::optional<PlazaSupportSavedView> activeSaved() const;
    PlazaSupportViewState activeBaseState() const;
    QStringList viewChanges() const { return m_viewState.changes(activeBaseState()); }
    QString currentViewName() const;
    QString currentViewSymbol() const;
    bool isEditable(const PlazaSupportSavedView& view) const;
    void applyView(const QString& id);
    void resetView() { setViewState(activeBaseState()); }
    void setDefaultView();
    void clearDefaultView();
    QList<PlazaSupportFilterChip> chips() const;
    void removeChip(const PlazaSupportFilterChip& chip);
    void clearFilters();
    // The empty list's "Clear filters": the filters, then the search text.
    void clearFiltersAndSearch();

    // ---- derived rows (indexes into the board's tasks)
    const PlazaSupportTaskIndex* index() const { return m_index.get(); }
    // Changes whenever the index is made anew (a new board, another locale): what was measured
    // of its tasks by position no longer holds.
    quint64 indexStamp() const { return m_indexStamp; }
    const QList<int>& visibleRows() const { return m_visible; }
    const QList<PlazaSupportTaskQuery::IndexGroup>& groups() const { return m_groups; }
    const QList<PlazaSupportTaskQuery::IndexGroup>& meSections() const { return m_meSections; }
    int visibleCount() const { return int(m_visible.size()); }
    // "1 task", "12 tasks".
    static QString countText(int n);
    bool isLate(const PlazaSupportTask& task) const;
    // The posts section of the list: shown while the status filter holds "Needs review".
    bool showsPostsSection() const;

    // ---- selection and detail
    const std::optional<QString>& selectedTask() const { return m_selectedTask; }
    void setSelectedTask(const std::optional<QString>& id);
    std::optional<PlazaSupportTask> task() const;
    // The board's post the selection names: a post row's selection value is its list id (the
    // client and the post's id, since post ids are unique only within a client).
    std::optional<PlazaSupportPost> post() const;
    const std::optional<PlazaSupportTaskDetail>& selectedDetail() const { return m_detail; }
    bool headerWritable(const PlazaSupportTask& task) const;
    // Why the header's status and priority cannot be changed (the client is read-only for this
    // user, or not on the board); empty when they can.
    QString headerLockReason(const PlazaSupportTask& task) const;

    // ---- calendar
    QDate calendarMonth() const { return m_calendarMonth; }
    QDate selectedCalendarDate() const { return m_calendarDate; }
    bool calendarNoDate() const { return m_calendarNoDate; }
    // The 42 days of the grid, starting on the locale's first weekday.
    QList<QDate> calendarDays() const;
    static QString calendarKey(const QDate& date);
    void shiftCalendarMonth(int months);
    void calendarToday();
    void chooseCalendarDay(const QDate& day);
    void chooseNoDueDate();
    // Visible tasks per day key, made once per change of the rows.
    int dayCount(const QString& key) const { return m_dayCounts.value(key); }
    QList<int> calendarRows() const;

    // ---- typed texts of the forms (kept across selection changes)
    QString subtaskTitle, manualMinutes, timeNote, supportComment;
    QString newTitle, newClient, newTaskError;
    QString saveViewName, viewSheetError;
    bool saveViewShared = false;
    QString postNote;
    QString clientNote, taskComment;
    std::optional<QString> commentTaskID;
    QString recurringClient, recurringKind = QStringLiteral("social"), recurringTitle = QStringLiteral("Social post"),
                             recurringDays = QStringLiteral("7"), recurringFirstDue;

    // Whole minutes 1-1440 (strict integer, optional sign), or none.
    static std::optional<qint64> minutesValue(const QString& text);
    // Days 1-365 by the same rule, or none.
    static std::optional<qint64> recurringDaysValue(const QString& text);
    // A strict "YYYY-MM-DD" that survives a parse and format round trip.
    static bool isStrictDay(const QString& text);
    bool canLogTime() const { return !m_busy && minutesValue(manualMinutes).has_value(); }
    bool canAddRecurring() const;
    void chooseRecurringKind(const QString& kind);
    // The first writable client with a key (the form's default), else empty.
    QString firstWritableClient() const;
    void prepareRecurringForm();
    void prepareNewTask();
    // The keys the New task sheet, the save-view sheet, the recurring form and a task's new
    // subtask row would send under now (what is typed): each refuses only its own held write.
    QString newTaskKey() const;
    QString newViewKey() const;
    QString newRecurringKey() const;
    QString newSubtaskKey(const QString& parentID) const;
    void prepareCreateSheet();
    void prepareRenameSheet(const PlazaSupportSavedView& view);
    // The sheet's name check: empty, or over 60 characters as the user sees them.
    static int nameLength(const QString& name);

    // ---- posts
    const std::optional<PlazaPostsFeed>& postsFeed() const { return m_postsFeed; }
    QList<PlazaReviewPost> reviewPosts() const;
    const std::optional<QString>& selectedPostID() const { return m_selectedPostID; }
    void setSelectedPostID(const std::optional<QString>& id);
    std::optional<PlazaReviewPost> selectedReviewPost() const;
    bool isRead(const PlazaReviewPost& post) const;
    bool postBusy() const { return m_postBusy; }
    const QString& postNotice() const { return m_postNotice; }
    void dismissPostNotice();
    bool postsLoading() const { return m_postLoads > 0; }

    // ---- clients
    const std::optional<QString>& selectedClientKey() const { return m_selectedClientKey; }
    void setSelectedClientKey(const std::optional<QString>& key);
    const std::optional<PlazaSupportClientDetail>& clientDetail() const { return m_clientDetail; }
    int openTaskCount(const QString& clientKey) const;

    // ---- loads (never throw)
    QCoro::Task<void> load();
    QCoro::Task<void> loadPosts();
    QCoro::Task<void> loadTaskDetail(std::optional<QString> id);
    QCoro::Task<void> loadClient(std::optional<QString> key);
    // The first appearance: the tab from the route, then the board.
    QCoro::Task<void> start(QString initialTab);

    // ---- actions (never throw)
    // True when the sheet closes (the task was created).
    QCoro::Task<bool> createTask();
    QCoro::Task<void> update(PlazaSupportTask task, QString field, QString value);
    QCoro::Task<void> addSubtask(PlazaSupportTask parent);
    // Attaches a file the user chose: the size is checked before anything is read.
    QCoro::Task<void> attachFile(PlazaSupportTask task, QString path);
    // Downloads a file; the bytes (none when it failed).
    QCoro::Task<std::optional<QByteArray>> downloadFile(PlazaSupportFile file);
    QCoro::Task<void> changeTimer(PlazaSupportTask task, QString action);
    QCoro::Task<void> logTime(PlazaSupportTask task);
    QCoro::Task<void> commentOnTask(PlazaSupportTask task);
    // The view sheet: create (no view) or rename of a saved view. True when the sheet closes.
    QCoro::Task<bool> saveView(std::optional<PlazaSupportSavedView> rename);
    QCoro::Task<void> updateView(PlazaSupportSavedView view);
    QCoro::Task<void> deleteView(PlazaSupportSavedView view);
    QCoro::Task<void> markRead(PlazaReviewPost post);
    // True when the decision went through.
    QCoro::Task<bool> decide(PlazaReviewPost post, bool approve, QString note);
    // True when the deliverable was added.
    QCoro::Task<bool> addRecurring();
    QCoro::Task<void> stopRecurring(PlazaSupportRecurring recurring);
    QCoro::Task<void> saveTaskComment(QString taskID);
    QCoro::Task<void> saveClientNote();

    // ---- writes whose answer was lost
    // The key a write is held under: "support." + action + "/" + record.
    static QString heldKey(const QString& action, const QString& record = {}) { return PlazaSupportWrites::key(action, record); }
    // The list a task's time entries are read from (a held time log is recognised there).
    static QString timesList(const QString& taskID) { return PlazaSupportLists::times(taskID); }
    bool isHeld(const QString& key) const;
    // A record a create made whose answer was lost, found by a later read: the page says so and
    // offers to open it (it never moves the user off what they are on).
    struct Found {
        enum class Kind { task, view };
        Kind kind = Kind::task;
        QString id;
        QString text;  // "“Monthly report” was created."
    };
    const std::optional<Found>& found() const { return m_found; }
    // Opens the found record (the task in the Work tab, or the view) and lets go of the offer.
    void openFound();
    void dismissFound();

    // The failure handler: signed out → the handler; else the banner's text.
    void handle(const std::exception_ptr& error);
    // The text a failure shows.
    static QString describe(const std::exception_ptr& error);
    void setError(const QString& text);

    // The benchmark's way in: shows a board as a load's reply would.
    void showBoard(PlazaSupportBoard board);

    // Runs a task that catches everything itself, from a slot.
    static void spawn(QCoro::Task<void>&& task);

signals:
    void boardChanged();
    void tabChanged();
    void errorChanged();
    void busyChanged();
    void viewChanged();  // working state, active view or default view
    void rowsChanged();
    void selectionChanged();
    void detailChanged();
    void calendarChanged();
    void postsChanged();
    void clientChanged();
    void formsChanged();  // typed texts and form errors set by the model
    // The tab asked to open another screen ("Chat", "Work plan", "Market Scan").
    void openScreen(const QString& tab);
    // A hold on a write of this page was lifted by a read; `happened` when the read showed
    // the write (a sheet whose write it was then closes).
    void writeSettled(const QString& key, bool happened);
    // A write was held or its hold lifted (the controls that start it follow).
    void heldChanged();
    void foundChanged();

private:
    void applyBoard(PlazaSupportBoard board);
    void recompute();
    void remember();
    void setBusy(bool on);
    // After a write to a task: the board, then the task's card (when the model still lives).
    QCoro::Task<void> reloadBoardAndTask(QString taskID);
    void setViewStateQuiet(const PlazaSupportViewState& state);

    // Shows a write's text: in `sheetError` when given, else in the banner.
    void say(const QString& text, QString* sheetError = nullptr);
    // What each read shows of the lists held writes are stated on (support_writes.h); also for
    // a reply no longer shown, since a hold belongs to its record, not to what is on screen.
    void settleBoardHolds(const PlazaSupportBoard& board, quint64 stamp);
    void settleDetailHolds(const PlazaSupportTaskDetail& detail, quint64 stamp);
    void settleClientHolds(const PlazaSupportClientDetail& detail, quint64 stamp);
    void settlePostHolds(const PlazaPostsFeed& feed, quint64 stamp);
    // What a read told about a held write (PlazaWriteHolds::read): the banner (or the sheet's
    // line where the notice stood) says it, and a write that happened lets go of what it sent
    // and opens the record it made.
    void applyReading(const PlazaWriteReading& reading);
    // What a write that did not go through leaves: a lost session calls the handler; a refusal
    // shows the service's text, an unclear result the write's notice (in `sheetError` when given).
    void reportLanding(PlazaWriteFlight::Landing landing, const std::exception_ptr& error, const PlazaWrite& write,
                       QString* sheetError = nullptr);
    // A task's detail as the press saw it (the one shown), else read just before the write;
    // none when that read failed (its failure shows).
    QCoro::Task<std::optional<PlazaSupportTaskDetail>> detailBefore(QString taskID);
    // The same for a client's record.
    QCoro::Task<std::optional<PlazaSupportClientDetail>> clientBefore(QString clientKey);
    void offer(Found found);
    // A deliverable stopped (what stopRecurring's write kept of it): its add may go again.
    void forgetRecurringAdd(const QJsonObject& stopped);
    // Clears a field only when it still holds what a write sent.
    static bool clearIfSent(QString& field, const QString& sent);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaSupportViewMemory m_memory;
    QLocale m_locale;

    std::optional<PlazaSupportBoard> m_board;
    std::unique_ptr<PlazaSupportTaskIndex> m_index;
    quint64 m_indexStamp = 0;
    QString m_tab = QStringLiteral("Work");
    QString m_error;
    bool m_busy = false;
    int m_boardLoads = 0;
    quint64 m_boardGeneration = 0;

    PlazaSupportViewState m_viewState;
    QString m_activeViewID = QStringLiteral("everything");
    std::optional<QString> m_defaultViewID;
    bool m_restoredView = false;

    QList<int> m_visible;
    QList<PlazaSupportTaskQuery::IndexGroup> m_groups;
    QList<PlazaSupportTaskQuery::IndexGroup> m_meSections;
    QHash<QString, int> m_dayCounts;
    int m_noDateCount = 0;

    std::optional<QString> m_selectedTask;
    std::optional<PlazaSupportTaskDetail> m_detail;
    quint64 m_detailGeneration = 0;

    QDate m_calendarMonth;
    QDate m_calendarDate;
    bool m_calendarNoDate = false;

    std::optional<PlazaPostsFeed> m_postsFeed;
    std::optional<QString> m_selectedPostID;
    QSet<QString> m_openedPostIDs;
    bool m_postBusy = false;
    QString m_postNotice;
    int m_postLoads = 0;
    quint64 m_postsGeneration = 0;

    std::optional<Found> m_found;

    std::optional<QString> m_selectedClientKey;
    std::optional<PlazaSupportClientDetail> m_clientDetail;
    quint64 m_clientGeneration = 0;

public:
    int noDateCount() const { return m_noDateCount; }
};
