// PlazaWorkPlanModel: the state of the work plan page for every tab (the viewer's tabs, the
// selected tab, each tab's record, the pickers, the dialer's lead page, card and outcome form,
// the sheets' fields, the busy flag and the message line) and its operations: loadViewer(),
// loadTab() (the one tab loader) and the tabs' writes. No widgets.
//
// Replies are applied only while they still answer the current question: each tab's loads and
// the writes' reloads carry a generation, and a plan, snapshot or lead page asked for a person,
// teammate, list, search or offset no longer chosen is dropped. Each write is stated once
// (work_plan_writes.h) and sent in a flight on the API client's write holds: an unclear result
// is held under the action and its record ("workplan.call/<lead>"), the page shows the hold's
// notice and refuses that action on that record, also after the page is closed and opened
// again, until a read that started after the failure finds the write or shows it did not happen
// (every read of the lists concerned tells, also one whose reply is stale for the page). A write
// no read can tell about (a live call) is lifted by the user ("I checked"). The service's refusal
// and a lost session hold nothing.
#pragma once

#include "api/write_holds.h"
#include "records/market.h"
#include "records/sales.h"
#include "records/status.h"
#include "records/workplan.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>

class PlazaAPI;

class PlazaWorkPlanModel : public QObject {
    Q_OBJECT
public:
    // One company worth a proposal: a finished market scan and one of its prospects with gaps.
    struct Suggestion {
        PlazaMarketScan scan;
        PlazaMarketReport::Prospect prospect;
        QString id() const { return scan.id + QLatin1Char(':') + prospect.name + prospect.summary; }
        QString pitch() const;
        bool operator==(const Suggestion& o) const { return id() == o.id(); }
    };

    struct Handoffs {
        std::function<void()> openChat;
        std::function<void()> openSupport;
        std::function<void()> openPostApprovals;
        std::function<void()> openMarketScan;
    };

    // What the live-call confirmation names: the lead on the card when it opened.
    struct CallTarget {
        QString id;
        QString name;
        QString phone;
        bool operator==(const CallTarget&) const = default;
    };

    // The notice that a live call started (kept in `error`, shown as a notice).
    static QString callStartedNotice() { return QStringLiteral("Call started. Record the outcome when it ends."); }
    // The lead lists and outcomes of the dialer's pickers: (label, id).
    static const QList<std::pair<QString, QString>>& leadLists();
    static const QList<std::pair<QString, QString>>& outcomes();
    // The symbol of a tab name.
    static QString symbol(const QString& tab);
    // The loading title of a content tab; empty for any other name.
    static QString loadingTitle(const QString& tab);
    static bool isContentTab(const QString& tab);

    // `created`: when the page's state is made (the sheets' times start an hour later);
    // `selfID`: the signed-in user's id (left out of the person picker).
    PlazaWorkPlanModel(PlazaAPI& api, Handoffs handoffs, std::function<void()> signedOut, QDateTime created,
                       QString selfID, QObject* parent = nullptr);
    ~PlazaWorkPlanModel() override;

    // ---- state
    const std::optional<PlazaTeamPlanViewer>& viewer() const { return m_viewer; }
    const QString& tab() const { return m_tab; }
    const std::optional<PlazaWorkPlan>& plan() const { return m_plan; }
    const QString& person() const { return m_person; }
    const std::optional<PlazaAdminTasks>& tasks() const { return m_tasks; }
    const std::optional<PlazaCallsPage>& calls() const { return m_calls; }
    const std::optional<PlazaTeamSnapshot>& team() const { return m_team; }
    const QString& teamPerson() const { return m_teamPerson; }
    const std::optional<PlazaStatusSnapshot>& status() const { return m_status; }
    const std::optional<QList<Suggestion>>& suggestions() const { return m_suggestions; }
    const std::optional<PlazaSalesConfig>& salesConfig() const { return m_salesConfig; }
    const std::optional<PlazaSalesLeads>& leads() const { return m_leads; }
    const QString& leadList() const { return m_leadList; }
    const QString& leadSearch() const { return m_leadSearch; }
    const std::optional<QString>& selectedLeadID() const { return m_selectedLeadID; }
    const std::optional<PlazaSalesLeadDetail>& leadDetail() const { return m_leadDetail; }
    const QString& outcome() const { return m_outcome; }
    const QString& outcomeNotes() const { return m_outcomeNotes; }
    const QDateTime& callbackDate() const { return m_callbackDate; }
    // The id of the live call started for the lead on the card and not yet followed by a saved
    // outcome; none for any other lead.
    std::optional<QString> lastCallID() const;
    bool showCallConfirm() const { return m_showCallConfirm; }
    const std::optional<QString>& selectedCall() const { return m_selectedCall; }
    const QString& note() const { return m_note; }
    const QString& title() const { return m_title; }
    const QDateTime& due() const { return m_due; }
    bool showReminder() const { return m_showReminder; }
    bool showTask() const { return m_showTask; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    // The error to show as a failure (the call-started notice is none).
    QString failure() const { return m_error == callStartedNotice() ? QString() : m_error; }
    // Writes of this page that may have happened without an answer and are still held: what to
    // check, in the order they failed.
    QStringList unclearNotices() const;
    struct Held {
        QString key;
        QString notice;
        bool liftable = false;  // no read can tell: the user lifts it once they have looked
    };
    QList<Held> held() const;
    // "I checked" on a hold no read can tell about.
    void liftHeld(const QString& key);
    // What a read told about a held write (it happened, or it did not); emptied by a tab load.
    const QString& notice() const { return m_notice; }

    // ---- derived
    QString headerTitle() const { return m_tab.isEmpty() ? QStringLiteral("Work plan") : m_tab; }
    bool tabIsMore() const;
    // The person picker's options (label, id): "My plan", then the plan's people but the user.
    QList<std::pair<QString, QString>> personOptions() const;
    const PlazaCall* shownCall() const;
    bool canStartCall() const;
    bool canSaveOutcome() const;
    bool canAddNote() const;
    bool canCreateReminder() const;
    bool canCreateTask() const;
    // Why the reminder or the task sheet refuses Create: the notice of its held creation.
    QString sheetHold(bool task) const;
    // "Done" on an entry of `person`'s plan, and a task's status menu.
    bool canComplete(const PlazaWorkEntry& entry, const QString& person) const;
    bool canChangeTask(const PlazaAdminTask& task) const;
    // The lead on the card as the live-call confirmation names it; none without a card.
    std::optional<CallTarget> callTarget() const;

    // ---- changes from the widget
    // Selecting a tab: a hand-off calls its action; a new content tab starts loadTab().
    void setTab(const QString& tab);
    void setPerson(const QString& id);       // reloads the tab when it changes
    void setTeamPerson(const QString& id);   // reloads the tab when it changes
    void setLeadList(const QString& id);     // loads offset 0 when it changes
    void setLeadSearch(const QString& text); // typing loads nothing
    void submitLeadSearch();                 // Return: offset 0
    void setSelectedLeadID(const std::optional<QString>& id);  // opens the lead's card
    void setOutcome(const QString& value);
    void setOutcomeNotes(const QString& text);
    void setCallbackDate(const QDateTime& at);
    void setSelectedCall(const std::optional<QString>& id);
    void setNote(const QString& text);
    void setTitle(const QString& text);
    void setDue(const QDateTime& at);
    void setShowReminder(bool on);
    void setShowTask(bool on);
    void setShowCallConfirm(bool on);
    void previousLeads();
    void nextLeads();
    bool hasPager() const;
    bool canGoBack() const;
    bool canGoOn() const;

    // ---- operations (never throw)
    QCoro::Task<void> loadViewer();
    QCoro::Task<void> loadTab();
    // Marks an entry of `person`'s plan done (the person whose plan the row was drawn from;
    // empty: the plan shown on Follow up), then reloads Follow up.
    QCoro::Task<void> complete(PlazaWorkEntry entry, QString person = {});
    QCoro::Task<void> createReminder();
    QCoro::Task<void> changeTask(PlazaAdminTask task, QString status);
    QCoro::Task<void> createTask();
    QCoro::Task<void> addNote(PlazaCall call);
    QCoro::Task<void> loadLeads(qint64 offset);
    QCoro::Task<void> loadLead(std::optional<QString> id);
    // Starts the live call the confirmation named. Refused, with a message, when the card no
    // longer shows that lead with that number.
    QCoro::Task<void> startCall(CallTarget target);
    // Says that no call was placed because the card no longer shows `target`.
    void refuseCall(const CallTarget& target);
    QCoro::Task<void> saveOutcome();
    // What a tab load does with its reply (also the benchmark's way in).
    void showPlan(PlazaWorkPlan plan);
    void showCalls(PlazaCallsPage page);

    // Started and not awaited (buttons, the widget's actions).
    void start(QCoro::Task<void>&& task);

    // The time form the service takes: UTC, whole seconds, "Z".
    static QString wireTime(const QDateTime& at);
    // A time of the service as shown: one that carries "Z" or an offset in local time
    // ("YYYY-MM-DD HH:MM"); any other text (a day alone, a zone-less time) as its first 16
    // characters, never shifted.
    static QString shownTime(const QString& text);
    // The day of a time: local for one with a zone, else the first 10 characters.
    static QString shownDay(const QString& text);
    // "3m 7s" of whole seconds.
    static QString durationText(qint64 seconds);

    // The records whose change redraws a list or card (the rest redraws on changed()).
    enum class Part { viewer, plan, tasks, calls, team, status, suggestions, leads, lead };
    Q_ENUM(Part)

signals:
    void changed();
    // A record was replaced (emitted before changed()).
    void partChanged(PlazaWorkPlanModel::Part part);

private:
    // Reports a failure of a load: the signed-out handler, or the message into `error`.
    void report(const std::exception_ptr& error);
    // What a write that did not go through leaves: a lost session calls the handler; a refusal
    // shows the service's message; an unclear result shows the hold's notice (held()).
    void reportLanding(PlazaWriteFlight::Landing landing, const std::exception_ptr& error);
    bool canSendKey(const QString& key) const;
    // What reads (of any screen on this client) told about held writes: the notice says it, and
    // a write that happened lets go of what it sent (only where the field still holds it).
    void applyReadings(const QList<PlazaWriteReading>& readings);
    // The rows of a lead read that can tell about their leads' held outcomes; a row that cannot
    // (its attempts moved by more than the outcome sent) marks its hold as one the user lifts.
    static QList<PlazaSeen> tellingRows(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaSeen>& rows);
    // A held outcome of `lead` no read can tell about any more: its notice says what to check and
    // the user may lift it ("I checked").
    static void outcomeUntold(PlazaWriteHolds& holds, const QString& lead);
    // The lead rows a page did not show whose held outcomes are read where the leads went.
    QCoro::Task<void> readLeadsWhereTheyWent(QStringList leads);
    // An outcome of `leadID` is known to be recorded (saved, or a read showed it): its call is
    // over, and the notes sent with it leave the form.
    void outcomeRecorded(const QString& leadID, const QString& sentNotes, bool endsCall);
    QString reminderPerson() const;
    void setBusy(bool on);
    void setError(const QString& text);
    void emitChanged() { emit changed(); }

    // Awaits one load's reply: its value while the model lives and `current` (asked only then)
    // says it still answers the question; a failure is reported; nothing when dropped. `read`
    // gets every reply while the model lives, current or not (the holds it tells about).
    template <class T>
    QCoro::Task<std::optional<T>> fetch(QCoro::Task<T> request, std::function<bool()> current,
                                        std::function<void(const T&)> read = {});
    // The end of a creation from a sheet (reminder, task), the page busy: once done the sheet
    // closes, the title clears (unless more was typed meanwhile) and `reload` runs; an unclear
    // answer closes the sheet too, its title kept, and the hold refuses that creation. Clears
    // the busy flag.
    QCoro::Task<void> finishSheetCreation(PlazaWriteFlight::Landing landing, std::exception_ptr failure, bool PlazaWorkPlanModel::*shown,
                                          QString typed, QCoro::Task<void> (PlazaWorkPlanModel::*reload)());

    QCoro::Task<void> loadSuggestions(quint64 generation);
    QCoro::Task<void> reloadPlan();
    QCoro::Task<void> reloadTasks();
    QCoro::Task<void> reloadCalls();
    QCoro::Task<void> reloadTeam();
    // Shows a page of leads; the lead whose card to open when the selection moved.
    std::optional<QString> applyLeads(PlazaSalesLeads page);

    PlazaAPI& m_api;
    Handoffs m_handoffs;
    std::function<void()> m_signedOut;
    QString m_selfID;

    std::optional<PlazaTeamPlanViewer> m_viewer;
    QString m_tab;
    std::optional<PlazaWorkPlan> m_plan;
    QString m_person;
    std::optional<PlazaAdminTasks> m_tasks;
    std::optional<PlazaCallsPage> m_calls;
    std::optional<PlazaTeamSnapshot> m_team;
    QString m_teamPerson;
    std::optional<PlazaStatusSnapshot> m_status;
    std::optional<QList<Suggestion>> m_suggestions;
    std::optional<PlazaSalesConfig> m_salesConfig;
    std::optional<PlazaSalesLeads> m_leads;
    QString m_leadList = QStringLiteral("queue");
    QString m_leadSearch;
    std::optional<QString> m_selectedLeadID;
    std::optional<PlazaSalesLeadDetail> m_leadDetail;
    QString m_outcome = QStringLiteral("no_answer");
    QString m_outcomeNotes;
    QDateTime m_callbackDate;
    // The pending live call: the lead it was started for and its id.
    std::optional<std::pair<QString, QString>> m_pendingCall;
    bool m_showCallConfirm = false;
    std::optional<QString> m_selectedCall;
    QString m_note;
    QString m_title;
    QDateTime m_due;
    bool m_showReminder = false;
    bool m_showTask = false;
    bool m_busy = false;
    QString m_error;
    QString m_notice;

    // Generations: the newest load of each kind wins.
    quint64 m_viewerGen = 0;
    quint64 m_planGen = 0;
    quint64 m_tasksGen = 0;
    quint64 m_callsGen = 0;
    quint64 m_teamGen = 0;
    quint64 m_statusGen = 0;
    quint64 m_suggestionsGen = 0;
    quint64 m_configGen = 0;
    quint64 m_leadsGen = 0;
    quint64 m_leadGen = 0;
};
