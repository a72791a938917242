#include "company/company_settings_model.h"

#include "api/errors.h"
#include "api/google.h"
#include "api/native_auth.h"
#include "api/team.h"
#include "company/company_text.h"
#include "company/sop_catalog.h"
#include "records/text_rules.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

QStringList sortedKeys(const QSet<QString>& set) {
    QStringList keys(set.begin(), set.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QSet<QString> setOf(const QList<QString>& list) { return QSet<QString>(list.begin(), list.end()); }

}  // namespace

PlazaCompanySettingsModel::PlazaCompanySettingsModel(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut,
                                                     QObject* parent)
    : QObject(parent), m_api(api), m_auth(auth), m_signedOut(std::move(signedOut)) {
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] {
        emit tabsChanged();
        emit changed();
    });
}

PlazaCompanySettingsModel::~PlazaCompanySettingsModel() { *m_alive = false; }

// ---- tabs ----------------------------------------------------------------------------------

QStringList PlazaCompanySettingsModel::visibleTabs(const std::optional<PlazaSession>& session) {
    QStringList tabs{myAccountTab};
    if (!session) return tabs;
    if (session->isOwner()) tabs << teamTab;
    if (session->apps.contains(connectionsTab)) tabs << connectionsTab;
    if (session->apps.contains(sopsTab)) tabs << sopsTab;
    return tabs;
}

QStringList PlazaCompanySettingsModel::visibleTabs() const { return visibleTabs(m_api.session()); }

QString PlazaCompanySettingsModel::contentTab() const {
    return visibleTabs().contains(m_tab) ? m_tab : myAccountTab;
}

void PlazaCompanySettingsModel::setTab(const QString& tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    emit tabsChanged();
    emit changed();
    load();
}

template <class T> QCoro::Task<bool> PlazaCompanySettingsModel::read(Record record, QCoro::Task<T> task, bool inWrite) {
    const int r = int(record);
    const quint64 generation = ++m_started[r];
    std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) co_return false;
    if (error) {
        if (inWrite) std::rethrow_exception(error);
        // A failure of a read that a newer read has overtaken says nothing about the record.
        if (generation != m_started[r] || isCancellation(error)) co_return false;
        if (PlazaAPIError::isSignedOut(error)) {
            if (m_signedOut) m_signedOut();
        } else {
            m_error = errorDescription(error);
            emit changed();
        }
        co_return false;
    }
    // The newest read wins: a read older than the one applied last changes nothing.
    if (generation < m_applied[r]) co_return true;
    m_applied[r] = generation;
    if constexpr (std::is_same_v<T, PlazaAccount>) {
        m_account = std::move(*value);
        if (!inWrite) m_accountName = m_account->name;
    } else if constexpr (std::is_same_v<T, PlazaTeamOverview>) {
        applyTeam(std::move(*value));
    } else {
        m_google = std::move(*value);
    }
    emit changed();
    co_return true;
}

void PlazaCompanySettingsModel::load() {
    m_error.clear();
    m_notice.clear();
    const QString content = contentTab();
    if (content == sopsTab) {
        // The catalog is local: the tab's load only picks the first procedure.
        if (!m_selectedSOPID && !PlazaSOPCatalog::catalog().isEmpty()) m_selectedSOPID = PlazaSOPCatalog::catalog().first().id;
        emit changed();
        return;
    }
    emit changed();
    [](PlazaCompanySettingsModel* self, QString content) -> QCoro::Task<void> {
        if (content == teamTab) co_await self->read(Record::team, teamOverview(self->m_api), false);
        else if (content == connectionsTab) co_await self->read(Record::google, googleStatus(self->m_api), false);
        else co_await self->read(Record::account, myAccount(self->m_api), false);
    }(this, content);
}

void PlazaCompanySettingsModel::selectSOP(const QString& id) {
    if (m_selectedSOPID == id) return;
    m_selectedSOPID = id;
    emit changed();
}

void PlazaCompanySettingsModel::setSearch(const QString& search) {
    if (search == m_search) return;
    m_search = search;
    emit searchChanged();
    emit changed();
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<void> PlazaCompanySettingsModel::runWrite(std::function<QCoro::Task<void>()> body) {
    std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    emit changed();
    std::exception_ptr error;
    try {
        co_await body();
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) co_return;
    m_busy = false;
    if (error) finishFailure(error);
    emit changed();
}

void PlazaCompanySettingsModel::finishFailure(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    m_error = errorDescription(error);
}

void PlazaCompanySettingsModel::wroteWithReload(const QString& notice, bool reloaded) {
    m_notice = notice;
    if (!reloaded) m_error = m_reloadFailure;
}

// A reload after an accepted write: false (and the banner's text kept) when it failed; a lost
// session or a cancellation still ends the write.
template <class T> QCoro::Task<bool> PlazaCompanySettingsModel::reload(Record record, QCoro::Task<T> task) {
    std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr error;
    bool applied = false;
    try {
        applied = co_await read(record, std::move(task), true);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error || !*alive) co_return applied;
    if (PlazaAPIError::isSignedOut(error) || isCancellation(error)) std::rethrow_exception(error);
    using PlazaCompanyText::Reloaded;
    const Reloaded what = record == Record::account ? Reloaded::account : record == Record::team ? Reloaded::team : Reloaded::connection;
    m_reloadFailure = PlazaCompanyText::refreshFailed(what, errorDescription(error));
    co_return false;
}

// ---- My account ----------------------------------------------------------------------------

void PlazaCompanySettingsModel::setAccountName(const QString& name) {
    if (name == m_accountName) return;
    m_accountName = name;
    emit changed();
}

bool PlazaCompanySettingsModel::canSaveName() const {
    return m_account && !m_busy && !m_accountName.trimmed().isEmpty() && m_accountName != m_account->name;
}

bool PlazaCompanySettingsModel::canEndSessions() const { return m_account && !m_busy && m_account->other_sessions > 0; }

QString PlazaCompanySettingsModel::accountRoleText() const {
    if (!m_account) return {};
    return m_account->owner ? QStringLiteral("Owner") : capitalised(m_account->role);
}

QString PlazaCompanySettingsModel::openableAreasText() const {
    if (!m_account) return {};
    QStringList out;
    for (const QString& a : m_account->apps)
        if (a != QLatin1String("Tools") && a != QLatin1String("Google Chat")) out << a;
    return out.join(QStringLiteral(" · "));
}

void PlazaCompanySettingsModel::rename() {
    const QString name = m_accountName.trimmed();
    runWrite([this, alive = m_alive, name]() -> QCoro::Task<void> {
        co_await renameMyAccount(m_api, name);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::account, myAccount(m_api));
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Name saved."), reloaded);
    });
}

void PlazaCompanySettingsModel::endSessions() {
    runWrite([this, alive = m_alive]() -> QCoro::Task<void> {
        const PlazaSessionsEnded ended = co_await endOtherSessions(m_api);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::account, myAccount(m_api));
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Signed out %1 other devices.").arg(ended.signed_out), reloaded);
    });
}

// ---- Connections ---------------------------------------------------------------------------

void PlazaCompanySettingsModel::connectGoogle(const QString& service) {
    runWrite([this, alive = m_alive, service]() -> QCoro::Task<void> {
        const QUrl start = co_await startGoogleConnection(m_api, service);
        if (!*alive) co_return;
        if (!m_auth) throw NativeAuthError::failed(QStringLiteral("Could not open Google connection."));
        co_await m_auth->connectGoogle(start, service);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::google, googleStatus(m_api));
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Google %1 connected.").arg(service), reloaded);
    });
}

void PlazaCompanySettingsModel::disconnectGoogle() {
    runWrite([this, alive = m_alive]() -> QCoro::Task<void> {
        co_await ::disconnectGoogle(m_api);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::google, googleStatus(m_api));
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Google disconnected."), reloaded);
    });
}

// ---- Team & access -------------------------------------------------------------------------

QString PlazaCompanySettingsModel::selfID() const { return m_api.session() ? m_api.session()->id : QString(); }

bool PlazaCompanySettingsModel::sessionIsOwner() const { return m_api.session() && m_api.session()->isOwner(); }

void PlazaCompanySettingsModel::applyTeam(PlazaTeamOverview team) {
    m_team = std::move(team);
    if (!m_selectedMemberID && !m_team->members.isEmpty()) m_selectedMemberID = m_team->members.first().id;
    resetMemberApps();
}

void PlazaCompanySettingsModel::resetMemberApps() {
    const std::optional<PlazaTeamMember> member = selectedMember();
    m_memberApps = member ? setOf(member->apps) : QSet<QString>();
}

void PlazaCompanySettingsModel::selectMember(const std::optional<QString>& id) {
    if (id == m_selectedMemberID) return;
    m_selectedMemberID = id;
    resetMemberApps();
    emit changed();
}

std::optional<PlazaTeamMember> PlazaCompanySettingsModel::selectedMember() const {
    if (!m_team || !m_selectedMemberID) return std::nullopt;
    for (const PlazaTeamMember& m : m_team->members)
        if (m.id == *m_selectedMemberID) return m;
    return std::nullopt;
}

QList<PlazaTeamMember> PlazaCompanySettingsModel::visibleMembers() const {
    if (!m_team) return {};
    if (m_search.isEmpty()) return m_team->members;
    QList<PlazaTeamMember> out;
    for (const PlazaTeamMember& m : m_team->members)
        if (m.name.contains(m_search, Qt::CaseInsensitive) || m.email.contains(m_search, Qt::CaseInsensitive)) out << m;
    return out;
}

void PlazaCompanySettingsModel::setMemberApp(const QString& key, bool on) {
    if (on == m_memberApps.contains(key)) return;
    if (on) m_memberApps.insert(key);
    else m_memberApps.remove(key);
    emit changed();
}

bool PlazaCompanySettingsModel::accessChanged() const {
    const std::optional<PlazaTeamMember> member = selectedMember();
    return member && m_memberApps != setOf(member->apps);
}

bool PlazaCompanySettingsModel::canSaveAccess() const { return !m_busy && !m_memberApps.isEmpty() && accessChanged(); }

QString PlazaCompanySettingsModel::accessConfirmation() const {
    const std::optional<PlazaTeamMember> member = selectedMember();
    if (!member) return {};
    return member->name + QStringLiteral(" will have access to %1 areas. Books and Payroll remain owner only.").arg(m_memberApps.size());
}

void PlazaCompanySettingsModel::saveAccess() {
    const std::optional<PlazaTeamMember> member = selectedMember();
    if (!member || member->owner || member->role == QLatin1String("admin")) return;
    const QString id = member->id;
    const QString name = member->name;
    const QStringList apps = sortedKeys(m_memberApps);
    runWrite([this, alive = m_alive, id, name, apps]() -> QCoro::Task<void> {
        co_await updateTeamAccess(m_api, id, apps);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::team, teamOverview(m_api));
        if (!*alive) co_return;
        // The reload resets the edited set to what the service stored.
        wroteWithReload(QStringLiteral("Access saved for ") + name + QLatin1Char('.'), reloaded);
    });
}

QList<PlazaTeamArea::Item> PlazaCompanySettingsModel::offeredItems(const PlazaTeamArea& area) {
    QList<PlazaTeamArea::Item> out;
    for (const PlazaTeamArea::Item& i : area.items)
        if (!i.owner_only && i.key != QLatin1String("Google Chat")) out << i;
    return out;
}

bool PlazaCompanySettingsModel::canEdit(const PlazaTeamMember& member) const {
    return !member.owner && member.id != selfID();
}

QString PlazaCompanySettingsModel::capitalised(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

// ---- member sheets -------------------------------------------------------------------------

void PlazaCompanySettingsModel::startNewMember() {
    m_newMember = NewMember();
    emit changed();
}

bool PlazaCompanySettingsModel::validEmail(const QString& email) {
    // \s with Unicode properties: any white space of any script counts.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(email).hasMatch() && plazaGraphemeCount(email, 255) <= 254;
}

bool PlazaCompanySettingsModel::validName(const QString& name) {
    return !name.trimmed().isEmpty() && plazaGraphemeCount(name, 101) <= 100;
}

bool PlazaCompanySettingsModel::validNewMember(const NewMember& m) {
    return validName(m.name) && validEmail(m.email) && (m.role != QLatin1String("member") || !m.apps.isEmpty());
}

QString PlazaCompanySettingsModel::createConfirmation() const {
    return m_newMember.name + QStringLiteral(" · ") + m_newMember.email + QStringLiteral(" · ") + capitalised(m_newMember.role) +
           QStringLiteral(". This work email will identify the person at Google sign-in. Books and Payroll remain owner only.");
}

void PlazaCompanySettingsModel::createMember() {
    if (m_busy || !sessionIsOwner()) return;
    const QString name = m_newMember.name.trimmed();
    const QString email = m_newMember.email.trimmed().toLower();
    const QString role = m_newMember.role;
    const QStringList apps = sortedKeys(m_newMember.apps);
    runWrite([this, alive = m_alive, name, email, role, apps]() -> QCoro::Task<void> {
        const PlazaCreatedID created = co_await createTeamMember(m_api, name, email, role, apps);
        if (!*alive) co_return;
        const bool reloaded = co_await reload(Record::team, teamOverview(m_api));
        if (!*alive) co_return;
        if (reloaded) selectMember(created.id);
        wroteWithReload(QStringLiteral("Account created for ") + m_newMember.name +
                            QStringLiteral(". They can sign in with their work Google account."),
                        reloaded);
    });
}

bool PlazaCompanySettingsModel::startEdit(const QString& memberID) {
    if (!m_team) return false;
    for (const PlazaTeamMember& m : m_team->members) {
        if (m.id != memberID) continue;
        if (!canEdit(m)) return false;
        m_editingID = m.id;
        m_edit = EditMember{m.name, m.role, m.active};
        emit changed();
        return true;
    }
    return false;
}

QString PlazaCompanySettingsModel::updateConfirmation() const {
    return m_edit.name + QStringLiteral(" · ") + capitalised(m_edit.role) + QStringLiteral(" · ") +
           (m_edit.active ? QStringLiteral("active") : QStringLiteral("switched off")) +
           QStringLiteral(". Changing role or switching an account off ends that person's active sessions.");
}

void PlazaCompanySettingsModel::saveMemberUpdate() {
    if (m_busy || !sessionIsOwner() || !m_pendingUpdateID || !m_team) return;
    const PlazaTeamMember* member = nullptr;
    for (const PlazaTeamMember& m : m_team->members)
        if (m.id == *m_pendingUpdateID) {
            member = &m;
            break;
        }
    if (!member || member->owner || member->id == selfID()) return;
    const QString id = member->id;
    const QString name = m_edit.name.trimmed();
    const QString role = m_edit.role;
    const bool active = m_edit.active;
    runWrite([this, alive = m_alive, id, name, role, active]() -> QCoro::Task<void> {
        co_await updateTeamMember(m_api, id, name, role, active);
        if (!*alive) co_return;
        m_pendingUpdateID.reset();
        const bool reloaded = co_await reload(Record::team, teamOverview(m_api));
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Account updated for ") + m_edit.name + QLatin1Char('.'), reloaded);
    });
}
