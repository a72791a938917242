// The full record of one client: its loaded profile and activity, the page's action wrapper,
// the confirmed writes and every card's and sheet's write. No widgets; the view draws it.
//
// Every coroutine here checks, after each await, that the model still exists; replies for
// another client or for a superseded load (a generation counter, the activity filter) are
// dropped. Writes started from cards run one at a time: a refusal shows in the action error and
// the record is fetched again. Sheet saves throw their failure to the sheet. Every write is
// stated once (crm/crm_writes.h) and sent in a flight: while its answer is lost it is held for
// the client, and every read of the record, the activity or the Work Plan tells whether it
// happened.
#pragma once

#include "api/write_holds.h"
#include "clients/client_rules.h"
#include "records/rir360.h"
#include "records/sales.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;

class PlazaClientRecordModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QString clientID;
        std::optional<PlazaPipelineRecord> pipelineRow;
        std::shared_ptr<const PlazaRIR360Meta> meta;
        std::function<QCoro::Task<void>()> onChanged;
        std::function<void()> onArchived;
        std::function<void()> openWorkPlan;
        std::function<void()> openDocuments;
        std::function<void()> signedOut;
    };

    PlazaClientRecordModel(PlazaAPI& api, Inputs inputs, QObject* parent = nullptr);
    ~PlazaClientRecordModel() override;

    PlazaAPI& api() const { return m_api; }
    const Inputs& inputs() const { return m_in; }
    const QString& clientID() const { return m_in.clientID; }
    const PlazaRIR360Meta* meta() const { return m_in.meta.get(); }
    // The CRM meta arrived (or changed) after the page was made: the page draws with it and
    // keeps its state.
    void setMeta(std::shared_ptr<const PlazaRIR360Meta> meta);

    // Page state.
    const std::optional<PlazaRIR360Profile>& profile() const { return m_profile; }
    // Counts every change of the loaded profile.
    quint64 revision() const { return m_revision; }
    const QString& loadError() const { return m_loadError; }
    const QString& actionError() const { return m_actionError; }
    void dismissActionError();
    bool saving() const { return m_saving; }
    bool canEdit() const { return m_profile && m_profile->record.can_edit; }
    const std::optional<PlazaRIR360Timeline>& timeline() const { return m_timeline; }
    const QString& timelineKind() const { return m_timelineKind; }
    const QString& timelineError() const { return m_timelineError; }
    // A task create whose answer was lost: held for the client on the API client until a read
    // tells whether it was made (or, where no read can tell, the user has checked).
    bool uncertainTask() const;
    // The kinds of write of the page. Each is stated once (crm/crm_writes.h) and held on the API
    // client under the client's key while its answer was lost (a gateway failure, an unreadable
    // reply): the same write is refused, here and in the customer profile, until a read of the
    // record tells whether it happened, or the user has checked.
    enum class Write {
        stage, archive, followUp, deal, taskStatus, suggestion, attach, deleteTask, deleteFile, removeContact,
        removeCustom, sendDraft, discardDraft, note, call, meeting, emailDraft, textDraft, contact, custom, details,
        reminder,
    };
    // The notices of this client's held writes, in the order of their keys.
    QString unclearNotice() const;
    // This client's held writes, in the order of their keys: each with its notice, and whether
    // the user may lift it ("I checked"): only a write no read can tell about. The others wait
    // for the read that tells.
    struct Held {
        QString key;
        QString notice;
        bool liftable = false;
        bool operator==(const Held&) const = default;
    };
    QList<Held> held() const;
    // The held write of this kind, if any (the first by key).
    std::optional<Held> heldOf(Write write) const;
    bool refused(Write write) const;
    // The notice of a held write of this kind (empty when none is held).
    QString heldNotice(Write write) const;
    // "I checked" on the hold `key`: lifted only when it is this client's and no read can tell
    // about it; any other hold stays.
    void liftHeld(const QString& key);
    // What the last read told about a held write ("The note was saved."); empty otherwise.
    const QString& writeNotice() const { return m_writeNotice; }
    void dismissWriteNotice();

    // The sheet and confirmation shown; the view presents them and clears them when they close.
    const std::optional<PlazaClientRecord::ClientSheet>& sheet() const { return m_sheet; }
    void setSheet(std::optional<PlazaClientRecord::ClientSheet> sheet);
    const std::optional<PlazaClientRecord::ClientConfirm>& confirm() const { return m_confirm; }
    void setConfirm(std::optional<PlazaClientRecord::ClientConfirm> confirm);

    // The deal card's form.
    const PlazaClientRecord::DealForm& dealForm() const { return m_form; }
    void setDealForm(const PlazaClientRecord::DealForm& form);
    void applyForm(const PlazaRIR360Profile& profile);
    std::optional<QString> dealProblem() const { return PlazaClientRecord::dealProblem(m_form); }
    QJsonObject dealChanges() const;

    // Loads.
    QCoro::Task<void> load();
    QCoro::Task<void> reload();
    QCoro::Task<void> loadTimeline();
    QCoro::Task<void> loadEarlierTimeline();
    void setTimelineKind(const QString& kind);  // and loads its first page

    // The action wrapper and the confirmed writes.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> work);
    QCoro::Task<void> runConfirmed(PlazaClientRecord::ClientConfirm confirm);

    // Page actions (each through run()).
    QCoro::Task<void> changeStage(QString label);
    QCoro::Task<void> saveDeal();
    QCoro::Task<void> setTaskStatus(PlazaRIR360Profile::Task task, QString status);
    QCoro::Task<void> useSuggestion(PlazaRIR360Profile::Suggestion suggestion);
    QCoro::Task<void> openFollowUp();
    // Uploads a file the user chose: its size is checked before it is read.
    QCoro::Task<void> attachFile(QString path);
    // Downloads a file; `chooseAndWrite` gets the bytes and writes them where the user picks
    // (returns the error text, empty on success or cancel).
    // `chooseAndWrite` asks where to save (without blocking) and writes; it answers the failure's
    // text, empty when saved or cancelled.
    QCoro::Task<void> saveFile(QString fileID, std::function<QCoro::Task<QString>(QByteArray)> chooseAndWrite);

    // Sheet saves: they throw their failure to the sheet.
    QCoro::Task<void> saveDetails(qint64 version, std::optional<QString> name, QMap<QString, QString> fields);
    QCoro::Task<void> saveCustomField(std::optional<QString> originalKey, QString name, QString value);
    QCoro::Task<void> saveContact(std::optional<PlazaCRMContact> contact, QString name, QString title, QString email,
                                  QString phone, bool primary);
    QCoro::Task<void> saveTask(std::optional<PlazaRIR360Profile::Task> task, QString name, QString due,
                               QString assignee);
    QCoro::Task<void> saveCompose(PlazaClientRecord::ComposeKind kind, PlazaClientRecord::ComposePreset preset,
                                  PlazaClientRecord::ComposeForm form);
    QCoro::Task<void> saveFollowUp(PlazaSalesRecordActions actions, QString day);
    QCoro::Task<void> saveReminder(QString title, QString day);

    // Starts a task from a slot; it catches everything itself.
    static void start(QCoro::Task<void> task);

signals:
    void changed();         // profile, errors, saving, form, guard
    void timelineChanged();
    void sheetChanged();
    void confirmChanged();
    // A write was asked for again while it may already have happened: nothing was sent; the
    // page points the user at what to check (the hold `key`).
    void unclearRefused(const QString& key);
    // A read told whether a held write of this client happened (an open sheet that sent it
    // closes when it did).
    void writeRead(const PlazaWriteReading& reading);
    // The open sheet's save went out as this write (the sheet then follows its hold).
    void sheetWriteSent(const PlazaWrite& write);

private:
    bool adopt(const PlazaRIR360Profile& reply);  // true when the reply is this client's
    // A page action that sends one stated write: refused while the same write is on its way or
    // held; a refusal shows and the record is read again; an unclear answer holds it and reads
    // again what it would have changed. `after` is the follow-up of a clear success.
    QCoro::Task<void> runFlight(PlazaWrite write, std::function<QCoro::Task<void>()> send,
                                std::function<QCoro::Task<void>()> after);
    // The same for a sheet's save: every failure goes to the sheet; an unclear answer that the
    // read shows done ends as a success (the sheet closes), otherwise the sheet is told.
    QCoro::Task<void> sheetFlight(PlazaWrite write, std::function<QCoro::Task<void>()> send,
                                  std::function<QCoro::Task<void>()> after);
    // The reads after an unclear answer: the record, the first activity page, and the Work Plan
    // while a reminder is held.
    QCoro::Task<void> readAfterUnclear();
    // A deal save a read told done: the form's fields it sent follow the record from now on.
    void letGoOfSent(const PlazaWrite& write);
    // Reads the record again; its failure shows as the page's error only with `showFailure`.
    QCoro::Task<void> readRecord(bool showFailure);
    // Runs what follows a write done; its failure is not the write's (a lost session signs out).
    QCoro::Task<void> followUp(std::function<QCoro::Task<void>()> after);
    // Adopts a saved record the write's reply carried (when it is this client's) and tells the
    // boards.
    QCoro::Task<void> adoptSaved(std::shared_ptr<std::optional<PlazaRIR360Profile>> saved);
    QCoro::Task<void> readReminders();
    void applyReadings(const QList<PlazaWriteReading>& readings);
    QString keyOf(Write write) const;
    // The write the compose sheet's save states for these fields.
    PlazaWrite composeWrite(PlazaClientRecord::ComposeKind kind, const PlazaClientRecord::ComposeForm& form) const;
    std::optional<QStringList> timelineIDs() const;
    std::optional<QString> draftEventID(const QString& messageID) const;
    QCoro::Task<void> callOnChanged();
    void setActionError(const QString& text);
    void setSaving(bool saving);

    PlazaAPI& m_api;
    Inputs m_in;
    std::optional<PlazaRIR360Profile> m_profile;
    QString m_loadError;
    QString m_actionError;
    QString m_writeNotice;
    bool m_saving = false;
    bool m_archived = false;
    std::optional<PlazaRIR360Timeline> m_timeline;
    QStringList m_firstPage;  // the ids of the activity's first page as last read
    // The ids of the whole activity's first page as last read (no kind filter): a new entry is
    // told apart from these, since a filtered page does not show the twins of another kind.
    std::optional<QStringList> m_activityIDs;
    QString m_timelineKind;
    QString m_timelineError;
    std::optional<PlazaClientRecord::ClientSheet> m_sheet;
    std::optional<PlazaClientRecord::ClientConfirm> m_confirm;
    PlazaClientRecord::DealForm m_form;
    std::optional<PlazaClientRecord::DealForm> m_formBase;  // the record's values the form last showed
    QString m_formClient;
    quint64 m_loadGeneration = 0;
    quint64 m_revision = 0;
};

namespace PlazaClientRecord {
// The text a failure shows (never throws).
QString describe(const std::exception_ptr& error);
}  // namespace PlazaClientRecord
