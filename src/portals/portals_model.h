// The client portal pane's model: the portal list and the selected portal's detail,
// dashboard, Google performance and client profile, with their stale-reply rules, and every
// write of the pane under one busy flag (notice on success, action error on failure, the
// signed-out handler for a lost session). The widget reads this state and forwards presses.
#pragma once

#include "api/write_holds.h"
#include "portals/portal_rules.h"
#include "records/portals.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class PlazaAPI;

// The state of the pane, in one value: what the cards draw from.
struct PlazaPortalsState {
    // The key just issued, shown once in the key sheet and dropped when it closes.
    struct RevealedKey {
        QString id;  // a fresh identity per issued key
        QString title;
        QString key;
        QString help;
        QString account;  // the portal it was issued for: its sheet shows only over that portal
    };
    struct PersonLink {
        QString name;
        PlazaPortalLink link;
        QString account;  // the portal whose people card shows it
    };

    std::optional<PlazaPortalAccounts> portals;
    QString listError;
    QString query;
    std::optional<QString> selectedID;
    std::optional<PlazaPortalAccountDetail> detail;
    QString detailError;
    QString actionError;
    QString notice;
    bool busy = false;
    std::optional<PlazaPortalAccess> access;
    std::optional<PlazaPortalDashboard> dashboard;
    QString dashboardError;
    int dashboardDays = 30;
    std::optional<PlazaClientPerformance> performance;
    QString performanceError;
    bool performanceLoading = false;
    QString gbpLocation;
    std::optional<PlazaClientProfile> profile;
    PortalSettingsForm form;
    PortalSettingsForm savedForm;
    bool confirmingPause = false;
    std::optional<RevealedKey> revealedKey;
    bool confirmingLeadKey = false;
    bool confirmingQuillKey = false;
    bool confirmingQuillRevoke = false;
    bool showingWork = false;
    bool confirmingWork = false;
    QString workTitle;
    QString workDetail;
    QString workCategory = QStringLiteral("SEO");
    QString workDay;
    std::optional<PlazaPortalAccountDetail::Work> deletingWork;
    QString noteMonth;
    QString noteBody;
    bool notePublished = false;
    bool confirmingNote = false;
    QString reportMonth;
    std::optional<PlazaPortalReport> openReport;
    QString reportAccount;  // the portal the open report belongs to
    bool confirmingReportShare = false;
    std::optional<PlazaPortalReportSummary> deletingReport;
    bool showingInvite = false;
    QString inviteAccount;  // the portal the invite sheet was opened for
    QString inviteName;
    QString inviteEmail;
    std::optional<PlazaPortalInvite> inviteResult;
    std::optional<PersonLink> personLink;
    std::optional<PlazaPortalAccountDetail::Person> removingPerson;
};

class PlazaPortalsModel : public QObject {
    Q_OBJECT
public:
    // What changed, so the widget redraws only that.
    enum Part : unsigned {
        List = 1u << 0,         // portals, listError, access, query
        Selection = 1u << 1,    // selectedID (and the per-portal reset)
        Detail = 1u << 2,       // detail, detailError
        Dashboard = 1u << 3,    // dashboard, dashboardError, dashboardDays
        Performance = 1u << 4,  // performance, its error and loading, gbpLocation
        Profile = 1u << 5,
        Action = 1u << 6,       // busy, notice, actionError, holds
        Form = 1u << 7,         // form / savedForm replaced from outside the card
        Note = 1u << 8,         // noteMonth, noteBody, notePublished replaced
        Sheets = 1u << 9,       // revealedKey, openReport, inviteResult, personLink, showing flags
        Access = 1u << 10,      // writable ids or the administrator flag
    };

    inline static const QStringList kWorkCategories = {
        QStringLiteral("SEO"),     QStringLiteral("Website"),   QStringLiteral("Google Ads"), QStringLiteral("Content"),
        QStringLiteral("Social"),  QStringLiteral("Reporting"), QStringLiteral("General"),
    };
    static constexpr int kPerformanceDays = 28;

    PlazaPortalsModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);
    ~PlazaPortalsModel() override;

    const PlazaPortalsState& state() const { return m; }

    // Inputs of the hosting board: the client records the user may change, and whether the
    // user administers the board. Redraws in place; nothing is reloaded.
    void setBoardAccess(const QSet<QString>& writableItemIDs, bool isAdmin);
    const QSet<QString>& writableItemIDs() const { return m_writable; }
    bool isAdmin() const { return m_admin; }

    // Derived values.
    QList<PlazaPortalAccount> accounts() const;  // filtered by the query, in the service's order
    std::optional<PlazaPortalAccount> selectedAccount() const;
    bool isWritable() const;
    // The detail on screen belongs to the selected account.
    bool detailIsShown() const;
    // The note of `noteMonth` in the loaded detail.
    std::optional<PlazaPortalAccountDetail::Note> currentNote() const;
    bool noteHasUnsavedEdit() const;
    bool reportMonthTaken() const;
    // The name of a portal of the loaded list (its id when it is not listed).
    QString accountName(const QString& id) const;

    // Writes that make a record (a work entry, a month's report, an invite) are held after an
    // unclear result, per portal (a report per month), for as long as the client runs: the same
    // write is refused until a read of the portal that started after the failure shows whether
    // the record was made (portal_writes.h). Every read of a portal's detail, and the portal
    // list's people, is handed to those holds, whichever portal is shown by then.
    enum class Held { work, report, invite };
    bool isHeld(Held kind, const QString& account) const;
    // Held for the selected portal (what the cards show).
    bool workUncertain() const { return isHeld(Held::work, m.selectedID.value_or(QString())); }
    bool reportUncertain() const { return isHeld(Held::report, m.selectedID.value_or(QString())); }
    bool inviteUncertain() const { return isHeld(Held::invite, m.selectedID.value_or(QString())); }
    // The report of the typed month is held for the selected portal.
    bool reportMonthHeld() const;
    // The notice of a held write of the selected portal (the reports': one line per month).
    QString heldNotice(Held kind) const;

    // Edits of the view (no request).
    void setQuery(const QString& query);
    void setForm(const PortalSettingsForm& form);
    void revertForm();
    void setGbpLocation(const QString& text);
    void setWorkFields(const QString& title, const QString& detail, const QString& category, const QString& day);
    void setNoteMonth(const QString& month);
    void setNoteBody(const QString& body);
    void setNotePublished(bool published);
    void editNote(const PlazaPortalAccountDetail::Note& note);  // a note row pressed
    void setReportMonth(const QString& month);
    void setInviteFields(const QString& name, const QString& email);
    void prepareWork();
    void prepareInvite();
    void closeWorkSheet();
    void closeInviteSheet();
    void closeReport();
    void closeKey();
    void clearPersonLink();
    void dismissNotice();
    // Pending items of the confirmations (set by a row's button, cleared by Cancel).
    void setDeletingWork(const std::optional<PlazaPortalAccountDetail::Work>& work);
    void setDeletingReport(const std::optional<PlazaPortalReportSummary>& report);
    void setRemovingPerson(const std::optional<PlazaPortalAccountDetail::Person>& person);
    void setDashboardDays(int days);
    // A change of the selection starts select() for the new value.
    void setSelectedID(const std::optional<QString>& id);
    // Reloads the shown portal: that read tells whether its held writes happened.
    void retryAfterUnclear(Held kind);
    void retryAfterUnclearWork() { retryAfterUnclear(Held::work); }
    void retryAfterUnclearReport() { retryAfterUnclear(Held::report); }
    void retryAfterUnclearInvite() { retryAfterUnclear(Held::invite); }
    // A confirmation whose record changed while it was open: nothing is sent, and the pane
    // says why.
    void refuse(const QString& message);

    // Loads (never fail outward).
    QCoro::Task<void> loadPortals();
    QCoro::Task<void> loadDetail(QString id);
    QCoro::Task<void> loadDashboard(QString id);
    QCoro::Task<void> loadPerformance(QString id);

    // Actions of the cards, each under the busy flag.
    QCoro::Task<void> refresh(QString id);
    QCoro::Task<void> acknowledge(QString alertID);
    QCoro::Task<void> syncGoogle(QString id);
    QCoro::Task<void> saveGBP(QString id);
    QCoro::Task<void> issueLeadKey(QString id);
    QCoro::Task<void> issueQuillKey(QString id);
    QCoro::Task<void> revokeQuillKey(QString id);
    QCoro::Task<void> saveSettings(QString id);
    // Adds the typed entry to portal `id`.
    QCoro::Task<void> createWork(QString id);
    QCoro::Task<void> deleteWork(PlazaPortalAccountDetail::Work work);
    QCoro::Task<void> saveNote(QString id);
    QCoro::Task<void> buildReport(QString id);
    QCoro::Task<void> showReport(QString reportID);
    QCoro::Task<void> deleteReport(PlazaPortalReportSummary report);
    QCoro::Task<void> setReportPublished(PlazaPortalReport report, bool published);
    QCoro::Task<void> invite();
    QCoro::Task<void> freshLink(PlazaPortalAccountDetail::Person person, QString account);
    QCoro::Task<void> removePerson(PlazaPortalAccountDetail::Person person, QString account);

    // Runs a task of this model from a slot: it reports its own failures.
    static void start(QCoro::Task<void> task);

signals:
    void changed(unsigned parts);

private:
    using Reload = std::function<QCoro::Task<void>()>;
    using Send = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> select(QString id, quint64 generation);
    void emitChanged(unsigned parts) { emit changed(parts); }
    // Loads portal `id`'s detail; true when the reply was shown (the portal is still the
    // selected one and no newer load overtook it).
    QCoro::Task<bool> readDetail(QString id);
    // Takes the busy flag; false when an action already runs.
    bool begin();
    // An outcome text of an action on portal `account`, named after that portal when another
    // one is shown by now.
    QString onRecord(const QString& text, const QString& account) const;
    // The failure of an action on portal `account`: the signed-out handler, or the action error.
    void fail(const std::exception_ptr& error, const QString& account, const QString& addition = {});
    void succeed(const QString& notice, const QString& account);
    // The end of an action that sent nothing and says nothing (refused while held).
    void idle();
    // A failed write on portal `account`: a lost session signs out; a refusal shows the
    // service's message; a result that may have happened all the same says so and runs
    // `reload`, so the portal shows what the service has.
    QCoro::Task<void> failWrite(std::exception_ptr error, QString account, Reload reload, QString unclearAddition = {});
    // After begin(), the flight of a write a repeat does no harm to (`key` names the record and
    // the action): none, and the busy flag let go, while the same write is on its way (from
    // another portals page too).
    std::optional<PlazaWriteFlight> takeOff(const QString& key);
    // The rest of an action after begin(): sends `send()` in the flight `key`; a failure goes to
    // failWrite(); once it is done, `reload` runs and `notice` shows.
    QCoro::Task<void> write(QString account, QString key, Send send, Reload reload, QString notice);
    // What a read told about held writes: its words where the failure stood, and the typed
    // fields of a write that happened let go of what it sent.
    void applyReadings(const QList<PlazaWriteReading>& readings);
    // Portal `id` as the press saw it (its lists give a write's `before`): the detail shown, or
    // one read now when it is not shown or a write to `list` landed since it was read. None
    // when that read failed (the failure is shown and busy cleared).
    QCoro::Task<std::optional<PlazaPortalAccountDetail>> detailBefore(QString id, QString list);
    // A read of portal `id` that started at `stamp` has landed: what it shows is current.
    void noteRead(const QString& id, quint64 stamp);
    // The end of a made write that was not done: the signed-out handler, the service's refusal,
    // or, when unclear, its error kept and the portal read again (which tells).
    QCoro::Task<void> landedNotDone(PlazaWriteFlight::Landing landing, std::exception_ptr error, QString key, QString account,
                                    QString unclearAddition = {});
    // The end of issuing a key for portal `id`, the action held: an issued key is shown once,
    // over its own portal; a lost answer may have replaced the older key all the same. The
    // portal reloads either way (not after a lost session).
    QCoro::Task<void> finishKeyIssue(QString id, std::exception_ptr error,
                                     std::optional<PlazaPortalsState::RevealedKey> key);
    // Reloads a portal's detail and then its dashboard.
    QCoro::Task<void> loadDetailAndDashboard(QString id);
    void fillNote(const PlazaPortalAccountDetail& detail);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaPortalsState m;
    QSet<QString> m_writable;
    bool m_admin = false;
    quint64 m_listGeneration = 0;
    // The newest detail load of each portal.
    QHash<QString, quint64> m_detailGenerations;
    // The newest dashboard load of each portal.
    QHash<QString, quint64> m_dashboardGenerations;
    // The newest Google performance load of each portal.
    QHash<QString, quint64> m_performanceGenerations;
    quint64 m_selectGeneration = 0;
    // The note the editor was last filled from: portal, month, text and published state.
    struct NoteBaseline {
        QString account;
        QString month;
        QString body;
        bool published = false;
    } m_noteBaseline;
    // The typed work entry stays for the next "Log work" after an add that failed.
    bool m_keepWorkDraft = false;
    // The keys of writes that make a record seen on their way, and the lists such a write has
    // landed in since they were read here (with the stamp of the landing).
    QSet<QString> m_flying;
    QHash<QString, quint64> m_staleLists;
    // The reports a read in another pane found built (their keys), with the stamp of that
    // finding: taken until a read of their portal started later lands here.
    QHash<QString, quint64> m_builtElsewhere;
    // The action error an unclear write left, by the write's key: a read that tells replaces it.
    QHash<QString, QString> m_unclearErrors;
};
