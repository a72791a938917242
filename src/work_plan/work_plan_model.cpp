#include "work_plan/work_plan_model.h"

#include "api/errors.h"
#include "api/market_scan.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "api/sales.h"
#include "api/workplan.h"
#include "records/service_time.h"
#include "screenkit/settle.h"
#include "work_plan/work_plan_writes.h"

#include <QTimeZone>
#include <algorithm>

namespace {

const QString kFollowUp = QStringLiteral("Follow up");
const QString kTasks = QStringLiteral("Our tasks");
const QString kCalls = QStringLiteral("Call listening");
const QString kDialer = QStringLiteral("Dialer");
const QString kTeam = QStringLiteral("Team");
const QString kStatus = QStringLiteral("Status report");
const QString kSuggestions = QStringLiteral("Company suggestions");

constexpr qint64 kPageStep = 50;
constexpr int kMaxScans = 6;

// The holds of this page's writes, by action and record (work_plan_writes.h). Every key starts
// with kHeld.
const QString kHeld = QStringLiteral("workplan.");
using namespace PlazaWorkPlanWrites;

// Pages of all leads read, at most, to find a lead whose outcome is held (50 leads a page).
constexpr int kMaxLeadPages = 200;

// Whether no read can tell about a held write: the user lifts it once they have looked.
bool untellable(const QString& key, const PlazaWrite& write) {
    if (write.shows == PlazaWrite::Shows::nothing) return true;
    return key.startsWith(outcomeKey(QString())) && outcomeUntold(write);
}

}  // namespace

QString PlazaWorkPlanModel::Suggestion::pitch() const {
    return QStringLiteral("Hi ") + prospect.name + QStringLiteral(" team,\n\nWe reviewed businesses around ") + scan.city +
           QStringLiteral(" and found opportunities for ") + prospect.name + QStringLiteral(": ") +
           QStringList(prospect.gaps).join(QStringLiteral("; ")) + QStringLiteral(".\n\nWe can help with ") +
           QStringList(prospect.services).join(QStringLiteral(", ")) +
           QStringLiteral(". Would you like to review these findings together?\n\nThis draft is for review. Verify the "
                          "findings before sending.");
}

const QList<std::pair<QString, QString>>& PlazaWorkPlanModel::leadLists() {
    static const QList<std::pair<QString, QString>> lists{
        {QStringLiteral("Call queue"), QStringLiteral("queue")}, {QStringLiteral("Callbacks"), QStringLiteral("callbacks")},
        {QStringLiteral("PPC leads"), QStringLiteral("ppc")},    {QStringLiteral("Prospects"), QStringLiteral("prospects")},
        {QStringLiteral("Never called"), QStringLiteral("new")}, {QStringLiteral("All leads"), QStringLiteral("all")}};
    return lists;
}

const QList<std::pair<QString, QString>>& PlazaWorkPlanModel::outcomes() {
    static const QList<std::pair<QString, QString>> values{
        {QStringLiteral("No answer"), QStringLiteral("no_answer")},
        {QStringLiteral("Voicemail"), QStringLiteral("voicemail")},
        {QStringLiteral("Callback"), QStringLiteral("callback")},
        {QStringLiteral("Appointment set"), QStringLiteral("appointment_set")},
        {QStringLiteral("Not interested"), QStringLiteral("not_interested")}};
    return values;
}

QString PlazaWorkPlanModel::symbol(const QString& tab) {
    static const QMap<QString, QString> symbols{
        {kFollowUp, QStringLiteral("calendar.badge.clock")}, {kTasks, QStringLiteral("checkmark.rectangle")},
        {kCalls, QStringLiteral("headphones")},              {kDialer, QStringLiteral("phone")},
        {kTeam, QStringLiteral("person.3")},                 {kStatus, QStringLiteral("chart.bar")},
        {kSuggestions, QStringLiteral("lightbulb")},         {QStringLiteral("Approve posts"), QStringLiteral("checkmark.shield")}};
    return symbols.value(tab, QStringLiteral("checklist"));
}

QString PlazaWorkPlanModel::loadingTitle(const QString& tab) {
    static const QMap<QString, QString> titles{
        {kFollowUp, QStringLiteral("Loading follow ups…")},  {kTasks, QStringLiteral("Loading company tasks…")},
        {kCalls, QStringLiteral("Loading calls…")},          {kDialer, QStringLiteral("Loading dialer…")},
        {kTeam, QStringLiteral("Loading team…")},            {kStatus, QStringLiteral("Loading company status…")},
        {kSuggestions, QStringLiteral("Loading company suggestions…")}};
    return titles.value(tab);
}

bool PlazaWorkPlanModel::isContentTab(const QString& tab) { return !loadingTitle(tab).isEmpty(); }

QString PlazaWorkPlanModel::wireTime(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString PlazaWorkPlanModel::shownTime(const QString& text) {
    if (const auto at = plazaReadServiceTime(text))
        return at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return text.left(16);
}

QString PlazaWorkPlanModel::shownDay(const QString& text) {
    if (const auto at = plazaReadServiceTime(text)) return at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    return text.left(10);
}

QString PlazaWorkPlanModel::durationText(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    return QStringLiteral("%1m %2s").arg(minutes).arg(seconds - minutes * 60);
}

PlazaWorkPlanModel::PlazaWorkPlanModel(PlazaAPI& api, Handoffs handoffs, std::function<void()> signedOut,
                                       QDateTime created, QString selfID, QObject* parent)
    : QObject(parent), m_api(api), m_handoffs(std::move(handoffs)), m_signedOut(std::move(signedOut)),
      m_selfID(std::move(selfID)) {
    // To the minute: the pickers show hours and minutes, and what they show is what is sent.
    QDateTime later = created.addSecs(3600);
    later.setTime(QTime(later.time().hour(), later.time().minute()));
    m_callbackDate = later;
    m_due = later;
    // A hold set or settled anywhere (another visit of this page included) redraws the notices.
    QObject::connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(kHeld)) emitChanged();
    });
    // What a read told about a held write, whichever visit of this page (or other screen on the
    // client) made the read: this page says it and lets go of what was sent.
    QObject::connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        if (reading.key.startsWith(kHeld)) applyReadings({reading});
    });
}

PlazaWorkPlanModel::~PlazaWorkPlanModel() = default;

void PlazaWorkPlanModel::start(QCoro::Task<void>&& task) {
    // Every operation catches its own failures; the task runs on by itself.
    QCoro::Task<void> running = std::move(task);
    Q_UNUSED(running);
}

// ---- failures

void PlazaWorkPlanModel::report(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    setError(errorDescription(error));
}

void PlazaWorkPlanModel::reportLanding(PlazaWriteFlight::Landing landing, const std::exception_ptr& error) {
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
    case PlazaWriteFlight::Landing::cancelled: return;
    case PlazaWriteFlight::Landing::signedOut:
        if (m_signedOut) m_signedOut();
        return;
    case PlazaWriteFlight::Landing::refused: setError(errorDescription(error)); return;
    case PlazaWriteFlight::Landing::unclear:
        // The hold's notice stands on the page; the call-started notice of an earlier call gives way.
        if (m_error == callStartedNotice()) setError(QString());
        emitChanged();
        return;
    }
}

bool PlazaWorkPlanModel::canSendKey(const QString& key) const { return m_api.holds().canSend(key); }

QList<PlazaWorkPlanModel::Held> PlazaWorkPlanModel::held() const {
    QList<std::pair<quint64, Held>> held;
    for (const QString& key : m_api.holds().heldUnder(kHeld))
        if (const auto hold = m_api.holds().held(key))
            held.append({hold->at, Held{key, hold->notice, untellable(key, hold->write)}});
    std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Held> out;
    for (const auto& h : held) out.append(h.second);
    return out;
}

QStringList PlazaWorkPlanModel::unclearNotices() const {
    QStringList notices;
    for (const Held& h : held()) notices.append(h.notice);
    return notices;
}

void PlazaWorkPlanModel::liftHeld(const QString& key) {
    const auto hold = m_api.holds().held(key);
    // Only a hold no read can tell about: the others wait for the read that tells.
    if (key.startsWith(kHeld) && hold && untellable(key, hold->write)) m_api.holds().lift(key);
}

// ---- what reads tell about held writes

void PlazaWorkPlanModel::applyReadings(const QList<PlazaWriteReading>& readings) {
    for (const PlazaWriteReading& r : readings) {
        m_notice = r.text;
        if (!r.happened) continue;
        const QString typed = r.write.detail.value(QStringLiteral("typed")).toString();
        if (r.key.startsWith(outcomeKey(QString()))) {
            outcomeRecorded(r.write.record, r.write.detail.value(QStringLiteral("notes")).toString(), outcomeEndsCall(r.write));
        } else if (r.key == taskKey() || r.key.startsWith(reminderKey(QString()))) {
            // The title leaves the field only while it is still what was sent.
            if (m_title == typed) m_title.clear();
        } else if (r.key.startsWith(noteKey(QString()))) {
            if (m_note == typed) m_note.clear();
        }
    }
    if (!readings.isEmpty()) emitChanged();
}

void PlazaWorkPlanModel::outcomeRecorded(const QString& leadID, const QString& sentNotes, bool endsCall) {
    // An outcome sent after the lead's call started is that call's: the call is over and the lead
    // may be called again. One sent before the call (found by a later read) leaves the call as it
    // stands: its own outcome is still to be recorded.
    if (endsCall) {
        if (m_pendingCall && m_pendingCall->first == leadID) m_pendingCall.reset();
        m_api.holds().release(callKey(leadID));
        m_api.holds().forgetDone(callKey(leadID));
    }
    // The notes leave the form only when they are still what was sent with this lead's outcome.
    if (m_outcomeNotes == sentNotes && !sentNotes.isEmpty()) {
        m_outcomeNotes.clear();
        emitChanged();
    }
}

QString PlazaWorkPlanModel::reminderPerson() const {
    if (!m_person.isEmpty()) return m_person;
    if (m_plan && m_person.isEmpty()) return m_plan->person.id;
    return m_selfID;
}

template <class T>
QCoro::Task<std::optional<T>> PlazaWorkPlanModel::fetch(QCoro::Task<T> request, std::function<bool()> current,
                                                        std::function<void(const T&)> read) {
    QPointer<PlazaWorkPlanModel> self(this);
    PlazaSettled<T> settled = co_await plazaSettle(std::move(request));
    if (!self) co_return std::nullopt;
    // What the reply tells about held writes belongs to their records, whatever the page asks now.
    if (settled.value && read) read(*settled.value);
    if (!self || !current()) co_return std::nullopt;
    if (settled.failure) {
        report(settled.failure);
        co_return std::nullopt;
    }
    co_return std::move(settled.value);
}

void PlazaWorkPlanModel::setBusy(bool on) {
    if (m_busy == on) return;
    m_busy = on;
    emitChanged();
}

void PlazaWorkPlanModel::setError(const QString& text) {
    if (m_error == text) return;
    m_error = text;
    emitChanged();
}

// ---- derived

bool PlazaWorkPlanModel::tabIsMore() const { return m_viewer && m_viewer->more.contains(m_tab); }

QList<std::pair<QString, QString>> PlazaWorkPlanModel::personOptions() const {
    QList<std::pair<QString, QString>> options{{QStringLiteral("My plan"), QString()}};
    if (!m_plan || !m_plan->people) return options;
    for (const PlazaPerson& p : *m_plan->people)
        if (m_selfID.isEmpty() || p.id != m_selfID) options.append({p.name, p.id});
    return options;
}

const PlazaCall* PlazaWorkPlanModel::shownCall() const {
    if (!m_calls || !m_selectedCall) return nullptr;
    for (const PlazaCall& c : m_calls->calls)
        if (c.id == *m_selectedCall) return &c;
    return nullptr;
}

std::optional<QString> PlazaWorkPlanModel::lastCallID() const {
    if (m_pendingCall && m_leadDetail && m_pendingCall->first == m_leadDetail->id) return m_pendingCall->second;
    return std::nullopt;
}

bool PlazaWorkPlanModel::canStartCall() const {
    return !m_busy && callTarget() && m_leadDetail->can_edit && !m_leadDetail->phone.isEmpty() && m_salesConfig &&
           m_salesConfig->calls_active && !m_salesConfig->my_cell.isEmpty() &&
           canSendKey(callKey(m_leadDetail->id));
}

bool PlazaWorkPlanModel::canSaveOutcome() const {
    return !m_busy && m_leadDetail && m_leadDetail->can_edit && canSendKey(outcomeKey(m_leadDetail->id));
}

bool PlazaWorkPlanModel::canAddNote() const {
    const PlazaCall* call = shownCall();
    return call && m_calls->can_coach && !m_busy && !m_note.trimmed().isEmpty() && canSendKey(noteKey(call->id));
}

bool PlazaWorkPlanModel::canCreateReminder() const {
    return !m_busy && !m_title.isEmpty() && canSendKey(reminderKey(reminderPerson()));
}

QString PlazaWorkPlanModel::sheetHold(bool task) const {
    const auto hold = m_api.holds().held(task ? taskKey() : reminderKey(reminderPerson()));
    return hold ? hold->notice : QString();
}

bool PlazaWorkPlanModel::canCreateTask() const { return !m_busy && !m_title.isEmpty() && canSendKey(taskKey()); }

bool PlazaWorkPlanModel::canComplete(const PlazaWorkEntry& entry, const QString& person) const {
    return !m_busy && canSendKey(doneKey(person, entry.id));
}

bool PlazaWorkPlanModel::canChangeTask(const PlazaAdminTask& task) const {
    return !m_busy && canSendKey(statusKey(task.id));
}

std::optional<PlazaWorkPlanModel::CallTarget> PlazaWorkPlanModel::callTarget() const {
    // Only the card of the lead picked: while another lead's card loads, the old one names no one.
    if (!m_leadDetail || m_selectedLeadID != m_leadDetail->id) return std::nullopt;
    return CallTarget{m_leadDetail->id, m_leadDetail->name, m_leadDetail->phone};
}

bool PlazaWorkPlanModel::hasPager() const {
    return m_leads && (m_leads->offset > 0 || m_leads->offset + m_leads->leads.size() < m_leads->total);
}
bool PlazaWorkPlanModel::canGoBack() const { return m_leads && m_leads->offset > 0; }
bool PlazaWorkPlanModel::canGoOn() const {
    return m_leads && m_leads->offset + m_leads->leads.size() < m_leads->total;
}

// ---- changes

void PlazaWorkPlanModel::setTab(const QString& tab) {
    if (m_tab == tab) return;
    m_tab = tab;
    emitChanged();
    if (tab == QLatin1String("Chat")) {
        if (m_handoffs.openChat) m_handoffs.openChat();
    } else if (tab == QLatin1String("Support")) {
        if (m_handoffs.openSupport) m_handoffs.openSupport();
    } else if (tab == QLatin1String("Approve posts")) {
        if (m_handoffs.openPostApprovals) m_handoffs.openPostApprovals();
    } else if (tab == QLatin1String("Market Scan")) {
        if (m_handoffs.openMarketScan) m_handoffs.openMarketScan();
    } else {
        start(loadTab());
    }
}

void PlazaWorkPlanModel::setPerson(const QString& id) {
    if (m_person == id) return;
    m_person = id;
    emitChanged();
    start(loadTab());
}

void PlazaWorkPlanModel::setTeamPerson(const QString& id) {
    if (m_teamPerson == id) return;
    m_teamPerson = id;
    emitChanged();
    start(loadTab());
}

void PlazaWorkPlanModel::setLeadList(const QString& id) {
    if (m_leadList == id) return;
    m_leadList = id;
    emitChanged();
    start(loadLeads(0));
}

void PlazaWorkPlanModel::setLeadSearch(const QString& text) {
    if (m_leadSearch == text) return;
    m_leadSearch = text;
    emitChanged();
}

void PlazaWorkPlanModel::submitLeadSearch() { start(loadLeads(0)); }

void PlazaWorkPlanModel::setSelectedLeadID(const std::optional<QString>& id) {
    if (m_selectedLeadID == id) return;
    m_selectedLeadID = id;
    emitChanged();
    start(loadLead(id));
}

void PlazaWorkPlanModel::setOutcome(const QString& value) {
    if (m_outcome == value) return;
    m_outcome = value;
    emitChanged();
}
void PlazaWorkPlanModel::setOutcomeNotes(const QString& text) {
    if (m_outcomeNotes == text) return;
    m_outcomeNotes = text;
    emitChanged();
}
void PlazaWorkPlanModel::setCallbackDate(const QDateTime& at) {
    if (m_callbackDate == at) return;
    m_callbackDate = at;
    emitChanged();
}
void PlazaWorkPlanModel::setSelectedCall(const std::optional<QString>& id) {
    if (m_selectedCall == id) return;
    m_selectedCall = id;
    emitChanged();
}
void PlazaWorkPlanModel::setNote(const QString& text) {
    if (m_note == text) return;
    m_note = text;
    emitChanged();
}
void PlazaWorkPlanModel::setTitle(const QString& text) {
    if (m_title == text) return;
    m_title = text;
    emitChanged();
}
void PlazaWorkPlanModel::setDue(const QDateTime& at) {
    if (m_due == at) return;
    m_due = at;
    emitChanged();
}
void PlazaWorkPlanModel::setShowReminder(bool on) {
    if (m_showReminder == on) return;
    m_showReminder = on;
    emitChanged();
}
void PlazaWorkPlanModel::setShowTask(bool on) {
    if (m_showTask == on) return;
    m_showTask = on;
    emitChanged();
}
void PlazaWorkPlanModel::setShowCallConfirm(bool on) {
    // The confirmation names the lead on the card: with no such lead there is nothing to ask.
    if (on && !callTarget()) return;
    if (m_showCallConfirm == on) return;
    m_showCallConfirm = on;
    emitChanged();
}

void PlazaWorkPlanModel::previousLeads() {
    if (canGoBack()) start(loadLeads(std::max<qint64>(0, m_leads->offset - kPageStep)));
}
void PlazaWorkPlanModel::nextLeads() {
    if (canGoOn()) start(loadLeads(m_leads->offset + kPageStep));
}

// ---- loads

QCoro::Task<void> PlazaWorkPlanModel::loadViewer() {
    const quint64 generation = ++m_viewerGen;
    setError(QString());
    auto loading = fetch(teamPlanViewer(m_api), [this, generation] { return generation == m_viewerGen; });
    auto viewer = co_await std::move(loading);
    if (!viewer) co_return;
    m_viewer = std::move(viewer);
    emit partChanged(Part::viewer);
    emitChanged();
    setTab(m_viewer->tabs.isEmpty() ? kFollowUp : m_viewer->tabs.first());
}

QCoro::Task<void> PlazaWorkPlanModel::loadTab() {
    QPointer<PlazaWorkPlanModel> self(this);
    m_notice.clear();
    setError(QString());
    const QString tab = m_tab;
    if (tab == kFollowUp) {
        co_await reloadPlan();
    } else if (tab == kTasks) {
        co_await reloadTasks();
    } else if (tab == kCalls) {
        co_await reloadCalls();
    } else if (tab == kTeam) {
        co_await reloadTeam();
    } else if (tab == kStatus) {
        const quint64 generation = ++m_statusGen;
        auto loading = fetch(statusSnapshot(m_api), [this, generation] { return generation == m_statusGen; });
        auto snapshot = co_await std::move(loading);
        if (!snapshot) co_return;
        m_status = std::move(snapshot);
        emit partChanged(Part::status);
        emitChanged();
    } else if (tab == kSuggestions) {
        co_await loadSuggestions(++m_suggestionsGen);
    } else if (tab == kDialer) {
        const quint64 generation = ++m_configGen;
        auto loading = fetch(::salesConfig(m_api), [this, generation] { return generation == m_configGen; });
        auto config = co_await std::move(loading);
        if (!config) co_return;
        m_salesConfig = std::move(config);
        emitChanged();
        co_await loadLeads(0);
        if (!self) co_return;
        // A selected lead without its card (an earlier card load failed): load it again, so the
        // pane never waits on a load that is not running.
        if (m_selectedLeadID && (!m_leadDetail || m_leadDetail->id != *m_selectedLeadID))
            co_await loadLead(m_selectedLeadID);
    }
}

QCoro::Task<void> PlazaWorkPlanModel::reloadPlan() {
    const quint64 generation = ++m_planGen;
    const QString asked = m_person;
    const quint64 stamp = m_api.holds().readStarted();
    // The plan of a person no longer chosen, or of an older load, is dropped.
    auto loading = fetch(
        workPlan(m_api, asked), [this, generation, asked] { return generation == m_planGen && asked == m_person; },
        std::function<void(const PlazaWorkPlan&)>([this, stamp](const PlazaWorkPlan& plan) {
            plazaReadList(m_api.holds(), planList(plan.person.id), stamp, entries(plan));
        }));
    auto plan = co_await std::move(loading);
    if (!plan) co_return;
    showPlan(std::move(*plan));
}

QCoro::Task<void> PlazaWorkPlanModel::reloadTeam() {
    const quint64 generation = ++m_teamGen;
    const QString asked = m_teamPerson;
    const quint64 stamp = m_api.holds().readStarted();
    // A snapshot of a teammate no longer chosen (or of an older load) is dropped.
    auto loading = fetch(
        teamSnapshot(m_api, asked), [this, generation, asked] { return generation == m_teamGen && asked == m_teamPerson; },
        std::function<void(const PlazaTeamSnapshot&)>([this, stamp](const PlazaTeamSnapshot& snapshot) {
            // The teammate's plan is the same list as their Follow up.
            if (snapshot.person && snapshot.plan)
                plazaReadList(m_api.holds(), planList(snapshot.person->id), stamp, entries(*snapshot.plan));
        }));
    auto snapshot = co_await std::move(loading);
    if (!snapshot) co_return;
    m_team = std::move(snapshot);
    emit partChanged(Part::team);
    // The first reply names the teammate shown: not a change of teammate (no reload).
    if (m_teamPerson.isEmpty() && m_team->person) m_teamPerson = m_team->person->id;
    emitChanged();
}

void PlazaWorkPlanModel::showPlan(PlazaWorkPlan plan) {
    m_plan = std::move(plan);
    emit partChanged(Part::plan);
    emitChanged();
}

QCoro::Task<void> PlazaWorkPlanModel::reloadTasks() {
    const quint64 generation = ++m_tasksGen;
    const quint64 stamp = m_api.holds().readStarted();
    auto loading = fetch(adminTasks(m_api), [this, generation] { return generation == m_tasksGen; },
                         std::function<void(const PlazaAdminTasks&)>([this, stamp](const PlazaAdminTasks& tasks) {
                             plazaReadList(m_api.holds(), tasksList, stamp, tasks.tasks);
                         }));
    auto tasks = co_await std::move(loading);
    if (!tasks) co_return;
    m_tasks = std::move(tasks);
    emit partChanged(Part::tasks);
    emitChanged();
}

QCoro::Task<void> PlazaWorkPlanModel::reloadCalls() {
    const quint64 generation = ++m_callsGen;
    const quint64 stamp = m_api.holds().readStarted();
    auto loading = fetch(::calls(m_api, QString()), [this, generation] { return generation == m_callsGen; },
                         std::function<void(const PlazaCallsPage&)>([this, stamp](const PlazaCallsPage& page) {
                             // Each call's coach notes, for the notes held on it.
                             if (m_api.holds().heldUnder(noteKey(QString())).isEmpty()) return;
                             for (const PlazaCall& call : page.calls)
                                 plazaReadList(m_api.holds(), notesList(call.id), stamp, call.coach_notes);
                         }));
    auto page = co_await std::move(loading);
    if (!page) co_return;
    showCalls(std::move(*page));
}

void PlazaWorkPlanModel::showCalls(PlazaCallsPage page) {
    // The replaced page (thousands of calls) is freed after the new one is drawn.
    if (m_calls && m_calls->calls.size() > 500) {
        auto old = std::make_shared<PlazaCallsPage>(std::move(*m_calls));
        QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
    }
    m_calls = std::move(page);
    emit partChanged(Part::calls);
    emitChanged();
}

QCoro::Task<void> PlazaWorkPlanModel::loadSuggestions(quint64 generation) {
    QPointer<PlazaWorkPlanModel> self(this);
    QList<Suggestion> built;
    std::exception_ptr failure;
    try {
        const PlazaMarketScanIndex index = co_await marketScans(m_api);
        if (!self || generation != m_suggestionsGen) co_return;
        QList<QString> ids;
        for (const PlazaMarketScan& scan : index.scans)
            if (scan.mode == QLatin1String("market") && scan.status == QLatin1String("done") && ids.size() < kMaxScans)
                ids.append(scan.id);
        for (const QString& id : std::as_const(ids)) {
            const PlazaMarketScan scan = co_await marketScan(m_api, id);
            if (!self || generation != m_suggestionsGen) co_return;
            if (!scan.report) continue;
            for (const PlazaMarketReport::Prospect& prospect : scan.report->prospects)
                if (!prospect.gaps.isEmpty()) built.append(Suggestion{scan, prospect});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_suggestionsGen) co_return;
    if (failure) {
        report(failure);
        co_return;
    }
    m_suggestions = std::move(built);
    emit partChanged(Part::suggestions);
    emitChanged();
}

// ---- follow-ups, tasks, coach notes

QCoro::Task<void> PlazaWorkPlanModel::complete(PlazaWorkEntry entry, QString person) {
    QPointer<PlazaWorkPlanModel> self(this);
    if (person.isEmpty() && m_plan) person = m_plan->person.id;
    if (!canComplete(entry, person)) co_return;
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), done(entry, person));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const std::exception_ptr failure = co_await plazaSettle(completeWorkEntry(m_api, entry));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        co_await reloadPlan();
        if (!self) co_return;
        // A row of the Team tab: that tab reloads too, so the completed row leaves it.
        if (m_tab == kTeam) {
            co_await reloadTeam();
            if (!self) co_return;
        }
    } else {
        reportLanding(landing, failure);
    }
    setBusy(false);
}

QCoro::Task<void> PlazaWorkPlanModel::finishSheetCreation(PlazaWriteFlight::Landing landing, std::exception_ptr failure,
                                                          bool PlazaWorkPlanModel::*shown, QString typed,
                                                          QCoro::Task<void> (PlazaWorkPlanModel::*reload)()) {
    QPointer<PlazaWorkPlanModel> self(this);
    if (landing == PlazaWriteFlight::Landing::done) {
        this->*shown = false;
        // Text typed while the creation ran stays for the next one.
        if (m_title == typed) m_title.clear();
        emitChanged();
        co_await (this->*reload)();
        if (!self) co_return;
    } else {
        // An unclear answer closes the sheet too: the hold and its notice stand on the page.
        if (landing == PlazaWriteFlight::Landing::unclear) this->*shown = false;
        reportLanding(landing, failure);
    }
    setBusy(false);
}

QCoro::Task<void> PlazaWorkPlanModel::createReminder() {
    QPointer<PlazaWorkPlanModel> self(this);
    if (!canCreateReminder()) co_return;
    const QString typed = m_title;
    const QString title = typed.trimmed();
    const QString due = wireTime(m_due);
    const QString owner = reminderPerson();
    const std::optional<QString> person = m_person.isEmpty() ? std::nullopt : std::optional<QString>(m_person);
    // A new reminder of this title in the person's plan, as the page showed it at the press.
    const std::optional<QStringList> before =
        m_plan && m_plan->person.id == owner ? std::optional<QStringList>(entryIDs(*m_plan)) : std::nullopt;
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), reminder(owner, title, typed, before));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const std::exception_ptr failure = co_await plazaSettle(::createReminder(m_api, title, QString(), due, person));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    auto finishing = finishSheetCreation(landing, failure, &PlazaWorkPlanModel::m_showReminder, typed,
                                         &PlazaWorkPlanModel::reloadPlan);
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaWorkPlanModel::changeTask(PlazaAdminTask task, QString status) {
    QPointer<PlazaWorkPlanModel> self(this);
    if (!canChangeTask(task)) co_return;
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), taskStatus(task, status));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const std::exception_ptr failure = co_await plazaSettle(updateAdminTask(m_api, task, status));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        co_await reloadTasks();
        if (!self) co_return;
    } else {
        reportLanding(landing, failure);
    }
    setBusy(false);
}

QCoro::Task<void> PlazaWorkPlanModel::createTask() {
    QPointer<PlazaWorkPlanModel> self(this);
    if (!canCreateTask()) co_return;
    const QString typed = m_title;
    const QString title = typed.trimmed();
    // A new task of this title, among the tasks as the page showed them at the press.
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(),
                            task(title, typed, m_tasks ? std::optional<QStringList>(plazaIdsOf(m_tasks->tasks)) : std::nullopt));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const std::exception_ptr failure = co_await plazaSettle(createAdminTask(m_api, title, std::nullopt));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    auto finishing =
        finishSheetCreation(landing, failure, &PlazaWorkPlanModel::m_showTask, typed, &PlazaWorkPlanModel::reloadTasks);
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaWorkPlanModel::addNote(PlazaCall call) {
    QPointer<PlazaWorkPlanModel> self(this);
    if (m_busy || !m_calls || !m_calls->can_coach || !canSendKey(noteKey(call.id))) co_return;
    const QString typed = m_note;
    const QString text = typed.trimmed();
    if (text.isEmpty()) co_return;
    // A new note of this text on the call, among its notes as the page showed them at the press.
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), coachNote(call, text, typed));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const std::exception_ptr failure = co_await plazaSettle(addCoachNote(m_api, text, call.id));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Only the note that was sent leaves the composer; text typed meanwhile stays.
        if (m_note == typed) m_note.clear();
        emitChanged();
        co_await reloadCalls();
        if (!self) co_return;
    } else {
        reportLanding(landing, failure);
    }
    setBusy(false);
}

// ---- dialer

QCoro::Task<void> PlazaWorkPlanModel::loadLeads(qint64 offset) {
    QPointer<PlazaWorkPlanModel> self(this);
    const quint64 generation = ++m_leadsGen;
    const QString list = m_leadList;
    const QString search = m_leadSearch;
    const quint64 stamp = m_api.holds().readStarted();
    // Held outcomes of leads this page does not list: read where those leads went.
    QStringList elsewhere;
    // A page of a list, search or offset no longer asked for is dropped: the newest load wins.
    auto loading = fetch(
        salesLeads(m_api, list, search, offset), [this, generation, list] { return generation == m_leadsGen && list == m_leadList; },
        std::function<void(const PlazaSalesLeads&)>([this, stamp, &elsewhere](const PlazaSalesLeads& page) {
            PlazaWriteHolds& holds = m_api.holds();
            if (!holds.holdsOn(leadsList)) return;
            const QList<PlazaSeen> rows = plazaSeenAll(page.leads);
            holds.read(leadsList, stamp, tellingRows(holds, stamp, rows), /*complete=*/false);
            elsewhere = holds.unseen(leadsList, rows);
        }));
    auto page = co_await std::move(loading);
    if (!self) co_return;
    if (page) {
        // A new selection opens its card; the load ends when the card is there.
        if (const std::optional<QString> opened = applyLeads(std::move(*page))) co_await loadLead(opened);
        if (!self) co_return;
    }
    if (!elsewhere.isEmpty()) co_await readLeadsWhereTheyWent(elsewhere);
}

QCoro::Task<void> PlazaWorkPlanModel::readLeadsWhereTheyWent(QStringList leads) {
    QPointer<PlazaWorkPlanModel> self(this);
    PlazaAPI& api = m_api;
    const QPointer<PlazaWriteHolds> holds(&api.holds());
    for (const QString& id : leads) {
        if (!holds) co_return;
        const auto hold = holds->held(outcomeKey(id));
        if (!hold || hold->write.shows != PlazaWrite::Shows::set) continue;
        // Every list but "all" lets go of a lead whose outcome closed it: it is looked for there,
        // by its number (or its name), on whichever page lists it, and told apart by its id.
        const QString query = hold->write.detail.value(QStringLiteral("query")).toString();
        const quint64 stamp = holds->readStarted();
        bool listed = false;
        bool failed = false;
        bool searchedAll = false;
        qint64 offset = 0;
        for (int page = 0; page < kMaxLeadPages && !listed; ++page) {
            const auto [leadsPage, failure] = co_await plazaSettle(salesLeads(api, QStringLiteral("all"), query, offset));
            if (!holds) co_return;
            if (failure) {
                // The hold stays for the next read.
                if (self) report(failure);
                failed = true;
                break;
            }
            QList<PlazaSalesLead> found;
            for (const PlazaSalesLead& row : leadsPage->leads)
                if (row.id == id) found.append(row);
            if (!found.isEmpty()) {
                listed = true;
                // What it tells belongs to the lead, whatever became of the page (the page hears it
                // through the holds' settled signal).
                holds->read(leadsList, stamp, tellingRows(*holds, stamp, plazaSeenAll(found)), /*complete=*/false);
                break;
            }
            offset = leadsPage->offset + leadsPage->leads.size();
            if (leadsPage->leads.isEmpty() || offset >= leadsPage->total) {
                searchedAll = true;
                break;
            }
        }
        // Listed nowhere the service lists leads: no read can tell any more. The notice says
        // what to check and the user may lift the hold ("I checked").
        if (!listed && !failed && searchedAll) outcomeUntold(*holds, id);
        if (!self) co_return;
    }
}

QList<PlazaSeen> PlazaWorkPlanModel::tellingRows(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaSeen>& rows) {
    QList<PlazaSeen> out;
    out.reserve(rows.size());
    for (const PlazaSeen& row : rows) {
        const auto hold = holds.held(outcomeKey(row.id));
        if (hold && hold->write.shows == PlazaWrite::Shows::set && holds.canSettle(outcomeKey(row.id), stamp) &&
            !outcomeRowTells(hold->write, row.fields)) {
            outcomeUntold(holds, row.id);
            continue;
        }
        out.append(row);
    }
    return out;
}

void PlazaWorkPlanModel::outcomeUntold(PlazaWriteHolds& holds, const QString& lead) {
    const auto now = holds.held(outcomeKey(lead));
    if (!now || PlazaWorkPlanWrites::outcomeUntold(now->write)) return;
    PlazaWriteHolds::Hold updated;
    updated.write = outcomeNowUntold(now->write, now->write.detail.value(QStringLiteral("name")).toString());
    updated.notice = updated.write.notice;
    holds.hold(outcomeKey(lead), std::move(updated));
}

std::optional<QString> PlazaWorkPlanModel::applyLeads(PlazaSalesLeads page) {
    m_leads = std::move(page);
    bool kept = false;
    if (m_selectedLeadID)
        for (const PlazaSalesLead& lead : m_leads->leads)
            if (lead.id == *m_selectedLeadID) kept = true;
    if (!kept) {
        // The selected lead left the page: the page's first lead is opened (the dialer moves on).
        m_selectedLeadID = m_leads->leads.isEmpty() ? std::nullopt : std::optional<QString>(m_leads->leads.first().id);
        m_leadDetail.reset();
    }
    emit partChanged(Part::leads);
    if (!kept) emit partChanged(Part::lead);
    emitChanged();
    return kept ? std::nullopt : m_selectedLeadID;
}

QCoro::Task<void> PlazaWorkPlanModel::loadLead(std::optional<QString> id) {
    QPointer<PlazaWorkPlanModel> self(this);
    if (!id) {
        ++m_leadGen;
        if (m_leadDetail) {
            m_leadDetail.reset();
            emit partChanged(Part::lead);
            emitChanged();
        }
        co_return;
    }
    const quint64 generation = ++m_leadGen;
    auto [detail, failure] = co_await plazaSettle(salesLead(m_api, *id));
    // Only the card of the lead still selected is used.
    if (!self || generation != m_leadGen || m_selectedLeadID != id) co_return;
    if (failure) {
        // No other lead's card stays under this selection.
        if (m_leadDetail && m_leadDetail->id != *id) {
            m_leadDetail.reset();
            emit partChanged(Part::lead);
            emitChanged();
        }
        report(failure);
        co_return;
    }
    m_leadDetail = std::move(detail);
    emit partChanged(Part::lead);
    emitChanged();
}

void PlazaWorkPlanModel::refuseCall(const CallTarget& target) {
    setError(QStringLiteral("No call was placed: the card no longer shows %1 at %2. Check the card, then call again.")
                 .arg(target.name, target.phone));
}

QCoro::Task<void> PlazaWorkPlanModel::startCall(CallTarget target) {
    QPointer<PlazaWorkPlanModel> self(this);
    // The call goes to the lead and number the confirmation named, and only while the card
    // still shows them.
    if (callTarget() != target) {
        refuseCall(target);
        co_return;
    }
    if (!canStartCall()) co_return;
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), call(target.id, target.name));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    // A new call: the notice of an earlier one no longer applies.
    if (m_error == callStartedNotice()) setError(QString());
    const auto [started, failure] = co_await plazaSettle(startSalesCall(m_api, target.id, target.phone));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        m_pendingCall = std::make_pair(target.id, started->call_id);
        setError(callStartedNotice());
    } else {
        reportLanding(landing, failure);
    }
    setBusy(false);
}

QCoro::Task<void> PlazaWorkPlanModel::saveOutcome() {
    QPointer<PlazaWorkPlanModel> self(this);
    if (!m_leadDetail || !canSaveOutcome()) co_return;
    const PlazaSalesLeadDetail lead = *m_leadDetail;
    const QString outcome = m_outcome;
    const QString notes = m_outcomeNotes;
    const std::optional<QString> callbackAt =
        outcome == QLatin1String("callback") ? std::optional<QString>(wireTime(m_callbackDate)) : std::nullopt;
    // The call id goes only with the outcome of the lead it was started for.
    const std::optional<QString> callID =
        m_pendingCall && m_pendingCall->first == lead.id ? std::optional<QString>(m_pendingCall->second) : std::nullopt;
    // The lead's row as the page shows it: the outcome recorded is the row's last, one attempt on.
    std::optional<qint64> attempts;
    if (m_leads)
        for (const PlazaSalesLead& row : m_leads->leads)
            if (row.id == lead.id) attempts = row.attempts;
    const QString query = lead.phone.isEmpty() ? lead.name : lead.phone;
    // This outcome is the call's when the lead's call started (or may have) before the press.
    const bool endsCall = m_api.holds().isDone(callKey(lead.id)) || m_api.holds().isHeld(callKey(lead.id));
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(),
                            PlazaWorkPlanWrites::outcome(lead.id, lead.name, outcome, notes, attempts, query, endsCall));
    if (!flight) {
        setBusy(false);
        co_return;
    }
    const auto [saved, failure] =
        co_await plazaSettle(recordSalesOutcome(m_api, lead.id, outcome, notes, callbackAt, callID));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        // The whole form stays for the user to check, and for another try once a read tells.
        reportLanding(landing, failure);
        setBusy(false);
        co_return;
    }
    // The reply replaces the card only while its lead is still selected.
    if (m_selectedLeadID == lead.id) {
        m_leadDetail = saved->lead;
        emit partChanged(Part::lead);
    }
    outcomeRecorded(lead.id, notes, endsCall);
    emitChanged();
    co_await loadLeads(m_leads ? m_leads->offset : 0);
    if (!self) co_return;
    setBusy(false);
}
