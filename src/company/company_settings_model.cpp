#include "company/company_settings_model.h"

#include "api/errors.h"
#include "api/google.h"
#include "api/native_auth.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "screenkit/access.h"
#include "screenkit/settle.h"
#include "screenkit/shell_tables.h"
#include "company/company_text.h"
#include "company/company_writes.h"
#include "company/sop_catalog.h"
#include "records/text_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace {

QStringList sortedKeys(const QSet<QString>& set) {
    QStringList keys(set.begin(), set.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QSet<QString> setOf(const QList<QString>& list) { return QSet<QString>(list.begin(), list.end()); }

using namespace PlazaCompanyWrites;

}  // namespace

PlazaCompanySettingsModel::PlazaCompanySettingsModel(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut,
                                                     QObject* parent)
    : QObject(parent), m_api(api), m_auth(auth), m_signedOut(std::move(signedOut)) {
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] {
        emit tabsChanged();
        emit changed();
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("company."))) emit changed();
    });
    // Whichever screen's read told (this one's, or the HR page's read of the team).
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        if (reading.key.startsWith(QLatin1String("company."))) applyReading(reading);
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
    emit tabChanged();
    load();
}

template <class T>
QCoro::Task<bool> PlazaCompanySettingsModel::read(Record record, std::function<QCoro::Task<T>()> start, bool inWrite) {
    const int r = int(record);
    const quint64 generation = ++m_started[r];
    std::shared_ptr<bool> alive = m_alive;
    // Counted while on its way, whichever way it ends.
    struct Running {
        std::shared_ptr<int> count;
        explicit Running(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
        ~Running() { --*count; }
    } running(m_reads);
    PlazaWriteHolds& holds = m_api.holds();
    const QString self = selfID();
    // Taken before the request goes out: this read can tell about writes that failed before it.
    const quint64 stamp = holds.readStarted();
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await start());
    } catch (...) {
        error = std::current_exception();
    }
    // What the record holds tells about its held writes; handed over once this screen has
    // applied it (a member made is chosen), or at once when the screen is gone.
    const auto tell = [&holds, &value, &self, stamp] {
        if constexpr (std::is_same_v<T, PlazaAccount>) readAccount(holds, stamp, *value);
        else if constexpr (std::is_same_v<T, PlazaTeamOverview>) readTeam(holds, stamp, *value);
        else readGoogle(holds, stamp, self, *value);
    };
    if (!*alive) {
        if (value) tell();
        co_return false;
    }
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
    // The newest read wins: a read older than the one applied last changes nothing (it still
    // tells about held writes).
    if (generation < m_applied[r]) {
        tell();
        co_return true;
    }
    m_applied[r] = generation;
    if constexpr (std::is_same_v<T, PlazaAccount>) {
        // The name field follows the stored name, unless a name typed there is not saved yet.
        const bool typed = m_account && m_accountName != m_account->name;
        m_account = *value;
        if (!inWrite && !typed) m_accountName = m_account->name;
    } else if constexpr (std::is_same_v<T, PlazaTeamOverview>) {
        applyTeam(*value);
    } else {
        m_google = *value;
    }
    tell();
    emit changed();
    co_return true;
}

void PlazaCompanySettingsModel::startRead(Record record) {
    [](PlazaCompanySettingsModel* self, Record record) -> QCoro::Task<void> {
        PlazaAPI& api = self->m_api;
        if (record == Record::team)
            co_await self->read<PlazaTeamOverview>(record, [&api] { return teamOverview(api); }, false);
        else if (record == Record::google)
            co_await self->read<PlazaGoogleConnectionStatus>(record, [&api] { return googleStatus(api); }, false);
        else
            co_await self->read<PlazaAccount>(record, [&api] { return myAccount(api); }, false);
    }(this, record);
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
    startRead(content == teamTab ? Record::team : content == connectionsTab ? Record::google : Record::account);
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

QCoro::Task<void> PlazaCompanySettingsModel::runWrite(PlazaWrite write, std::function<QCoro::Task<void>()> request,
                                                      std::function<QCoro::Task<void>()> done, Record record) {
    if (m_busy) co_return;
    std::shared_ptr<bool> alive = m_alive;
    PlazaWriteFlight flight(m_api.holds(), std::move(write));
    if (!flight) {
        // On its way, or held: nothing is sent; the banner says why.
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    m_busy = true;
    emit changed();
    const std::exception_ptr failure = co_await plazaSettle(request());
    // Held (when unclear) before anything else, so a screen closed meanwhile never drops it.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!*alive) co_return;
    std::exception_ptr error;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        try {
            co_await done();
        } catch (...) {
            error = std::current_exception();
        }
        if (!*alive) co_return;
        break;
    case PlazaWriteFlight::Landing::unclear:
        // The service may have done it: a read started now tells.
        startRead(record);
        break;
    default: error = failure; break;
    }
    m_busy = false;
    if (error) finishFailure(error);
    emit changed();
}

QCoro::Task<void> PlazaCompanySettingsModel::runWrite(std::function<QCoro::Task<void>()> body) {
    if (m_busy) co_return;
    std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    emit changed();
    const std::exception_ptr error = co_await plazaSettle(body());
    if (!*alive) co_return;
    m_busy = false;
    if (error) finishFailure(error);
    emit changed();
}

bool PlazaCompanySettingsModel::held(const QString& key) const { return !m_api.holds().canSend(key); }

QStringList PlazaCompanySettingsModel::heldNotices() const {
    const PlazaWriteHolds& holds = m_api.holds();
    QStringList prefixes;
    const QString content = contentTab();
    if (content == teamTab) prefixes << kCreate << kAccess << kUpdate;
    else if (content == connectionsTab) prefixes << kDisconnect;
    else if (content == myAccountTab) prefixes << kRename << kSessions;
    QStringList out;
    for (const QString& prefix : prefixes)
        out << holds.noticesUnder(prefix);
    return out;
}

void PlazaCompanySettingsModel::applyReading(const PlazaWriteReading& reading) {
    if (!reading.happened) {
        m_error = reading.text;
        emit changed();
        return;
    }
    m_notice = reading.text;
    if (reading.key.startsWith(kCreate) && m_team && m_selectedMemberID != reading.id) {
        // The member made is chosen, as after a create that answered.
        for (const PlazaTeamMember& m : m_team->members)
            if (m.id == reading.id) {
                m_selectedMemberID = m.id;
                resetMemberApps();
            }
    }
    if (reading.key.startsWith(kUpdate) && m_pendingUpdateID == reading.write.record) m_pendingUpdateID.reset();
    emit changed();
}

bool PlazaCompanySettingsModel::emailOnTeam(const QString& email) const {
    if (!m_team) return false;
    for (const PlazaTeamMember& m : m_team->members)
        if (m.email.compare(email, Qt::CaseInsensitive) == 0) return true;
    return false;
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
template <class T> QCoro::Task<bool> PlazaCompanySettingsModel::reload(Record record, std::function<QCoro::Task<T>()> start) {
    std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr error;
    bool applied = false;
    try {
        applied = co_await read<T>(record, std::move(start), true);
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
    return m_account && !m_busy && !m_accountName.trimmed().isEmpty() && m_accountName != m_account->name &&
           !held(kRename + m_account->id);
}

bool PlazaCompanySettingsModel::canEndSessions() const {
    return m_account && !m_busy && m_account->other_sessions > 0 && !held(kSessions + m_account->id);
}

QString PlazaCompanySettingsModel::accountRoleText() const {
    if (!m_account) return {};
    return m_account->owner ? QStringLiteral("Owner") : capitalised(m_account->role);
}

QString PlazaCompanySettingsModel::openableAreasText() const {
    if (!m_account) return {};
    QStringList out;
    for (const QString& a : m_account->apps)
        if (a != QLatin1String("Tools") && a != QLatin1String("Google Chat")) out << a;
    // The sidebar also offers areas that no area key names: Product Management opens with CRM,
    // and HR with the company pages every account opens. What opens is listed.
    PlazaAccess access;
    access.apps = m_account->apps;
    access.owner = m_account->owner;
    const std::pair<const char*, PlazaDestination> offered[] = {
        {"Product Management", PlazaDestination(PlazaScreen::support, QStringLiteral("Maintenance"))},
        {"HR", PlazaDestination(PlazaScreen::company, QStringLiteral("HR"))},
    };
    for (const auto& [name, destination] : offered)
        if (!out.contains(QLatin1String(name)) && PlazaShell::canOpen(destination, access)) out << QString::fromLatin1(name);
    return out.join(QStringLiteral(" · "));
}

QString PlazaCompanySettingsModel::sessionsText() const {
    if (!m_account) return {};
    // Sign-ins made on a device or in a browser, counted in one wording for any number.
    return QString::number(m_account->other_sessions) + QStringLiteral(" other device or browser sign-ins");
}

void PlazaCompanySettingsModel::rename() {
    const QString name = m_accountName.trimmed();
    const QString id = m_account ? m_account->id : selfID();
    runWrite(
        PlazaCompanyWrites::rename(id, name), [this, name]() -> QCoro::Task<void> { co_await renameMyAccount(m_api, name); },
        [this, alive = m_alive]() -> QCoro::Task<void> {
            const bool reloaded = co_await reload<PlazaAccount>(Record::account, [this] { return myAccount(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Name saved."), reloaded);
        },
        Record::account);
}

void PlazaCompanySettingsModel::endSessions() {
    const QString id = m_account ? m_account->id : selfID();
    auto ended = std::make_shared<qint64>(0);
    runWrite(
        PlazaCompanyWrites::endSessions(id),
        [this, ended]() -> QCoro::Task<void> { *ended = (co_await endOtherSessions(m_api)).signed_out; },
        [this, alive = m_alive, ended]() -> QCoro::Task<void> {
            const bool reloaded = co_await reload<PlazaAccount>(Record::account, [this] { return myAccount(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Signed out %1 other devices.").arg(*ended), reloaded);
        },
        Record::account);
}

// ---- Connections ---------------------------------------------------------------------------

void PlazaCompanySettingsModel::connectGoogle(const QString& service) {
    runWrite([this, alive = m_alive, service]() -> QCoro::Task<void> {
        const QUrl start = co_await startGoogleConnection(m_api, service);
        if (!*alive) co_return;
        if (!m_auth) throw NativeAuthError::failed(QStringLiteral("Could not open Google connection."));
        co_await m_auth->connectGoogle(start, service);
        if (!*alive) co_return;
        const bool reloaded = co_await reload<PlazaGoogleConnectionStatus>(Record::google, [this] { return googleStatus(m_api); });
        if (!*alive) co_return;
        wroteWithReload(QStringLiteral("Google %1 connected.").arg(service), reloaded);
    });
}

bool PlazaCompanySettingsModel::canDisconnectGoogle() const { return !m_busy && !held(kDisconnect + selfID()); }

void PlazaCompanySettingsModel::disconnectGoogle() {
    runWrite(
        PlazaCompanyWrites::disconnect(selfID()), [this]() -> QCoro::Task<void> { co_await ::disconnectGoogle(m_api); },
        [this, alive = m_alive]() -> QCoro::Task<void> {
            const bool reloaded =
                co_await reload<PlazaGoogleConnectionStatus>(Record::google, [this] { return googleStatus(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Google disconnected."), reloaded);
        },
        Record::google);
}

// ---- Team & access -------------------------------------------------------------------------

QString PlazaCompanySettingsModel::selfID() const { return m_api.session() ? m_api.session()->id : QString(); }

bool PlazaCompanySettingsModel::sessionIsOwner() const { return m_api.session() && m_api.session()->isOwner(); }

void PlazaCompanySettingsModel::applyTeam(PlazaTeamOverview team) {
    // Areas switched and not yet saved stay switched while the same person is shown.
    const std::optional<PlazaTeamMember> before = selectedMember();
    const bool edited = before && m_memberApps != setOf(before->apps);
    m_team = std::move(team);
    if (!m_selectedMemberID && !m_team->members.isEmpty()) m_selectedMemberID = m_team->members.first().id;
    const std::optional<PlazaTeamMember> after = selectedMember();
    if (edited && after && after->id == before->id) return;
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
        if (PlazaCompanyText::containsIgnoringCase(m.name, m_search) || PlazaCompanyText::containsIgnoringCase(m.email, m_search))
            out << m;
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

bool PlazaCompanySettingsModel::canSaveAccess() const {
    return !m_busy && !m_memberApps.isEmpty() && accessChanged() && m_selectedMemberID && !held(kAccess + *m_selectedMemberID);
}

QString PlazaCompanySettingsModel::accessConfirmation() const {
    const std::optional<PlazaTeamMember> member = selectedMember();
    if (!member) return {};
    return member->name + QStringLiteral(" will have access to %1 areas. Books and Payroll remain owner only.").arg(m_memberApps.size());
}

void PlazaCompanySettingsModel::saveAccess() {
    if (m_selectedMemberID) saveAccess(*m_selectedMemberID, m_memberApps);
}

void PlazaCompanySettingsModel::saveAccess(const QString& id, const QSet<QString>& apps) {
    if (!m_team) return;
    const PlazaTeamMember* member = nullptr;
    for (const PlazaTeamMember& m : m_team->members)
        if (m.id == id) member = &m;
    if (!member || member->owner || member->role == QLatin1String("admin")) return;
    const QString name = member->name;
    const QStringList sorted = sortedKeys(apps);
    runWrite(
        PlazaCompanyWrites::access(id, name, sorted),
        [this, id, sorted]() -> QCoro::Task<void> { co_await updateTeamAccess(m_api, id, sorted); },
        [this, alive = m_alive, name]() -> QCoro::Task<void> {
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Access saved for ") + name + QLatin1Char('.'), reloaded);
        },
        Record::team);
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

bool PlazaCompanySettingsModel::canReviewNewMember() const {
    const QString email = m_newMember.email.trimmed().toLower();
    return !m_busy && validNewMember(m_newMember) && !held(kCreate + email) && !emailOnTeam(email);
}

void PlazaCompanySettingsModel::createMember() {
    if (m_busy || !sessionIsOwner()) return;
    const QString name = m_newMember.name.trimmed();
    const QString email = m_newMember.email.trimmed().toLower();
    const QString role = m_newMember.role;
    const QStringList apps = sortedKeys(m_newMember.apps);
    const QString typedName = m_newMember.name;
    if (email.isEmpty()) return;
    // The members as the press sees them tell, after a lost answer, whether the account was made.
    if (!m_team) {
        m_error = QStringLiteral("Refresh the team list before adding someone.");
        emit changed();
        return;
    }
    // An account for that address is listed already (made by this screen or not): not again.
    if (emailOnTeam(email)) {
        m_error = QStringLiteral("Someone with that email is already on the team.");
        emit changed();
        return;
    }
    // The members as the press saw them: a new one with the address is the one this made.
    auto created = std::make_shared<QString>();
    runWrite(
        PlazaCompanyWrites::create(email, typedName, plazaIdsOf(m_team->members)),
        [this, created, name, email, role, apps]() -> QCoro::Task<void> {
            *created = (co_await createTeamMember(m_api, name, email, role, apps)).id;
        },
        [this, alive = m_alive, created, typedName]() -> QCoro::Task<void> {
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            if (reloaded) selectMember(*created);
            wroteWithReload(QStringLiteral("Account created for ") + typedName +
                                QStringLiteral(". They can sign in with their work Google account."),
                            reloaded);
        },
        Record::team);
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

bool PlazaCompanySettingsModel::canReviewEdit() const {
    return !m_busy && validName(m_edit.name) && !(m_editingID && held(kUpdate + *m_editingID));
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
    const QString typedName = m_edit.name;
    runWrite(
        PlazaCompanyWrites::update(id, member->name, typedName, name, role, active),
        [this, id, name, role, active]() -> QCoro::Task<void> { co_await updateTeamMember(m_api, id, name, role, active); },
        [this, alive = m_alive, id, typedName]() -> QCoro::Task<void> {
            if (m_pendingUpdateID == id) m_pendingUpdateID.reset();
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Account updated for ") + typedName + QLatin1Char('.'), reloaded);
        },
        Record::team);
}
