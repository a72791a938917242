// The company settings screen's state: the selected tab (gated by the session's owner flag
// and areas), the one record each tab reads (the account, the team overview, the Google
// connection), the shared search, the selections, the banners and every write of the tabs
// (rename, end other sign-ins, connect and disconnect Google, access, new and edited members).
//
// Reads: the newest read of each record wins. A read that finishes after a newer read of the
// same record (a refresh overtaken by a write's reload) is dropped.
// Writes: `busy` while one runs. A write the service accepted is reported as done even when
// the read after it fails; the banner then says the list could not refresh. Each write is
// stated once (company_writes.h) and sent in a flight of the API client's holds: a write whose
// answer was lost (plazaMayHaveHappened) is held, keyed by what it wrote ("company.access/
// <member id>"), whatever became of this screen, and refused until a read started after the
// failure tells whether it happened by what the record holds (a new member with the e-mail, the
// areas, the name); that read starts at once. What any read told (this screen's, or the HR
// page's read of the team) is shown here. Reads keep an unsaved edit of the selected member's
// areas.
#pragma once

#include "api/write_holds.h"
#include "records/session.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class NativeAuth;
class PlazaAPI;

class PlazaCompanySettingsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString myAccountTab = QStringLiteral("My account");
    static inline const QString teamTab = QStringLiteral("Team & access");
    static inline const QString connectionsTab = QStringLiteral("Connections");
    static inline const QString sopsTab = QStringLiteral("SOPs");

    PlazaCompanySettingsModel(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, QObject* parent = nullptr);
    ~PlazaCompanySettingsModel() override;

    // ---- tabs ----------------------------------------------------------------------------
    // The tabs the session may open, in strip order ("My account" always).
    QStringList visibleTabs() const;
    static QStringList visibleTabs(const std::optional<PlazaSession>& session);
    const QString& tab() const { return m_tab; }
    // Selects a tab and loads it; the tab already selected changes nothing.
    void setTab(const QString& tab);
    // The content the selected tab shows: itself when the session may open it, else "My account".
    QString contentTab() const;
    // Loads what the content tab needs (clears the banners first). Never fails outward.
    void load();

    // ---- records and shared state --------------------------------------------------------
    const std::optional<PlazaAccount>& account() const { return m_account; }
    const std::optional<PlazaTeamOverview>& team() const { return m_team; }
    const std::optional<PlazaGoogleConnectionStatus>& google() const { return m_google; }
    const QString& error() const { return m_error; }
    const QString& notice() const { return m_notice; }
    // What to check before the content tab's held writes may be tried again (one line each).
    QStringList heldNotices() const;
    bool busy() const { return m_busy; }
    // A read of one of the tabs' records is on its way.
    bool reading() const { return *m_reads > 0; }
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);

    // ---- SOPs ----------------------------------------------------------------------------
    const std::optional<QString>& selectedSOPID() const { return m_selectedSOPID; }
    void selectSOP(const QString& id);

    // ---- My account ----------------------------------------------------------------------
    const QString& accountName() const { return m_accountName; }
    void setAccountName(const QString& name);
    bool canSaveName() const;
    bool canEndSessions() const;
    // "Owner", or the role with each word capitalised.
    QString accountRoleText() const;
    // The account's areas without "Tools" and "Google Chat", then the areas the sidebar opens
    // that no area key names (Product Management, HR), joined by " · ".
    QString openableAreasText() const;
    // "4 other device or browser sign-ins", the same wording for any count.
    QString sessionsText() const;
    void rename();
    void endSessions();

    // ---- Connections ---------------------------------------------------------------------
    // `service` is "mail" or "calendar".
    void connectGoogle(const QString& service);
    bool canDisconnectGoogle() const;
    void disconnectGoogle();

    // ---- Team & access -------------------------------------------------------------------
    const std::optional<QString>& selectedMemberID() const { return m_selectedMemberID; }
    void selectMember(const std::optional<QString>& id);
    std::optional<PlazaTeamMember> selectedMember() const;
    QList<PlazaTeamMember> visibleMembers() const;
    const QSet<QString>& memberApps() const { return m_memberApps; }
    void setMemberApp(const QString& key, bool on);
    // The access being edited differs from the member's stored areas.
    bool accessChanged() const;
    bool canSaveAccess() const;
    QString accessConfirmation() const;
    // Saves the areas being edited for the selected member.
    void saveAccess();
    // Saves `apps` for the member `id`, as a confirmation captured them when it opened; refused
    // when that member is no longer listed, is the owner or an administrator.
    void saveAccess(const QString& id, const QSet<QString>& apps);
    // The items of a group that may be switched here: not owner-only, not "Google Chat".
    static QList<PlazaTeamArea::Item> offeredItems(const PlazaTeamArea& area);
    // The signed-in user may edit this member (neither the owner nor oneself).
    bool canEdit(const PlazaTeamMember& member) const;
    // Each word's first letter upper-cased, the rest lower-cased.
    static QString capitalised(const QString& text);

    // ---- member sheets -------------------------------------------------------------------
    struct NewMember {
        QString name;
        QString email;
        QString role = QStringLiteral("member");
        QSet<QString> apps{QStringLiteral("Home"), QStringLiteral("CRM"), QStringLiteral("Sales")};
    };
    struct EditMember {
        QString name;
        QString role = QStringLiteral("member");
        bool active = true;
    };
    // "Add person": fresh fields.
    void startNewMember();
    NewMember& newMember() { return m_newMember; }
    const NewMember& newMember() const { return m_newMember; }
    static bool validNewMember(const NewMember& m);
    bool canReviewNewMember() const;
    QString createConfirmation() const;
    void createMember();

    // "Edit account": the member's values; false when the member may not be edited.
    bool startEdit(const QString& memberID);
    EditMember& editMember() { return m_edit; }
    const EditMember& editMember() const { return m_edit; }
    static bool validName(const QString& name);
    bool canReviewEdit() const;
    // "Review changes": the edited member waits for confirmation.
    void reviewEdit() { m_pendingUpdateID = m_editingID; }
    const std::optional<QString>& pendingUpdateID() const { return m_pendingUpdateID; }
    QString updateConfirmation() const;
    void saveMemberUpdate();

    // The work e-mail check: no white space or "@" around one "@", a dot in the domain.
    static bool validEmail(const QString& email);

signals:
    void changed();
    void tabsChanged();
    // The selected tab changed (setTab).
    void tabChanged();
    void searchChanged();

private:
    enum class Record { account, team, google };
    // A read of a record; `start` sends it (after the read's stamp is taken, so that it can
    // settle holds of writes that failed before it started).
    template <class T> QCoro::Task<bool> read(Record record, std::function<QCoro::Task<T>()> start, bool inWrite);
    template <class T> QCoro::Task<bool> reload(Record record, std::function<QCoro::Task<T>()> start);
    // Reads the record again, outside a write (the tab's load, or the check after a lost answer).
    void startRead(Record record);
    // Runs a write: `request` in one flight of `write` (refused: its words in the banner, and
    // nothing sent), then `done` once it went through. When its answer may have been lost it is
    // held by its flight, and `record` is read again at once.
    QCoro::Task<void> runWrite(PlazaWrite write, std::function<QCoro::Task<void>()> request,
                               std::function<QCoro::Task<void>()> done, Record record);
    // Runs a write that is never held (the Google connection's start).
    QCoro::Task<void> runWrite(std::function<QCoro::Task<void>()> body);
    bool held(const QString& key) const;
    // What a read told about a held write of this screen: its words, and the member made chosen.
    void applyReading(const PlazaWriteReading& reading);
    // A member of the loaded team has this e-mail (compared without letter case).
    bool emailOnTeam(const QString& email) const;
    void finishFailure(const std::exception_ptr& error);
    void applyTeam(PlazaTeamOverview team);
    void resetMemberApps();
    QString selfID() const;
    bool sessionIsOwner() const;
    // A write's outcome sentence, and the banner when its reload failed.
    void wroteWithReload(const QString& notice, bool reloaded);

    PlazaAPI& m_api;
    NativeAuth* m_auth;
    std::function<void()> m_signedOut;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<int> m_reads = std::make_shared<int>(0);

    QString m_tab = myAccountTab;
    std::optional<PlazaAccount> m_account;
    std::optional<PlazaTeamOverview> m_team;
    std::optional<PlazaGoogleConnectionStatus> m_google;
    // Per record: the generation of the newest read started and of the read applied last.
    quint64 m_started[3] = {0, 0, 0};
    quint64 m_applied[3] = {0, 0, 0};
    QString m_reloadFailure;

    std::optional<QString> m_selectedMemberID;
    std::optional<QString> m_selectedSOPID;
    QSet<QString> m_memberApps;
    QString m_accountName;
    QString m_search;
    bool m_busy = false;
    QString m_error;
    QString m_notice;

    NewMember m_newMember;
    EditMember m_edit;
    std::optional<QString> m_editingID;
    std::optional<QString> m_pendingUpdateID;
};
