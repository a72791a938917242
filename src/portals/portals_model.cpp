#include "portals/portals_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/portals.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "portals/portal_writes.h"
#include "records/text_rules.h"
#include "screenkit/settle.h"

#include <QPointer>
#include <QUuid>

namespace {

bool isSignedOut(const std::exception_ptr& e) { return PlazaAPIError::isSignedOut(e); }

// Trimmed of white space and line breaks.
QString trimmedAll(const QString& s) { return s.trimmed(); }

// Trimmed of the Unicode space separators and tabs at both ends (line breaks stay).
QString trimmedSpaces(const QString& s) {
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && blank(s.at(a))) ++a;
    while (b > a && blank(s.at(b - 1))) --b;
    return s.mid(a, b - a);
}

// The pane whose read is being handed to the holds right now: what that read tells reaches the
// pane by the read's own path, and every other pane hears it from the holds.
const void* g_reader = nullptr;

template <class Shown> QList<PlazaWriteReading> readAs(const void* reader, PlazaWriteHolds& holds, quint64 stamp, const Shown& shown) {
    const void* was = g_reader;
    g_reader = reader;
    QList<PlazaWriteReading> out = PlazaPortalWrites::read(holds, stamp, shown);
    g_reader = was;
    return out;
}

// What a failed write that may have happened all the same adds to its message.
const QString kMayHaveHappened =
    QStringLiteral("It may have gone through all the same: the portal was reloaded to show what Plaza has.");

}  // namespace

PlazaPortalsModel::PlazaPortalsModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)) {
    // Holds outlive this pane (they live with the API client); the cards follow them.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (!key.startsWith(QLatin1String("portals."))) return;
        // A write that makes a record, this pane's or another's, has landed and holds nothing:
        // the list it went to is no longer the one shown until a read started after it lands.
        if (const QString list = PlazaPortalWrites::listOf(key); !list.isEmpty()) {
            const PlazaWriteHolds& holds = m_api.holds();
            if (holds.inFlight(key)) m_flying.insert(key);
            else if (m_flying.remove(key) && !holds.isHeld(key)) m_staleLists.insert(list, m_api.holds().readStarted());
        }
        emitChanged(Action);
    });
    // Another portals pane's read told about a write held here too (the holds are shared): this
    // pane says what it found and lets go of what was typed for it, as after a read of its own,
    // and a record that was made is read into the portal shown.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        if (g_reader == this || PlazaPortalWrites::kindOf(reading.write).isEmpty()) return;
        // Until a read of its portal started from now on lands here, the month counts as built.
        if (reading.happened && PlazaPortalWrites::kindOf(reading.write) == QLatin1String("report"))
            m_builtElsewhere.insert(reading.key, m_api.holds().readStarted());
        applyReadings({reading});
        const QString account = PlazaPortalWrites::accountOf(reading.write);
        if (reading.happened && m.selectedID == account) start(loadDetail(account));
    });
}

PlazaPortalsModel::~PlazaPortalsModel() = default;

void PlazaPortalsModel::start(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every operation reports its own failures; nothing may reach std::terminate.
        }
    }(std::move(task));
}

// Inputs and derived values ---------------------------------------------------------------------

void PlazaPortalsModel::setBoardAccess(const QSet<QString>& writableItemIDs, bool isAdmin) {
    if (m_writable == writableItemIDs && m_admin == isAdmin) return;
    m_writable = writableItemIDs;
    m_admin = isAdmin;
    emitChanged(Access);
}

QList<PlazaPortalAccount> PlazaPortalsModel::accounts() const {
    if (!m.portals) return {};
    const QString q = PlazaPortalFieldRules::trimmed(m.query);
    if (q.isEmpty()) return m.portals->accounts;
    QList<PlazaPortalAccount> out;
    for (const auto& a : m.portals->accounts)
        if (a.name.contains(q, Qt::CaseInsensitive) || a.domain.contains(q, Qt::CaseInsensitive)) out.append(a);
    return out;
}

std::optional<PlazaPortalAccount> PlazaPortalsModel::selectedAccount() const {
    if (!m.portals || !m.selectedID) return std::nullopt;
    for (const auto& a : m.portals->accounts)
        if (a.id == *m.selectedID) return a;
    return std::nullopt;
}

bool PlazaPortalsModel::isWritable() const {
    const auto account = selectedAccount();
    if (!account) return false;
    if (account->item_id) return m_writable.contains(*account->item_id);
    return m_admin;
}

bool PlazaPortalsModel::detailIsShown() const {
    const auto account = selectedAccount();
    return account && m.detail && m.detail->id == account->id;
}

std::optional<PlazaPortalAccountDetail::Note> PlazaPortalsModel::currentNote() const {
    if (!m.detail || !m.detail->notes) return std::nullopt;
    for (const auto& n : *m.detail->notes)
        if (n.month == m.noteMonth) return n;
    return std::nullopt;
}

bool PlazaPortalsModel::noteHasUnsavedEdit() const {
    if (!m.detail || m_noteBaseline.account != m.detail->id || m_noteBaseline.month != m.noteMonth) return false;
    return m.noteBody != m_noteBaseline.body || m.notePublished != m_noteBaseline.published;
}

QString PlazaPortalsModel::accountName(const QString& id) const {
    if (m.portals)
        for (const auto& a : m.portals->accounts)
            if (a.id == id) return a.name;
    return id;
}

bool PlazaPortalsModel::isHeld(Held kind, const QString& account) const {
    if (account.isEmpty()) return false;
    const PlazaWriteHolds& holds = m_api.holds();
    switch (kind) {
    case Held::work: return holds.isHeld(PlazaPortalWrites::workKey(account));
    case Held::report: return !holds.heldUnder(PlazaPortalWrites::reportKeys(account)).isEmpty();
    case Held::invite: return holds.isHeld(PlazaPortalWrites::inviteKey(account));
    }
    return false;
}

bool PlazaPortalsModel::reportMonthHeld() const {
    return m.selectedID && m_api.holds().isHeld(PlazaPortalWrites::reportKey(*m.selectedID, m.reportMonth));
}

QString PlazaPortalsModel::heldNotice(Held kind) const {
    const QString account = m.selectedID.value_or(QString());
    if (account.isEmpty()) return {};
    const PlazaWriteHolds& holds = m_api.holds();
    switch (kind) {
    case Held::work: return holds.noticesUnder(PlazaPortalWrites::workKey(account)).join(u'\n');
    case Held::report: return holds.noticesUnder(PlazaPortalWrites::reportKeys(account)).join(u'\n');
    case Held::invite: return holds.noticesUnder(PlazaPortalWrites::inviteKey(account)).join(u'\n');
    }
    return {};
}

bool PlazaPortalsModel::reportMonthTaken() const {
    // Built, as a read in another pane found, before this pane has read it.
    if (m.selectedID && m_builtElsewhere.contains(PlazaPortalWrites::reportKey(*m.selectedID, m.reportMonth))) return true;
    if (!m.detail || !m.detail->reports) return false;
    for (const auto& r : *m.detail->reports)
        if (r.month == m.reportMonth) return true;
    return false;
}

// Edits ------------------------------------------------------------------------------------------

void PlazaPortalsModel::setQuery(const QString& query) {
    if (m.query == query) return;
    m.query = query;
    emitChanged(List);
}

void PlazaPortalsModel::setForm(const PortalSettingsForm& form) {
    // Typing goes on while a save runs: its reply replaces only what it sent.
    m.form = form;
}

void PlazaPortalsModel::revertForm() {
    if (m.busy) return;
    m.form = m.savedForm;
    emitChanged(Form);
}

void PlazaPortalsModel::setGbpLocation(const QString& text) { m.gbpLocation = text; }

void PlazaPortalsModel::setWorkFields(const QString& title, const QString& detail, const QString& category,
                                      const QString& day) {
    m.workTitle = title;
    m.workDetail = detail;
    m.workCategory = category;
    m.workDay = day;
}

void PlazaPortalsModel::setNoteMonth(const QString& month) {
    if (m.noteMonth == month) return;
    m.noteMonth = month;
    if (const auto note = currentNote()) {
        m.noteBody = note->body;
        m.notePublished = note->published && *note->published != 0;
        m_noteBaseline = {m.detail->id, month, m.noteBody, m.notePublished};
        emitChanged(Note);
    } else if (m.detail) {
        // The typed text stays, to be saved under the new month (an unsaved edit there).
        m_noteBaseline = {m.detail->id, month, QString(), false};
    }
}

void PlazaPortalsModel::setNoteBody(const QString& body) { m.noteBody = body; }
void PlazaPortalsModel::setNotePublished(bool published) { m.notePublished = published; }

void PlazaPortalsModel::editNote(const PlazaPortalAccountDetail::Note& note) {
    m.noteMonth = note.month;
    m.noteBody = note.body;
    m.notePublished = note.published && *note.published != 0;
    if (m.detail) m_noteBaseline = {m.detail->id, note.month, m.noteBody, m.notePublished};
    emitChanged(Note);
}

void PlazaPortalsModel::setReportMonth(const QString& month) { m.reportMonth = month; }

void PlazaPortalsModel::setInviteFields(const QString& name, const QString& email) {
    m.inviteName = name;
    m.inviteEmail = email;
}

void PlazaPortalsModel::prepareWork() {
    // An entry whose add failed is offered again as typed; otherwise the sheet starts afresh.
    if (!m_keepWorkDraft) {
        m.workTitle.clear();
        m.workDetail.clear();
        m.workCategory = QStringLiteral("SEO");
        m.workDay = PlazaPortalText::today();
    }
    if (m.workDay.isEmpty()) m.workDay = PlazaPortalText::today();
    m.actionError.clear();
    m.showingWork = true;
    emitChanged(Action | Sheets);
}

void PlazaPortalsModel::prepareInvite() {
    m.inviteName.clear();
    m.inviteEmail.clear();
    m.inviteResult.reset();
    m.inviteAccount = m.selectedID.value_or(QString());
    m.showingInvite = true;
    emitChanged(Sheets);
}

void PlazaPortalsModel::closeWorkSheet() {
    m.showingWork = false;
    emitChanged(Sheets);
}
void PlazaPortalsModel::closeInviteSheet() {
    m.showingInvite = false;
    emitChanged(Sheets);
}
void PlazaPortalsModel::closeReport() {
    m.openReport.reset();
    m.reportAccount.clear();
    m.confirmingReportShare = false;
    emitChanged(Sheets);
}
void PlazaPortalsModel::closeKey() {
    // The key is dropped with its sheet: it lives nowhere else.
    m.revealedKey.reset();
    emitChanged(Sheets);
}
void PlazaPortalsModel::clearPersonLink() {
    m.personLink.reset();
    emitChanged(Sheets);
}
void PlazaPortalsModel::dismissNotice() {
    m.notice.clear();
    emitChanged(Action);
}
void PlazaPortalsModel::setDeletingWork(const std::optional<PlazaPortalAccountDetail::Work>& work) { m.deletingWork = work; }
void PlazaPortalsModel::setDeletingReport(const std::optional<PlazaPortalReportSummary>& report) { m.deletingReport = report; }
void PlazaPortalsModel::setRemovingPerson(const std::optional<PlazaPortalAccountDetail::Person>& person) {
    m.removingPerson = person;
}

void PlazaPortalsModel::setDashboardDays(int days) {
    if (days == m.dashboardDays || (days != 7 && days != 30 && days != 90)) return;
    m.dashboardDays = days;
    emitChanged(Dashboard);
    if (m.selectedID) start(loadDashboard(*m.selectedID));
}

void PlazaPortalsModel::setSelectedID(const std::optional<QString>& id) {
    if (m.selectedID == id) return;
    m.selectedID = id;
    start(select(id.value_or(QString()), ++m_selectGeneration));
}

void PlazaPortalsModel::retryAfterUnclear(Held) {
    const QString id = m.detail ? m.detail->id : m.selectedID.value_or(QString());
    if (!id.isEmpty()) start(loadDetail(id));
}

void PlazaPortalsModel::refuse(const QString& message) {
    m.notice.clear();
    m.actionError = message;
    emitChanged(Action);
}

// Loads ------------------------------------------------------------------------------------------

QCoro::Task<void> PlazaPortalsModel::loadPortals() {
    QPointer<PlazaPortalsModel> self(this);
    // The newest request wins: an older reply that arrives later changes nothing.
    const quint64 generation = ++m_listGeneration;
    // The holds outlive this pane: taken now, they are there when the reply comes.
    PlazaWriteHolds& holds = m_api.holds();
    const quint64 stamp = holds.readStarted();
    auto [list, error] = co_await plazaSettle(portalAccounts(m_api));
    // Each portal's people tell about its held invites, whatever became of this pane. Their
    // words show once the selection is made (a new selection clears the banners).
    const QList<PlazaWriteReading> readings =
        list ? readAs(this, holds, stamp, *list) : QList<PlazaWriteReading>{};
    if (!self) co_return;
    if (generation != m_listGeneration) {
        applyReadings(readings);
        co_return;
    }
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error)) {
            m.listError = errorDescription(error);
            emitChanged(List);
        }
        co_return;
    }
    m.portals = std::move(list);
    m.listError.clear();
    emitChanged(List);

    std::optional<PlazaPortalAccess> access;
    try {
        access = co_await portalAccess(m_api);
    } catch (...) {
        // Any failure, a lost session included: no checklist, nothing shown.
    }
    if (!self) co_return;
    if (generation != m_listGeneration) {
        applyReadings(readings);
        co_return;
    }
    m.access = std::move(access);
    emitChanged(List);

    bool stays = false;
    if (m.selectedID)
        for (const auto& a : m.portals->accounts)
            if (a.id == *m.selectedID) stays = true;
    if (!stays)
        setSelectedID(m.portals->accounts.isEmpty() ? std::nullopt : std::optional<QString>(m.portals->accounts.first().id));
    applyReadings(readings);
    if (stays) co_await loadDetail(*m.selectedID);
}

QCoro::Task<void> PlazaPortalsModel::select(QString id, quint64 generation) {
    QPointer<PlazaPortalsModel> self(this);
    m.detail.reset();
    m.dashboard.reset();
    m.performance.reset();
    m.profile.reset();
    m.personLink.reset();
    m.detailError.clear();
    m.actionError.clear();
    m.notice.clear();
    m.dashboardError.clear();
    m.performanceError.clear();
    m.performanceLoading = false;
    if (!id.isEmpty()) {
        if (m.reportMonth.isEmpty()) m.reportMonth = PlazaPortalText::month(-1);
        if (!PlazaPortalFieldRules::isMonth(m.noteMonth)) m.noteMonth = PlazaPortalText::month(0);
    }
    emitChanged(Selection | Detail | Dashboard | Performance | Profile | Action | Sheets | Note);
    if (id.isEmpty()) co_return;

    co_await loadDetail(id);
    if (!self) co_return;
    co_await loadDashboard(id);
    if (!self) co_return;
    co_await loadPerformance(id);
    // An overtaken selection sends no profile request.
    if (!self || generation != m_selectGeneration || m.selectedID != id) co_return;
    std::optional<PlazaClientProfile> profile;
    try {
        profile = co_await clientProfile(m_api, id);
    } catch (...) {
        // Any failure: no account links, nothing shown.
    }
    if (!self || m.selectedID != id) co_return;
    m.profile = std::move(profile);
    emitChanged(Profile);
}

QCoro::Task<void> PlazaPortalsModel::loadDetail(QString id) { co_await readDetail(id); }

QCoro::Task<bool> PlazaPortalsModel::readDetail(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    // Each portal's loads are counted on their own: a reload of a portal the user has left (a
    // write's, say) never overtakes the load of the one now chosen.
    const quint64 generation = ++m_detailGenerations[id];
    // The holds outlive this pane: taken now, they are there when the reply comes.
    PlazaWriteHolds& holds = m_api.holds();
    const quint64 stamp = holds.readStarted();
    auto [reply, error] = co_await plazaSettle(portalAccountDetail(m_api, id));
    // The portal's lists tell about its held writes, also when this reply is no longer the one
    // shown (or the pane is gone): the holds belong to the portal, not to the screen.
    const QList<PlazaWriteReading> readings =
        reply ? readAs(this, holds, stamp, *reply) : QList<PlazaWriteReading>{};
    if (!self) co_return false;
    if (reply) noteRead(id, stamp);
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && m.selectedID == id && generation == m_detailGenerations.value(id)) {
            m.detailError = errorDescription(error);
            emitChanged(Detail);
        }
        co_return false;
    }
    // A reply for another portal, or overtaken by a newer load, is dropped.
    if (m.selectedID != id || generation != m_detailGenerations.value(id)) {
        applyReadings(readings);
        co_return false;
    }
    m.detail = std::move(reply);
    m.detailError.clear();
    // Fields the user changed and has not saved keep their text; the rest follow the service.
    const PortalSettingsForm fresh(*m.detail);
    m.form = m.form.rebased(m.savedForm, fresh);
    m.savedForm = fresh;
    fillNote(*m.detail);
    emitChanged(Detail | Form | Note);
    applyReadings(readings);
    co_return true;
}

void PlazaPortalsModel::fillNote(const PlazaPortalAccountDetail& detail) {
    // An unsaved note of the same portal and month survives a reload of the portal.
    if (noteHasUnsavedEdit()) {
        if (const auto note = currentNote()) {
            m_noteBaseline.body = note->body;
            m_noteBaseline.published = note->published && *note->published != 0;
        }
        return;
    }
    const auto note = currentNote();
    m.noteBody = note ? note->body : QString();
    m.notePublished = note && note->published && *note->published != 0;
    m_noteBaseline = {detail.id, m.noteMonth, m.noteBody, m.notePublished};
}

QCoro::Task<void> PlazaPortalsModel::loadDashboard(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    // A load overtaken by a newer one of the same portal (a write's reload, another range) is
    // dropped: its numbers may be older than those shown.
    const quint64 generation = ++m_dashboardGenerations[id];
    auto [reply, error] = co_await plazaSettle(portalDashboard(m_api, id, m.dashboardDays));
    if (!self) co_return;
    const bool current = m.selectedID == id && generation == m_dashboardGenerations.value(id);
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && current) {
            m.dashboardError = errorDescription(error);
            emitChanged(Dashboard);
        }
        co_return;
    }
    // Only the reply of the current portal and the current range is used.
    if (!current || reply->range != m.dashboardDays) co_return;
    m.dashboard = std::move(reply);
    m.dashboardError.clear();
    emitChanged(Dashboard);
}

QCoro::Task<void> PlazaPortalsModel::loadPerformance(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    // Only the shown portal's load shows as running: a reload of one the user has left (after
    // its sync, say) neither marks the shown one as loading nor ends its load early.
    const quint64 generation = ++m_performanceGenerations[id];
    if (m.selectedID == id) {
        m.performanceLoading = true;
        emitChanged(Performance);
    }
    auto [reply, error] = co_await plazaSettle(clientPerformance(m_api, id, kPerformanceDays));
    if (!self) co_return;
    const bool current = m.selectedID == id && generation == m_performanceGenerations.value(id);
    if (current) m.performanceLoading = false;
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && current) m.performanceError = errorDescription(error);
    } else if (current) {
        const auto savedLocation = [](const std::optional<PlazaClientPerformance>& p) {
            return p && p->settings ? p->settings->gbp_location.value_or(QString()) : QString();
        };
        // A location typed and not saved survives a reload of the same client.
        const bool typed = m.performance && m.performance->account.id == reply->account.id &&
                           m.gbpLocation != savedLocation(m.performance);
        m.performance = std::move(reply);
        m.performanceError.clear();
        if (!typed) m.gbpLocation = savedLocation(m.performance);
    }
    emitChanged(Performance);
}

// The action pattern ------------------------------------------------------------------------------

bool PlazaPortalsModel::begin() {
    if (m.busy) return false;
    m.busy = true;
    emitChanged(Action);
    return true;
}

QString PlazaPortalsModel::onRecord(const QString& text, const QString& account) const {
    if (text.isEmpty() || account.isEmpty() || m.selectedID == account) return text;
    return accountName(account) + QStringLiteral(": ") + text;
}

void PlazaPortalsModel::fail(const std::exception_ptr& error, const QString& account, const QString& addition) {
    m.busy = false;
    if (isSignedOut(error)) {
        emitChanged(Action);
        m_signedOut();
        return;
    }
    if (!isCancellation(error)) {
        m.notice.clear();
        const QString text = addition.isEmpty() ? errorDescription(error) : errorDescription(error) + u' ' + addition;
        m.actionError = onRecord(text, account);
    }
    emitChanged(Action);
}

void PlazaPortalsModel::idle() {
    m.busy = false;
    emitChanged(Action);
}

void PlazaPortalsModel::succeed(const QString& notice, const QString& account) {
    m.actionError.clear();
    m.notice = onRecord(notice, account);
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::failWrite(std::exception_ptr error, QString account, Reload reload, QString unclearAddition) {
    QPointer<PlazaPortalsModel> self(this);
    if (!plazaMayHaveHappened(error)) {
        fail(error, account);
        co_return;
    }
    // The service may have done it: show what it has before the user tries again. The busy
    // flag stays until the portal has been read.
    m.notice.clear();
    m.actionError = onRecord(errorDescription(error) + u' ' + (unclearAddition.isEmpty() ? kMayHaveHappened : unclearAddition),
                             account);
    emitChanged(Action);
    if (reload) co_await reload();
    if (!self) co_return;
    m.busy = false;
    emitChanged(Action);
}

std::optional<PlazaWriteFlight> PlazaPortalsModel::takeOff(const QString& key) {
    std::optional<PlazaWriteFlight> flight(std::in_place, m_api.holds(), PlazaWrite::harmless(key));
    if (*flight) return flight;
    idle();
    return std::nullopt;
}

QCoro::Task<void> PlazaPortalsModel::write(QString account, QString key, Send send, Reload reload, QString notice) {
    std::optional<PlazaWriteFlight> flight = takeOff(key);
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const std::exception_ptr error = co_await plazaSettle(send());
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, account, reload);
        co_await std::move(failing);
        co_return;
    }
    if (reload) co_await reload();
    if (!self) co_return;
    succeed(notice, account);
}

void PlazaPortalsModel::noteRead(const QString& id, quint64 stamp) {
    // What was built elsewhere is in this read's reports (or was deleted since), and every list
    // of the portal is as the service has it.
    const QString prefix = PlazaPortalWrites::reportKeys(id);
    m_builtElsewhere.removeIf([&](const auto& e) { return e.key().startsWith(prefix) && e.value() < stamp; });
    for (const QString& list : {PlazaPortalWrites::workList(id), PlazaPortalWrites::reportList(id), PlazaPortalWrites::peopleList(id)})
        if (const auto it = m_staleLists.constFind(list); it != m_staleLists.constEnd() && it.value() < stamp) m_staleLists.erase(it);
}

QCoro::Task<std::optional<PlazaPortalAccountDetail>> PlazaPortalsModel::detailBefore(QString id, QString list) {
    // The records there before the write are those the service has: the detail shown, unless a
    // write to that list has landed since it was read (from another pane, say), so that a
    // record made meanwhile is never taken for this write's.
    if (m.detail && m.detail->id == id && !m_staleLists.contains(list)) {
        // A copy: handed to co_return as it stands, the shown detail would be moved out.
        std::optional<PlazaPortalAccountDetail> shown = m.detail;
        co_return shown;
    }
    QPointer<PlazaPortalsModel> self(this);
    // The holds outlive this pane: taken now, they are there when the reply comes.
    PlazaWriteHolds& holds = m_api.holds();
    const quint64 stamp = holds.readStarted();
    auto [reply, error] = co_await plazaSettle(portalAccountDetail(m_api, id));
    const QList<PlazaWriteReading> readings =
        reply ? readAs(this, holds, stamp, *reply) : QList<PlazaWriteReading>{};
    if (!self) co_return std::nullopt;
    if (reply) noteRead(id, stamp);
    applyReadings(readings);
    if (!reply) {
        fail(error, id);
        co_return std::nullopt;
    }
    co_return std::move(reply);
}

QCoro::Task<void> PlazaPortalsModel::landedNotDone(PlazaWriteFlight::Landing landing, std::exception_ptr error, QString key,
                                                   QString account, QString unclearAddition) {
    QPointer<PlazaPortalsModel> self(this);
    switch (landing) {
    case PlazaWriteFlight::Landing::done: co_return;
    case PlazaWriteFlight::Landing::signedOut:
    case PlazaWriteFlight::Landing::cancelled:
    case PlazaWriteFlight::Landing::refused:
        // Nothing happened (or nobody is left to tell): the action pattern's failure.
        fail(error, account);
        co_return;
    case PlazaWriteFlight::Landing::unclear: break;
    }
    // Held: the same write waits until a read tells. That read starts now; the busy flag stays
    // until it has landed.
    m.notice.clear();
    const QString text = errorDescription(error);
    m.actionError = onRecord(unclearAddition.isEmpty() ? text : text + u' ' + unclearAddition, account);
    m_unclearErrors.insert(key, m.actionError);
    emitChanged(Action);
    co_await loadDetail(account);
    if (!self) co_return;
    m.busy = false;
    emitChanged(Action);
}

void PlazaPortalsModel::applyReadings(const QList<PlazaWriteReading>& readings) {
    if (readings.isEmpty()) return;
    unsigned parts = Action;
    for (const PlazaWriteReading& r : readings) {
        const QString account = PlazaPortalWrites::accountOf(r.write);
        const QString kind = PlazaPortalWrites::kindOf(r.write);
        const QString left = m_unclearErrors.take(r.key);
        const QJsonObject& sent = r.write.match;
        if (!r.happened) {
            // It did not happen: what was typed stays for the next try, and the words say so.
            m.actionError = onRecord(r.text, account);
            continue;
        }
        // It happened: a field that still holds what was sent lets go of it (and only then).
        if (kind == QLatin1String("work") && trimmedAll(m.workTitle) == sent.value(QStringLiteral("title")).toString() &&
            trimmedAll(m.workDetail) == sent.value(QStringLiteral("detail")).toString() &&
            m.workCategory == sent.value(QStringLiteral("category")).toString() &&
            m.workDay == sent.value(QStringLiteral("day")).toString()) {
            m.workTitle.clear();
            m.workDetail.clear();
            m_keepWorkDraft = false;
            parts |= Sheets;
        }
        if (kind == QLatin1String("invite") && trimmedSpaces(m.inviteEmail) == r.write.detail.value(QStringLiteral("email")).toString() &&
            trimmedSpaces(m.inviteName) == r.write.detail.value(QStringLiteral("name")).toString()) {
            m.inviteName.clear();
            m.inviteEmail.clear();
            parts |= Sheets;
        }
        if (!left.isEmpty() && m.actionError == left) m.actionError.clear();
        m.notice = onRecord(r.text, account);
    }
    emitChanged(parts);
}

QCoro::Task<void> PlazaPortalsModel::loadDetailAndDashboard(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    co_await loadDetail(id);
    if (!self) co_return;
    co_await loadDashboard(id);
}

// The actions ------------------------------------------------------------------------------------

QCoro::Task<void> PlazaPortalsModel::refresh(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        id, QStringLiteral("portals.refresh/") + id, [this, id] { return refreshPortal(m_api, id); },
        [this, id] { return loadDetailAndDashboard(id); }, QStringLiteral("Sources checked."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::acknowledge(QString alertID) {
    // The alert belongs to the portal shown when it was pressed: that portal reloads.
    const QString account = m.selectedID.value_or(QString());
    if (!begin()) co_return;
    auto writing = write(
        account, QStringLiteral("portals.alert/") + alertID + QStringLiteral("/acknowledge"),
        [this, alertID] { return acknowledgePortalAlert(m_api, alertID); },
        [this, account]() -> QCoro::Task<void> {
            if (!account.isEmpty()) co_await loadDetail(account);
        },
        QString());
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::syncGoogle(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        id, QStringLiteral("portals.google.sync/") + id, [this, id] { return syncClientPerformance(m_api, id, kPerformanceDays); },
        [this, id] { return loadPerformance(id); }, QStringLiteral("Google numbers refreshed."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveGBP(QString id) {
    if (!m.performance) co_return;
    if (PlazaPortalFieldRules::gbpProblem(m.gbpLocation)) co_return;
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.google.settings/") + id);
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    // The analytics property and the search site go back exactly as loaded: this write
    // changes only the Business Profile location.
    const auto settings = m.performance->settings.value_or(PlazaClientPerformance::Settings{});
    const QString typed = m.gbpLocation;
    auto [reply, error] = co_await plazaSettle(savePortalPerformanceSettings(
        m_api, id, settings.ga4_property.value_or(QString()), settings.gsc_site.value_or(QString()),
        PlazaPortalFieldRules::trimmed(typed), kPerformanceDays));
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, id, [this, id] { return loadPerformance(id); });
        co_await std::move(failing);
        co_return;
    }
    if (m.selectedID == id) {
        m.performance = std::move(reply);
        // Text typed while the save ran stays; what was sent is replaced by what was saved.
        if (m.gbpLocation == typed)
            m.gbpLocation = m.performance->settings ? m.performance->settings->gbp_location.value_or(QString()) : QString();
        emitChanged(Performance);
    }
    succeed(QStringLiteral("Business Profile location saved."), id);
}

QCoro::Task<void> PlazaPortalsModel::finishKeyIssue(QString id, std::exception_ptr error,
                                                    std::optional<PlazaPortalsState::RevealedKey> key) {
    QPointer<PlazaPortalsModel> self(this);
    if (error) {
        // A lost answer may have replaced the key on the service: the old one may be dead,
        // and the new one can never be shown. Issuing again is the way out.
        auto failing = failWrite(error, id, [this, id] { return loadDetail(id); },
                                 QStringLiteral("The older key may already have stopped working. Generate a new key to get "
                                                "one you can copy."));
        co_await std::move(failing);
        co_return;
    }
    // The key is shown once, over its own portal: while another one is shown it waits.
    m.revealedKey = std::move(key);
    emitChanged(Sheets);
    co_await loadDetail(id);
    if (!self) co_return;
    if (m.selectedID != id && m.revealedKey && m.revealedKey->account == id) {
        succeed(QStringLiteral("The new key for ") + accountName(id) + QStringLiteral(" is ready: open ") + accountName(id) +
                    QStringLiteral(" to copy it. It is shown once."),
                QString());
        co_return;
    }
    succeed(QString(), id);
}

QCoro::Task<void> PlazaPortalsModel::issueLeadKey(QString id) {
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.lead-key/") + id + QStringLiteral("/issue"));
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [key, error] = co_await plazaSettle(issuePortalLeadKey(m_api, id));
    flight->land(error);
    if (!self) co_return;
    std::optional<PlazaPortalsState::RevealedKey> shown;
    if (key)
        shown = PlazaPortalsState::RevealedKey{
            QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Website lead key"), key->key,
            QStringLiteral("POST ") + key->endpoint +
                QStringLiteral(" with header Authorization: Bearer <key> and JSON { name, email, phone, page, source, id }."),
            id};
    auto finishing = finishKeyIssue(id, error, std::move(shown));
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaPortalsModel::issueQuillKey(QString id) {
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.quill-key/") + id + QStringLiteral("/issue"));
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [key, error] = co_await plazaSettle(issuePortalQuillKey(m_api, id));
    flight->land(error);
    if (!self) co_return;
    std::optional<PlazaPortalsState::RevealedKey> shown;
    if (key)
        shown = PlazaPortalsState::RevealedKey{
            QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Client Quill key"), *key,
            QStringLiteral("Read-only: GET /api/portal-admin/accounts/") + id +
                QStringLiteral("/dashboard with header Authorization: Bearer <key>."),
            id};
    auto finishing = finishKeyIssue(id, error, std::move(shown));
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaPortalsModel::revokeQuillKey(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        id, QStringLiteral("portals.quill-key/") + id + QStringLiteral("/revoke"), [this, id] { return revokePortalQuillKey(m_api, id); },
        [this, id] { return loadDetail(id); }, QStringLiteral("Quill key revoked."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveSettings(QString id) {
    const auto changes = m.form.changes(m.savedForm);
    if (changes.fields.isEmpty() || changes.problem) co_return;
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.settings/") + id);
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const PortalSettingsForm sent = m.form;
    auto [reply, error] = co_await plazaSettle(updatePortalAccount(m_api, id, changes.fields));
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, id, [this] { return loadPortals(); });
        co_await std::move(failing);
        co_return;
    }
    if (m.selectedID == id) {
        // What was sent is now saved; a field typed while the save ran keeps its text.
        const PortalSettingsForm fresh(*reply);
        m.form = m.form.rebased(sent, fresh);
        m.savedForm = fresh;
        emitChanged(Form);
    }
    co_await loadPortals();
    if (!self) co_return;
    succeed(QStringLiteral("Portal settings saved."), id);
}

QCoro::Task<void> PlazaPortalsModel::createWork(QString id) {
    const QString title = trimmedAll(m.workTitle);
    if (id.isEmpty() || title.isEmpty()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const QString detail = trimmedAll(m.workDetail);
    const QString category = m.workCategory;
    const QString day = m.workDay;
    const QString key = PlazaPortalWrites::workKey(id);
    // Held (or on its way): nothing is sent, and the card's banner says why.
    if (!m_api.holds().canSend(key)) {
        idle();
        co_return;
    }
    const std::optional<PlazaPortalAccountDetail> before = co_await detailBefore(id, PlazaPortalWrites::workList(id));
    if (!self || !before) co_return;
    PlazaWriteFlight flight(m_api.holds(),
                            PlazaPortalWrites::work(id, title, detail, category, day,
                                                    plazaIdsOf(before->work.value_or(QList<PlazaPortalAccountDetail::Work>{}))));
    if (!flight) {
        idle();
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(createPortalWork(m_api, id, title, detail, category, day));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        // The typed entry waits for the next "Log work".
        if (error && !PlazaAPIError::isSignedOut(error) && !isCancellation(error)) m_keepWorkDraft = true;
        co_await landedNotDone(landing, error, key, id);
        co_return;
    }
    m_keepWorkDraft = false;
    // Only what was sent goes: an entry typed anew meanwhile keeps its text.
    if (trimmedAll(m.workTitle) == title && trimmedAll(m.workDetail) == detail && m.workCategory == category && m.workDay == day) {
        m.workTitle.clear();
        m.workDetail.clear();
    }
    m.notice = onRecord(QStringLiteral("Work logged."), id);
    m.actionError.clear();
    emitChanged(Action);
    co_await loadDetail(id);
    if (!self) co_return;
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::deleteWork(PlazaPortalAccountDetail::Work work) {
    if (!m.selectedID) co_return;
    const QString id = *m.selectedID;
    m.deletingWork.reset();
    if (!begin()) co_return;
    auto writing = write(
        id, QStringLiteral("portals.work.delete/") + work.id, [this, workID = work.id, id] { return deletePortalWork(m_api, workID, id); },
        [this, id] { return loadDetail(id); }, QStringLiteral("Work entry deleted."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveNote(QString id) {
    const QString body = trimmedAll(m.noteBody);
    const QString notice = body.isEmpty()     ? QStringLiteral("Note removed.")
                           : m.notePublished ? QStringLiteral("Saved · the client can see it.")
                                             : QStringLiteral("Saved · only the team can see it.");
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.note/") + id + u'/' + m.noteMonth);
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    // What is sent: the editor as it stands now. Typing that goes on while it is saved is
    // no part of it and stays in the editor.
    const NoteBaseline sent{id, m.noteMonth, m.noteBody, m.notePublished};
    const std::exception_ptr error = co_await plazaSettle(savePortalNote(m_api, id, sent.month, body, sent.published));
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, id, [this, id] { return loadDetail(id); });
        co_await std::move(failing);
        co_return;
    }
    // What was saved is no longer an unsaved edit: the reload fills the editor from it.
    if (m.noteMonth == sent.month && m.detail && m.detail->id == id) m_noteBaseline = sent;
    co_await loadDetail(id);
    if (!self) co_return;
    succeed(notice, id);
}

QCoro::Task<void> PlazaPortalsModel::buildReport(QString id) {
    const QString month = m.reportMonth;
    if (id.isEmpty() || reportMonthTaken()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const QString key = PlazaPortalWrites::reportKey(id, month);
    if (!m_api.holds().canSend(key)) {
        idle();
        co_return;
    }
    const std::optional<PlazaPortalAccountDetail> before = co_await detailBefore(id, PlazaPortalWrites::reportList(id));
    if (!self || !before) co_return;
    const QList<PlazaPortalReportSummary> reports = before->reports.value_or(QList<PlazaPortalReportSummary>{});
    for (const PlazaPortalReportSummary& r : reports)
        if (r.month == month) {  // built already (the portal read just now shows it)
            idle();
            co_return;
        }
    PlazaWriteFlight flight(m_api.holds(), PlazaPortalWrites::report(id, month, plazaIdsOf(reports)));
    if (!flight) {
        idle();
        co_return;
    }
    auto [created, error] = co_await plazaSettle(createPortalReport(m_api, id, month));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        co_await landedNotDone(landing, error, key, id,
                               QStringLiteral("The report may have been built. Reload this client and check its reports "
                                              "before building again."));
        co_return;
    }
    co_await loadDetail(id);
    if (!self) co_return;
    auto [report, readError] = co_await plazaSettle(portalReport(m_api, created->id));
    if (!self) co_return;
    if (readError && (isSignedOut(readError) || isCancellation(readError))) {
        fail(readError, id);
        co_return;
    }
    // Built, whatever the read of it came to: a report that cannot be opened now is opened from
    // the portal's reports.
    if (readError || m.selectedID != id) {
        // Built for a portal no longer shown: its sheet does not open over another one.
        succeed(QStringLiteral("The ") + month + QStringLiteral(" report is built as a private draft. Open it from the "
                                                                 "portal's reports."),
                id);
        co_return;
    }
    m.openReport = std::move(report);
    m.reportAccount = id;
    m.confirmingReportShare = false;
    emitChanged(Sheets);
    succeed(QString(), id);
}

QCoro::Task<void> PlazaPortalsModel::showReport(QString reportID) {
    const QString account = m.selectedID.value_or(QString());
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [report, error] = co_await plazaSettle(portalReport(m_api, reportID));
    if (!self) co_return;
    if (error) {
        fail(error, account);
        co_return;
    }
    // A report opened from a portal the user has left does not open over another one.
    if (m.selectedID == account) {
        m.openReport = std::move(report);
        m.reportAccount = account;
        m.confirmingReportShare = false;
        emitChanged(Sheets);
    }
    succeed(QString(), account);
}

QCoro::Task<void> PlazaPortalsModel::deleteReport(PlazaPortalReportSummary report) {
    m.deletingReport.reset();
    const QString account = m.selectedID.value_or(QString());
    if (!begin()) co_return;
    auto writing = write(
        account, QStringLiteral("portals.report.delete/") + report.id, [this, id = report.id] { return deletePortalReport(m_api, id); },
        [this, account]() -> QCoro::Task<void> {
            if (!account.isEmpty()) co_await loadDetail(account);
        },
        QStringLiteral("Report deleted."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::setReportPublished(PlazaPortalReport report, bool published) {
    m.confirmingReportShare = false;
    const QString account = m.reportAccount.isEmpty() ? m.selectedID.value_or(QString()) : m.reportAccount;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    // Reads the report again into its open sheet, then reloads its portal.
    const Reload reread = [this, account, id = report.id]() -> QCoro::Task<void> {
        QPointer<PlazaPortalsModel> guard(this);
        auto [fresh, error] = co_await plazaSettle(portalReport(m_api, id));
        if (!guard) co_return;
        if (fresh && m.openReport && m.openReport->id == fresh->id) {
            m.openReport = std::move(fresh);
            emitChanged(Sheets);
        }
        if (!account.isEmpty()) co_await loadDetail(account);
    };
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.report.published/") + report.id);
    if (!flight) co_return;
    const std::exception_ptr error = co_await plazaSettle(setPortalReportPublished(m_api, report.id, published));
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, account, reread);
        co_await std::move(failing);
        co_return;
    }
    auto [fresh, readError] = co_await plazaSettle(portalReport(m_api, report.id));
    if (!self) co_return;
    if (readError && (isSignedOut(readError) || isCancellation(readError))) {
        fail(readError, account);
        co_return;
    }
    // Done, whatever the read of the report came to: its open sheet shows the state the service
    // took (read again, or as it was sent when that read failed).
    if (m.openReport && m.openReport->id == report.id) {
        if (fresh) m.openReport = std::move(fresh);
        else m.openReport->published = published;
        emitChanged(Sheets);
    }
    if (!account.isEmpty()) co_await loadDetail(account);
    if (!self) co_return;
    succeed(published ? QStringLiteral("Report shared with the client.") : QStringLiteral("Report hidden from the client."),
            account);
}

QCoro::Task<void> PlazaPortalsModel::invite() {
    if (!m.selectedID) co_return;
    const QString id = *m.selectedID;
    // The sheet invites to the portal it was opened for, and only while that one is shown.
    if (!m.inviteAccount.isEmpty() && m.inviteAccount != id) co_return;
    const QString name = trimmedSpaces(m.inviteName);
    const QString email = trimmedSpaces(m.inviteEmail);
    if (name.isEmpty() || !email.contains(u'@')) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const QString key = PlazaPortalWrites::inviteKey(id);
    if (!m_api.holds().canSend(key)) {
        idle();
        co_return;
    }
    const std::optional<PlazaPortalAccountDetail> before = co_await detailBefore(id, PlazaPortalWrites::peopleList(id));
    if (!self || !before) co_return;
    PlazaWriteFlight flight(m_api.holds(), PlazaPortalWrites::invite(id, name, email, plazaIdsOf(before->people)));
    if (!flight) {
        idle();
        co_return;
    }
    auto [reply, error] = co_await plazaSettle(invitePortalPerson(m_api, id, name, email));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        co_await landedNotDone(landing, error, key, id,
                               QStringLiteral("The invite may have been created. Reload this client and check its people "
                                              "before inviting again."));
        co_return;
    }
    // Made: the form lets go of what it sent (a new invite needs new typing).
    if (trimmedSpaces(m.inviteName) == name && trimmedSpaces(m.inviteEmail) == email) {
        m.inviteName.clear();
        m.inviteEmail.clear();
    }
    const bool here = m.selectedID == id && m.showingInvite && m.inviteAccount == id;
    if (here) {
        m.inviteResult = std::move(reply);
        emitChanged(Sheets);
    }
    co_await loadDetail(id);
    if (!self) co_return;
    if (!here) {
        // Its sheet is gone: the link cannot be shown, a fresh sign-in link can.
        succeed(QStringLiteral("Invite created for ") + email +
                    QStringLiteral(". Make a new sign-in link for them to copy; Plaza has not emailed it."),
                id);
        co_return;
    }
    m.actionError.clear();
    m.notice.clear();
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::freshLink(PlazaPortalAccountDetail::Person person, QString account) {
    if (!begin()) co_return;
    std::optional<PlazaWriteFlight> flight = takeOff(QStringLiteral("portals.person.link/") + person.id);
    if (!flight) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [link, error] = co_await plazaSettle(portalPersonLink(m_api, person.id, account));
    flight->land(error);
    if (!self) co_return;
    if (error) {
        auto failing = failWrite(error, account, {},
                                 QStringLiteral("A link may have been made all the same; make a new one to copy it."));
        co_await std::move(failing);
        co_return;
    }
    // The link shows under its own portal's people only; one that comes back after the user
    // left that portal is dropped (a new one can be made there).
    if (m.selectedID == account) {
        m.personLink = PlazaPortalsState::PersonLink{person.name.isEmpty() ? person.email : person.name, *link, account};
        emitChanged(Sheets);
    }
    m.actionError.clear();
    m.notice.clear();
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::removePerson(PlazaPortalAccountDetail::Person person, QString account) {
    m.removingPerson.reset();
    if (!begin()) co_return;
    auto writing = write(
        account, QStringLiteral("portals.person.remove/") + person.id,
        [this, personID = person.id, account] { return removePortalPerson(m_api, personID, account); },
        [this, account] { return loadDetail(account); }, QStringLiteral("Portal access removed."));
    co_await std::move(writing);
}
