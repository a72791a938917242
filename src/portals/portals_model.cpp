#include "portals/portals_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/portals.h"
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

const QString kUnclearWork = QStringLiteral(
    "The last work entry's result is unclear. Reload this client and check the log before adding another.");

}  // namespace

PlazaPortalsModel::PlazaPortalsModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)) {}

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

bool PlazaPortalsModel::reportMonthTaken() const {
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
    // The form is read-only while an action runs: a save's reply would replace the edits.
    if (m.busy || m.form == form) return;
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
    m.workTitle.clear();
    m.workDetail.clear();
    m.workCategory = QStringLiteral("SEO");
    m.workDay = PlazaPortalText::today();
    m.actionError.clear();
    m.showingWork = true;
    emitChanged(Action | Sheets);
}

void PlazaPortalsModel::prepareInvite() {
    m.inviteName.clear();
    m.inviteEmail.clear();
    m.inviteResult.reset();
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

void PlazaPortalsModel::retryAfterUnclearWork() {
    m.workUncertain = false;
    emitChanged(Action);
    if (m.detail) start(loadDetail(m.detail->id));
}
void PlazaPortalsModel::retryAfterUnclearReport() {
    m.reportUncertain = false;
    emitChanged(Action);
    if (m.detail) start(loadDetail(m.detail->id));
}
void PlazaPortalsModel::retryAfterUnclearInvite() {
    m.inviteUncertain = false;
    emitChanged(Action);
    if (m.detail) start(loadDetail(m.detail->id));
}

// Loads ------------------------------------------------------------------------------------------

QCoro::Task<void> PlazaPortalsModel::loadPortals() {
    QPointer<PlazaPortalsModel> self(this);
    // The newest request wins: an older reply that arrives later changes nothing.
    const quint64 generation = ++m_listGeneration;
    auto [list, error] = co_await plazaSettle(portalAccounts(m_api));
    if (!self || generation != m_listGeneration) co_return;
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
    if (!self || generation != m_listGeneration) co_return;
    m.access = std::move(access);
    emitChanged(List);

    bool stays = false;
    if (m.selectedID)
        for (const auto& a : m.portals->accounts)
            if (a.id == *m.selectedID) stays = true;
    if (stays) {
        co_await loadDetail(*m.selectedID);
        co_return;
    }
    setSelectedID(m.portals->accounts.isEmpty() ? std::nullopt : std::optional<QString>(m.portals->accounts.first().id));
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
    m.workUncertain = false;
    m.reportUncertain = false;
    m.inviteUncertain = false;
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

QCoro::Task<void> PlazaPortalsModel::loadDetail(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    const quint64 generation = ++m_detailGeneration;
    auto [reply, error] = co_await plazaSettle(portalAccountDetail(m_api, id));
    if (!self) co_return;
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && m.selectedID == id && generation == m_detailGeneration) {
            m.detailError = errorDescription(error);
            emitChanged(Detail);
        }
        co_return;
    }
    // A reply for another portal, or overtaken by a newer load, is dropped.
    if (m.selectedID != id || generation != m_detailGeneration) co_return;
    m.detail = std::move(reply);
    m.detailError.clear();
    const PortalSettingsForm fresh(*m.detail);
    if (m.form == m.savedForm || m.savedForm.id != fresh.id) m.form = fresh;
    m.savedForm = fresh;
    fillNote(*m.detail);
    emitChanged(Detail | Form | Note);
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
    auto [reply, error] = co_await plazaSettle(portalDashboard(m_api, id, m.dashboardDays));
    if (!self) co_return;
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && m.selectedID == id) {
            m.dashboardError = errorDescription(error);
            emitChanged(Dashboard);
        }
        co_return;
    }
    // Only the reply of the current portal and the current range is used.
    if (m.selectedID != id || reply->range != m.dashboardDays) co_return;
    m.dashboard = std::move(reply);
    m.dashboardError.clear();
    emitChanged(Dashboard);
}

QCoro::Task<void> PlazaPortalsModel::loadPerformance(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    m.performanceLoading = true;
    emitChanged(Performance);
    auto [reply, error] = co_await plazaSettle(clientPerformance(m_api, id, kPerformanceDays));
    if (!self) co_return;
    m.performanceLoading = false;
    if (error) {
        if (isSignedOut(error)) m_signedOut();
        else if (!isCancellation(error) && m.selectedID == id) m.performanceError = errorDescription(error);
    } else if (m.selectedID == id) {
        m.performance = std::move(reply);
        m.performanceError.clear();
        m.gbpLocation = m.performance->settings ? m.performance->settings->gbp_location.value_or(QString()) : QString();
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

void PlazaPortalsModel::fail(const std::exception_ptr& error, const QString& addition) {
    m.busy = false;
    if (isSignedOut(error)) {
        emitChanged(Action);
        m_signedOut();
        return;
    }
    if (!isCancellation(error)) {
        m.notice.clear();
        m.actionError = addition.isEmpty() ? errorDescription(error) : errorDescription(error) + u' ' + addition;
    }
    emitChanged(Action);
}

void PlazaPortalsModel::succeed(const QString& notice) {
    m.actionError.clear();
    m.notice = notice;
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::write(QCoro::Task<void> request, std::function<QCoro::Task<void>()> reload,
                                           QString notice) {
    QPointer<PlazaPortalsModel> self(this);
    const std::exception_ptr error = co_await plazaSettle(std::move(request));
    if (!self) co_return;
    if (error) {
        fail(error);
        co_return;
    }
    co_await reload();
    if (!self) co_return;
    succeed(notice);
}

QCoro::Task<void> PlazaPortalsModel::failMaybeDone(QString id, std::exception_ptr error,
                                                   bool PlazaPortalsState::*uncertain, QString addition) {
    if (!isSignedOut(error) && !isCancellation(error)) {
        m.*uncertain = true;
        fail(error, addition);
        co_await loadDetail(id);
    } else {
        fail(error);
    }
}

QCoro::Task<void> PlazaPortalsModel::loadSelectedDetail() {
    if (m.selectedID) co_await loadDetail(*m.selectedID);
}

QCoro::Task<void> PlazaPortalsModel::loadDetailAndDashboard(QString id) {
    QPointer<PlazaPortalsModel> self(this);
    co_await loadDetail(id);
    if (!self) co_return;
    co_await loadDashboard(id);
}

QCoro::Task<void> PlazaPortalsModel::refresh(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        refreshPortal(m_api, id), [this, id] { return loadDetailAndDashboard(id); },
        QStringLiteral("Sources checked."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::acknowledge(QString alertID) {
    if (!begin()) co_return;
    auto writing = write(
        acknowledgePortalAlert(m_api, alertID), [this] { return loadSelectedDetail(); }, QString());
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::syncGoogle(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        syncClientPerformance(m_api, id, kPerformanceDays), [this, id] { return loadPerformance(id); },
        QStringLiteral("Google numbers refreshed."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveGBP(QString id) {
    if (!m.performance) co_return;
    if (PlazaPortalFieldRules::gbpProblem(m.gbpLocation)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    const auto settings = m.performance->settings.value_or(PlazaClientPerformance::Settings{});
    std::optional<PlazaClientPerformance> reply;
    try {
        reply = co_await savePortalPerformanceSettings(m_api, id, settings.ga4_property.value_or(QString()),
                                                       settings.gsc_site.value_or(QString()),
                                                       PlazaPortalFieldRules::trimmed(m.gbpLocation), kPerformanceDays);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    if (m.selectedID == id) {
        m.performance = std::move(reply);
        m.gbpLocation = m.performance->settings ? m.performance->settings->gbp_location.value_or(QString()) : QString();
        emitChanged(Performance);
    }
    succeed(QStringLiteral("Business Profile location saved."));
}

QCoro::Task<void> PlazaPortalsModel::finishKeyIssue(QString id, std::exception_ptr error,
                                                    std::optional<PlazaPortalsState::RevealedKey> key) {
    QPointer<PlazaPortalsModel> self(this);
    if (error) {
        // The service may have replaced the key before the reply was lost.
        fail(error, QStringLiteral("The older key may already have stopped working."));
        if (!isSignedOut(error)) co_await loadDetail(id);
        co_return;
    }
    m.revealedKey = std::move(key);
    emitChanged(Sheets);
    co_await loadDetail(id);
    if (!self) co_return;
    succeed(QString());
}

QCoro::Task<void> PlazaPortalsModel::issueLeadKey(QString id) {
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [key, error] = co_await plazaSettle(issuePortalLeadKey(m_api, id));
    if (!self) co_return;
    std::optional<PlazaPortalsState::RevealedKey> shown;
    if (key)
        shown = PlazaPortalsState::RevealedKey{
            QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Website lead key"), key->key,
            QStringLiteral("POST ") + key->endpoint +
                QStringLiteral(
                    " with header Authorization: Bearer <key> and JSON { name, email, phone, page, source, id }.")};
    auto finishing = finishKeyIssue(id, error, std::move(shown));
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaPortalsModel::issueQuillKey(QString id) {
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [key, error] = co_await plazaSettle(issuePortalQuillKey(m_api, id));
    if (!self) co_return;
    std::optional<PlazaPortalsState::RevealedKey> shown;
    if (key)
        shown = PlazaPortalsState::RevealedKey{
            QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Client Quill key"), *key,
            QStringLiteral("Read-only: GET /api/portal-admin/accounts/") + id +
                QStringLiteral("/dashboard with header Authorization: Bearer <key>.")};
    auto finishing = finishKeyIssue(id, error, std::move(shown));
    co_await std::move(finishing);
}

QCoro::Task<void> PlazaPortalsModel::revokeQuillKey(QString id) {
    if (!begin()) co_return;
    auto writing = write(
        revokePortalQuillKey(m_api, id), [this, id] { return loadDetail(id); }, QStringLiteral("Quill key revoked."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveSettings(QString id) {
    const auto changes = m.form.changes(m.savedForm);
    if (changes.fields.isEmpty() || changes.problem) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    std::optional<PlazaPortalAccountDetail> reply;
    try {
        reply = co_await updatePortalAccount(m_api, id, changes.fields);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    if (m.selectedID == id) {
        const PortalSettingsForm fresh(*reply);
        m.form = fresh;
        m.savedForm = fresh;
        emitChanged(Form);
    }
    co_await loadPortals();
    if (!self) co_return;
    succeed(QStringLiteral("Portal settings saved."));
}

QCoro::Task<void> PlazaPortalsModel::createWork(QString id) {
    if (m.busy || m.workUncertain) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    try {
        co_await createPortalWork(m_api, id, trimmedAll(m.workTitle), trimmedAll(m.workDetail), m.workCategory, m.workDay);
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr error = std::current_exception();
        if (!isSignedOut(error) && !isCancellation(error)) m.workUncertain = true;
        m.busy = false;
        if (isSignedOut(error)) {
            emitChanged(Action);
            m_signedOut();
        } else {
            m.actionError = errorDescription(error);
            emitChanged(Action);
        }
        co_return;
    }
    if (!self) co_return;
    m.notice = QStringLiteral("Work logged.");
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
        deletePortalWork(m_api, work.id, id), [this, id] { return loadDetail(id); },
        QStringLiteral("Work entry deleted."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::saveNote(QString id) {
    const QString body = trimmedAll(m.noteBody);
    const QString notice = body.isEmpty()     ? QStringLiteral("Note removed.")
                           : m.notePublished ? QStringLiteral("Saved · the client can see it.")
                                             : QStringLiteral("Saved · only the team can see it.");
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    try {
        co_await savePortalNote(m_api, id, m.noteMonth, body, m.notePublished);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    // What was saved is no longer an unsaved edit: the reload fills the editor from it.
    m_noteBaseline = {id, m.noteMonth, m.noteBody, m.notePublished};
    co_await loadDetail(id);
    if (!self) co_return;
    succeed(notice);
}

QCoro::Task<void> PlazaPortalsModel::buildReport(QString id) {
    if (reportMonthTaken() || m.reportUncertain) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [created, error] = co_await plazaSettle(createPortalReport(m_api, id, m.reportMonth));
    if (!self) co_return;
    if (error) {
        // The service may have built it: hold further builds until the portal is reloaded.
        auto failing = failMaybeDone(id, error, &PlazaPortalsState::reportUncertain,
                                     QStringLiteral("The report may have been built. Reload this client and check its "
                                                    "reports before building again."));
        co_await std::move(failing);
        co_return;
    }
    if (!self) co_return;
    co_await loadDetail(id);
    if (!self) co_return;
    try {
        auto report = co_await portalReport(m_api, created->id);
        if (!self) co_return;
        m.openReport = std::move(report);
        emitChanged(Sheets);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    succeed(QString());
}

QCoro::Task<void> PlazaPortalsModel::showReport(QString reportID) {
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    try {
        auto report = co_await portalReport(m_api, reportID);
        if (!self) co_return;
        m.openReport = std::move(report);
        m.confirmingReportShare = false;
        emitChanged(Sheets);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    succeed(QString());
}

QCoro::Task<void> PlazaPortalsModel::deleteReport(PlazaPortalReportSummary report) {
    m.deletingReport.reset();
    if (!begin()) co_return;
    auto writing = write(
        deletePortalReport(m_api, report.id), [this] { return loadSelectedDetail(); },
        QStringLiteral("Report deleted."));
    co_await std::move(writing);
}

QCoro::Task<void> PlazaPortalsModel::setReportPublished(PlazaPortalReport report, bool published) {
    m.confirmingReportShare = false;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    try {
        co_await setPortalReportPublished(m_api, report.id, published);
        if (!self) co_return;
        auto fresh = co_await portalReport(m_api, report.id);
        if (!self) co_return;
        if (m.openReport && m.openReport->id == fresh.id) m.openReport = std::move(fresh);
        emitChanged(Sheets);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
    }
    if (m.selectedID) co_await loadDetail(*m.selectedID);
    if (!self) co_return;
    succeed(published ? QStringLiteral("Report shared with the client.") : QStringLiteral("Report hidden from the client."));
}

QCoro::Task<void> PlazaPortalsModel::invite() {
    if (!m.selectedID || m.inviteUncertain) co_return;
    const QString id = *m.selectedID;
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    auto [reply, error] =
        co_await plazaSettle(invitePortalPerson(m_api, id, trimmedSpaces(m.inviteName), trimmedSpaces(m.inviteEmail)));
    if (!self) co_return;
    if (error) {
        // The service may have made the invite: no second one until the portal is reloaded.
        auto failing =
            failMaybeDone(id, error, &PlazaPortalsState::inviteUncertain,
                          QStringLiteral("The invite may have been created. Reload this client and check its "
                                         "people before inviting again."));
        co_await std::move(failing);
        co_return;
    }
    if (!self) co_return;
    m.inviteResult = std::move(reply);
    emitChanged(Sheets);
    co_await loadDetail(id);
    if (!self) co_return;
    m.actionError.clear();
    m.notice.clear();
    m.busy = false;
    emitChanged(Action);
}

QCoro::Task<void> PlazaPortalsModel::freshLink(PlazaPortalAccountDetail::Person person, QString account) {
    if (!begin()) co_return;
    QPointer<PlazaPortalsModel> self(this);
    try {
        auto link = co_await portalPersonLink(m_api, person.id, account);
        if (!self) co_return;
        m.personLink = PlazaPortalsState::PersonLink{person.name.isEmpty() ? person.email : person.name, link};
        emitChanged(Sheets);
    } catch (...) {
        if (self) fail(std::current_exception());
        co_return;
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
        removePortalPerson(m_api, person.id, account), [this, account] { return loadDetail(account); },
        QStringLiteral("Portal access removed."));
    co_await std::move(writing);
}
