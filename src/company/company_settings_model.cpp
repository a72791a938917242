#include "company/company_settings_model.h"

#include "api/errors.h"
#include "api/google.h"
#include "api/native_auth.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "company/company_text.h"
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

// The keys under which writes whose answer was lost are held, by what they wrote.
const QString kAccess = QStringLiteral("company.access/");
const QString kCreate = QStringLiteral("company.member.create/");
const QString kUpdate = QStringLiteral("company.member.update/");
const QString kRename = QStringLiteral("company.account.rename/");
const QString kSessions = QStringLiteral("company.account.sessions/");
const QString kDisconnect = QStringLiteral("company.google.disconnect/");

QByteArray encoded(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QJsonObject decoded(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
QByteArray encodedApps(const QStringList& sortedApps) { return encoded(QJsonObject{{QStringLiteral("apps"), QJsonArray::fromStringList(sortedApps)}}); }

QString accessNotice(const QString& name) {
    return QStringLiteral("The access change for ") + name +
           QStringLiteral(" may have been saved, but the answer was lost. Refresh the team list to see what is stored before "
                          "changing it again.");
}
QString createNotice(const QString& email) {
    return QStringLiteral("The account for ") + email +
           QStringLiteral(" may have been created, but the answer was lost. Refresh the team list and look for it before "
                          "adding it again.");
}
QString updateNotice(const QString& name) {
    return QStringLiteral("The changes to ") + name +
           QStringLiteral("'s account may have been saved, but the answer was lost. Refresh the team list before changing it "
                          "again.");
}
QString renameNotice() {
    return QStringLiteral("Your new name may have been saved, but the answer was lost. Refresh your account before saving "
                          "it again.");
}
QString sessionsNotice() {
    return QStringLiteral("Your other sign-ins may have been ended, but the answer was lost. Refresh your account before "
                          "trying again.");
}
QString disconnectNotice() {
    return QStringLiteral("Google may have been disconnected, but the answer was lost. Refresh the connections before "
                          "trying again.");
}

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
    // Taken before the request goes out: this read can tell about writes that failed before it.
    const quint64 stamp = m_api.holds().readStarted();
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await start());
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
    if (generation < m_applied[r]) {
        if constexpr (std::is_same_v<T, PlazaAccount>) settleAccount(*value, stamp);
        else if constexpr (std::is_same_v<T, PlazaTeamOverview>) settleTeam(*value, stamp);
        else settleGoogle(*value, stamp);
        co_return true;
    }
    m_applied[r] = generation;
    if constexpr (std::is_same_v<T, PlazaAccount>) {
        // The name field follows the stored name, unless a name typed there is not saved yet.
        const bool typed = m_account && m_accountName != m_account->name;
        m_account = std::move(*value);
        if (!inWrite && !typed) m_accountName = m_account->name;
        settleAccount(*m_account, stamp);
    } else if constexpr (std::is_same_v<T, PlazaTeamOverview>) {
        applyTeam(std::move(*value));
        settleTeam(*m_team, stamp);
    } else {
        m_google = std::move(*value);
        settleGoogle(*m_google, stamp);
    }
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

QCoro::Task<void> PlazaCompanySettingsModel::runWrite(std::function<QCoro::Task<void>()> body, QString holdKey,
                                                      QString holdNotice, QByteArray sent, Record record) {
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
    if (error && !holdKey.isEmpty() && plazaMayHaveHappened(error)) {
        // The service may have done it: the same write waits for a read started after this
        // failure, which starts now.
        m_api.holds().hold(holdKey, {holdNotice, {}, sent});
        startRead(record);
    } else if (error) {
        finishFailure(error);
    }
    emit changed();
}

bool PlazaCompanySettingsModel::held(const QString& key) const { return m_api.holds().isHeld(key); }

bool PlazaCompanySettingsModel::refuseHeld(const QString& key) {
    const std::optional<PlazaWriteHolds::Hold> hold = m_api.holds().held(key);
    if (!hold) return false;
    m_error = hold->notice;
    emit changed();
    return true;
}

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

void PlazaCompanySettingsModel::settleTeam(const PlazaTeamOverview& team, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    auto member = [&](auto matches) -> const PlazaTeamMember* {
        for (const PlazaTeamMember& m : team.members)
            if (matches(m)) return &m;
        return nullptr;
    };
    for (const QString& key : holds.heldUnder(kAccess)) {
        if (!holds.canSettle(key, stamp)) continue;
        const QString id = key.mid(kAccess.size());
        const QStringList sent = decoded(holds.held(key)->sent).value(QStringLiteral("apps")).toVariant().toStringList();
        const PlazaTeamMember* m = member([&](const PlazaTeamMember& x) { return x.id == id; });
        holds.settle(key, stamp);
        if (m && setOf(m->apps) == QSet<QString>(sent.begin(), sent.end()))
            m_notice = QStringLiteral("Access saved for ") + m->name + QLatin1Char('.');
    }
    for (const QString& key : holds.heldUnder(kCreate)) {
        if (!holds.canSettle(key, stamp)) continue;
        const QString email = key.mid(kCreate.size());
        const PlazaTeamMember* m = member([&](const PlazaTeamMember& x) { return x.email.compare(email, Qt::CaseInsensitive) == 0; });
        holds.settle(key, stamp);
        if (!m) continue;
        m_notice = QStringLiteral("Account created for ") + m->name + QStringLiteral(". They can sign in with their work Google account.");
        if (m_team && m_selectedMemberID != m->id) {
            m_selectedMemberID = m->id;
            resetMemberApps();
        }
    }
    for (const QString& key : holds.heldUnder(kUpdate)) {
        if (!holds.canSettle(key, stamp)) continue;
        const QString id = key.mid(kUpdate.size());
        const QJsonObject sent = decoded(holds.held(key)->sent);
        const PlazaTeamMember* m = member([&](const PlazaTeamMember& x) { return x.id == id; });
        holds.settle(key, stamp);
        if (m && m->name == sent.value(QStringLiteral("name")).toString() && m->role == sent.value(QStringLiteral("role")).toString() &&
            m->active == sent.value(QStringLiteral("active")).toBool()) {
            m_notice = QStringLiteral("Account updated for ") + m->name + QLatin1Char('.');
            if (m_pendingUpdateID == id) m_pendingUpdateID.reset();
        }
    }
}

void PlazaCompanySettingsModel::settleAccount(const PlazaAccount& account, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    const QString rename = kRename + account.id;
    if (holds.canSettle(rename, stamp)) {
        const bool happened = account.name == QString::fromUtf8(holds.held(rename)->sent);
        holds.settle(rename, stamp);
        if (happened) m_notice = QStringLiteral("Name saved.");
    }
    holds.settle(kSessions + account.id, stamp);
}

void PlazaCompanySettingsModel::settleGoogle(const PlazaGoogleConnectionStatus& google, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    const QString key = kDisconnect + selfID();
    if (!holds.canSettle(key, stamp)) return;
    holds.settle(key, stamp);
    if (!google.email) m_notice = QStringLiteral("Google disconnected.");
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
    return out.join(QStringLiteral(" · "));
}

void PlazaCompanySettingsModel::rename() {
    const QString name = m_accountName.trimmed();
    const QString key = kRename + (m_account ? m_account->id : selfID());
    if (refuseHeld(key)) return;
    runWrite(
        [this, alive = m_alive, name]() -> QCoro::Task<void> {
            co_await renameMyAccount(m_api, name);
            if (!*alive) co_return;
            const bool reloaded = co_await reload<PlazaAccount>(Record::account, [this] { return myAccount(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Name saved."), reloaded);
        },
        key, renameNotice(), name.toUtf8(), Record::account);
}

void PlazaCompanySettingsModel::endSessions() {
    const QString key = kSessions + (m_account ? m_account->id : selfID());
    if (refuseHeld(key)) return;
    runWrite(
        [this, alive = m_alive]() -> QCoro::Task<void> {
            const PlazaSessionsEnded ended = co_await endOtherSessions(m_api);
            if (!*alive) co_return;
            const bool reloaded = co_await reload<PlazaAccount>(Record::account, [this] { return myAccount(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Signed out %1 other devices.").arg(ended.signed_out), reloaded);
        },
        key, sessionsNotice(), {}, Record::account);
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
    const QString key = kDisconnect + selfID();
    if (refuseHeld(key)) return;
    runWrite(
        [this, alive = m_alive]() -> QCoro::Task<void> {
            co_await ::disconnectGoogle(m_api);
            if (!*alive) co_return;
            const bool reloaded =
                co_await reload<PlazaGoogleConnectionStatus>(Record::google, [this] { return googleStatus(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Google disconnected."), reloaded);
        },
        key, disconnectNotice(), {}, Record::google);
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
    const QString key = kAccess + id;
    if (refuseHeld(key)) return;
    const QString name = member->name;
    const QStringList sorted = sortedKeys(apps);
    runWrite(
        [this, alive = m_alive, id, name, sorted]() -> QCoro::Task<void> {
            co_await updateTeamAccess(m_api, id, sorted);
            if (!*alive) co_return;
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Access saved for ") + name + QLatin1Char('.'), reloaded);
        },
        key, accessNotice(name), encodedApps(sorted), Record::team);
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
    return !m_busy && validNewMember(m_newMember) && !held(kCreate + m_newMember.email.trimmed().toLower());
}

void PlazaCompanySettingsModel::createMember() {
    if (m_busy || !sessionIsOwner()) return;
    const QString name = m_newMember.name.trimmed();
    const QString email = m_newMember.email.trimmed().toLower();
    const QString role = m_newMember.role;
    const QStringList apps = sortedKeys(m_newMember.apps);
    const QString typedName = m_newMember.name;
    const QString key = kCreate + email;
    if (refuseHeld(key)) return;
    runWrite(
        [this, alive = m_alive, name, email, role, apps, typedName]() -> QCoro::Task<void> {
            const PlazaCreatedID created = co_await createTeamMember(m_api, name, email, role, apps);
            if (!*alive) co_return;
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            if (reloaded) selectMember(created.id);
            wroteWithReload(QStringLiteral("Account created for ") + typedName +
                                QStringLiteral(". They can sign in with their work Google account."),
                            reloaded);
        },
        key, createNotice(email),
        encoded(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("role"), role},
                            {QStringLiteral("apps"), QJsonArray::fromStringList(apps)}}),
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
    const QString key = kUpdate + id;
    if (refuseHeld(key)) return;
    runWrite(
        [this, alive = m_alive, id, name, role, active, typedName]() -> QCoro::Task<void> {
            co_await updateTeamMember(m_api, id, name, role, active);
            if (!*alive) co_return;
            if (m_pendingUpdateID == id) m_pendingUpdateID.reset();
            const bool reloaded = co_await reload<PlazaTeamOverview>(Record::team, [this] { return teamOverview(m_api); });
            if (!*alive) co_return;
            wroteWithReload(QStringLiteral("Account updated for ") + typedName + QLatin1Char('.'), reloaded);
        },
        key, updateNotice(member->name),
        encoded(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("role"), role}, {QStringLiteral("active"), active}}),
        Record::team);
}
