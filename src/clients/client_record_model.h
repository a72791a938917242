// The full record of one client: its loaded profile and activity, the page's action wrapper,
// the confirmed writes and every card's and sheet's write. No widgets; the view draws it.
//
// Every coroutine here checks, after each await, that the model still exists; replies for
// another client or for a superseded load (a generation counter, the activity filter) are
// dropped. Writes started from cards go through run(): one at a time, a failure shows in the
// action error and the record is fetched again. Sheet saves throw their failure to the sheet.
#pragma once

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
    // A task create whose answer was lost: held for the client on the API client until checked.
    bool uncertainTask() const;
    void clearUncertainTask();
    // The writes whose answer was lost, a gateway failure or unreadable: the service may have
    // done them. Each is refused until the user has checked the reloaded record.
    enum class Write {
        stage, archive, followUp, deal, taskStatus, suggestion, attach, deleteTask, deleteFile, removeContact,
        removeCustom, sendDraft, discardDraft, note, call, meeting, emailDraft, textDraft, contact, custom, details,
        reminder,
    };
    QString unclearNotice() const;
    bool refused(Write write) const;
    void acknowledgeUnclear();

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
    // page points the user at what to check.
    void unclearRefused();

private:
    bool adopt(const PlazaRIR360Profile& reply);  // true when the reply is this client's
    // run() for a write whose outcome can be unclear.
    QCoro::Task<void> runWrite(std::function<QCoro::Task<void>()> work, std::optional<Write> write);
    // After an unclear archive: the record read again; closes the page when it is gone.
    QCoro::Task<void> settleArchive();
    // A sheet's save whose outcome can be unclear: refused while the same write may already have
    // happened; when its answer is lost the record is read again and the sheet is told so.
    QCoro::Task<void> sheetWrite(Write write, std::function<QCoro::Task<void>()> work);
    void markUnclear(Write write);
    QCoro::Task<void> callOnChanged();
    void setActionError(const QString& text);
    void setSaving(bool saving);

    PlazaAPI& m_api;
    Inputs m_in;
    std::optional<PlazaRIR360Profile> m_profile;
    QString m_loadError;
    QString m_actionError;
    bool m_saving = false;
    std::optional<PlazaRIR360Timeline> m_timeline;
    QString m_timelineKind;
    QString m_timelineError;
    // The unclear writes not yet checked live on the API client's write holds, one per client
    // and write, so the record opened again still refuses them.
    static QString unclearKey(const QString& clientID, Write write);
    // Holds `write` for `clientID` (also when the page that sent it has closed).
    static void holdUnclear(PlazaAPI& api, const QString& clientID, Write write);
    static QString taskHoldKey(const QString& clientID);
    QString unclearPrefix() const;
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
