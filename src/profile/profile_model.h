// The customer profile sheet's state and operations: one client's CRM record, activity, notes
// and portal detail, loaded in a fixed order, with the record writes, the activity log and the
// file operations of its tabs. Testable without widgets.
//
// Every load and every write carries the generation of the client it started for; an answer
// that arrives after the sheet stepped to another client (or after a newer load of the same
// client) is dropped, so one client's data never shows under another and no write sends one
// client's id with another's version.
#pragma once

#include "profile/product_board_rules.h"

#include "customer_record/customer_profile.h"
#include "customer_record/customer_record.h"
#include "api/write_holds.h"
#include "records/portals.h"
#include "records/rir360.h"
#include "records/support.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;

class PlazaCustomerProfileModel : public QObject {
    Q_OBJECT
public:
    enum class Tab { overview, updates, files, quotes };
    enum class Activity { note, call, meeting };
    // The writes whose result can be unclear (the service may have stored them): a logged note,
    // call or meeting, a file upload, and a change of the record (status, owner, name, fields).
    enum class Write { note, call, meeting, upload, record };
    static Write writeOf(Activity activity);
    static QString title(Tab tab);
    static QString title(Activity activity);

    // What the product boards show behind the sheet, read each time the sheet draws: their
    // tasks, the status columns, the board's day, its people and the tasks whose move is saving.
    struct Board {
        QList<PlazaSupportTask> tasks;
        QList<PlazaProductBoards::Column> columns;
        QString today;
        QList<PlazaPerson> users;
        QSet<QString> saving;
    };

    // What the sheet is opened with (fixed for its life).
    struct Inputs {
        PlazaSupportClient client;
        QList<PlazaSupportClient> siblings;
        std::function<std::optional<PlazaProductBoards::ClientRow>(const QString& key)> rowFor;
        std::function<std::optional<PlazaPortalAccount>(const PlazaSupportClient&)> portalFor;
        // The boards' state (none: an empty board, as from the record sheet), the task whose card
        // opened the sheet, and the boards' move of a task to another status.
        std::function<Board()> board;
        std::optional<PlazaSupportTask> focusTask;
        std::function<void(const QString& taskID, const QString& status)> move;
        // Opens the client's full CRM record in place of the sheet; none: not offered.
        std::function<void(const PlazaSupportClient&)> openFullRecord;
        std::function<void()> signedOut;
    };

    PlazaCustomerProfileModel(PlazaAPI& api, Inputs inputs, QObject* parent = nullptr);
    ~PlazaCustomerProfileModel() override;

    PlazaAPI& api() const { return m_api; }
    const Inputs& inputs() const { return m_in; }

    // State.
    const PlazaSupportClient& client() const { return m_client; }
    Tab tab() const { return m_tab; }
    const std::optional<PlazaRIR360Profile>& profile() const { return m_profile; }
    const std::optional<PlazaRIR360Meta>& meta() const { return m_meta; }
    const std::optional<PlazaRIR360Timeline>& timeline() const { return m_timeline; }
    const QList<PlazaRIR360Timeline::Event>& notes() const { return m_notes; }
    const std::optional<PlazaPortalAccountDetail>& portalDetail() const { return m_portalDetail; }
    const QSet<PlazaCustomerRecord::Filter>& filters() const { return m_filters; }
    const QString& search() const { return m_search; }
    const std::optional<Activity>& activity() const { return m_activity; }
    const QString& activityTitle() const { return m_activityTitle; }
    const QString& activityBody() const { return m_activityBody; }
    const QMap<QString, QString>& fieldDrafts() const { return m_fieldDrafts; }
    bool composing() const { return m_composing; }
    bool schedule() const { return m_schedule; }
    bool busy() const { return m_busy; }
    bool loading() const { return m_loading; }
    const QString& error() const { return m_error; }
    // A short confirmation of the last write that needs one (an upload whose list could not be
    // read again, what a read found of a write whose answer was lost); empty otherwise.
    const QString& notice() const { return m_notice; }

    // The message of the writes of the shown client whose result is unclear and which the user
    // has not checked yet; empty when there are none. Loads and refreshes keep it.
    QString unclearNotice() const;
    // True while a write of this kind for the shown client may already have happened: the same
    // write is refused until a read tells (or, where none can, the user has checked).
    bool refused(Write write) const;
    // The shown client's held writes, in the order of their keys: each with its notice, and
    // whether the user may lift it ("I checked"): only a write no read can tell about.
    struct Held {
        QString key;
        QString notice;
        bool liftable = false;
        bool operator==(const Held&) const = default;
    };
    QList<Held> held() const;
    // "I checked" on the hold `key`: lifted only when it is the shown client's and no read can
    // tell about it; any other hold stays.
    void liftHeld(const QString& key);

    // Derived values.
    PlazaCustomerProfile::Reach reach() const;
    std::optional<PlazaProductBoards::ClientRow> row() const;
    std::optional<PlazaPortalAccount> portal() const;
    QString displayName() const;
    QString subtitle() const;
    std::optional<QString> statusLabel() const;
    bool editable() const;
    bool canRename() const;
    std::optional<QString> previousKey() const;
    std::optional<QString> nextKey() const;
    // The count beside a tab's title; none: no count shown.
    std::optional<int> count(Tab tab) const;
    // The editable phone and e-mail fields and the other fields worth listing (at most six).
    std::optional<PlazaRIR360Profile::Field> phoneField() const;
    std::optional<PlazaRIR360Profile::Field> emailField() const;
    QList<PlazaRIR360Profile::Field> otherFields() const;
    QList<PlazaCustomerRecord::Month> months() const;
    // The one-line empty state of the timeline; none when it has entries.
    std::optional<QString> timelineEmptyNote() const;
    Board board() const;
    // The card of the task the sheet was opened from, in the board's current copy; none when
    // there is no such task or it belongs to another client than the one shown.
    std::optional<PlazaSupportTask> focusCard() const;
    // The e-mail composer's draft key for the signed-in user and the shown client.
    QString draftKey() const;

    // View state changes.
    void setTab(Tab tab);
    void setSearch(const QString& text);
    void setFilter(PlazaCustomerRecord::Filter filter, bool on);
    void showEverything();
    void setComposing(bool on);
    void setSchedule(bool on);
    // Hands a new status of the focus task to the boards; nothing for its current status, while
    // its move is saving, or without a card.
    void moveFocusTask(const QString& status);
    // The boards behind the sheet changed: draw again when what the sheet shows of them (the task
    // card, the client's row and portal) changed; a change elsewhere on the boards leaves the
    // sheet, and what is being typed in it, alone.
    void boardChanged();
    void startActivity(Activity activity);
    void cancelActivity();
    void setActivityTitle(const QString& text);
    void setActivityBody(const QString& text);
    void setFieldDraft(const QString& fieldID, const QString& text);
    void dismissNotice();
    // Steps to the sibling with this key (nothing when there is none) and reloads.
    void go(const std::optional<QString>& key);

    // The load of the shown client: profile, both timeline pages together, the CRM meta (only
    // while there is none) and the portal detail. Never fails.
    QCoro::Task<void> load();
    // The first pages of the activity and the notes again.
    QCoro::Task<void> refreshActivity();
    QCoro::Task<void> loadEarlier();

    // Record writes. Each does nothing without a CRM link, while another write runs, or when
    // nothing changed.
    QCoro::Task<void> changeStatus(QString label);
    QCoro::Task<void> update(QJsonObject fields);
    QCoro::Task<void> saveDetails(std::optional<QString> name, QMap<QString, QString> fields);
    // Saves the field's draft when it differs from the stored value.
    void commit(const PlazaRIR360Profile::Field& field);
    QCoro::Task<void> saveActivity();
    // The chosen file's name and bytes; an unreadable file is given as its error text.
    QCoro::Task<void> addFile(QString name, QByteArray data);
    // The file's bytes for the caller to write; none when it failed (the error shows).
    QCoro::Task<std::optional<QByteArray>> downloadFile(QString fileID);
    // Shows a failure that happened before a request (a file that cannot be read or written),
    // after reloading like every failed write.
    QCoro::Task<void> failWrite(QString message);

    // Runs a task started from a control, swallowing what it did not report itself.
    static void start(QCoro::Task<void> task);

signals:
    void changed();
    void clientChanged();
    void fieldsChanged();  // the activity form and field drafts
    // A write went through, or may have (an unclear outcome): lists that show the client read
    // it again.
    void recordSaved(const QString& clientKey);

private:
    bool current(quint64 generation) const { return generation == m_generation; }
    void setLoading(bool on);
    void setBusy(bool on);
    // How a write's failure ends: the field drafts a failed save keeps, and for a write whose
    // outcome can be unclear (the service may have stored it) the message that says so, whether
    // it closes the activity form, and whether it reads the whole sheet again or only the
    // activity.
    struct WriteRule {
        QMap<QString, QString> keepDrafts;
        bool unclearReloads = false;
        // False for a request that only reads (a file download): the board is not told.
        bool changesRecord = true;
    };
    // One write of the sheet: nothing while another runs; busy from the start; a lost session
    // calls signedOut; an unclear outcome follows the rule; any other failure reloads the sheet
    // and then shows its message. True when the request succeeded: the caller applies it and
    // ends with finishWrite, still busy.
    // `stated` is the write as crm/crm_writes.h states it (empty key: a read, held never).
    QCoro::Task<bool> write(PlazaWrite stated, std::function<QCoro::Task<void>()> send, WriteRule rule);
    // What reads told about held writes: the notice, and the fields let go of what was sent.
    void applyReadings(const QList<PlazaWriteReading>& readings, quint64 generation);
    QCoro::Task<void> writeFailed(std::exception_ptr error, quint64 generation, QMap<QString, QString> keepDrafts);
    // Applies a saved record (if any), reads the activity again (if asked), clears the error and
    // ends the busy state; nothing but the busy state when the sheet stepped to another client.
    QCoro::Task<void> finishWrite(std::optional<PlazaRIR360Profile> profile, quint64 generation, bool refresh = true);
    // A record write whose reply is the saved record; `fields` are the drafts it sends.
    QCoro::Task<void> saveRecord(PlazaWrite stated, std::function<QCoro::Task<PlazaRIR360Profile>()> request,
                                 QMap<QString, QString> fields = {});

    PlazaAPI& m_api;
    Inputs m_in;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    PlazaSupportClient m_client;
    // Bumped when the shown client changes; a load bumps m_loadGeneration only.
    quint64 m_generation = 1;
    quint64 m_loadGeneration = 0;
    Tab m_tab = Tab::overview;
    std::optional<PlazaRIR360Profile> m_profile;
    std::optional<PlazaRIR360Meta> m_meta;
    std::optional<PlazaRIR360Timeline> m_timeline;
    QList<PlazaRIR360Timeline::Event> m_notes;
    std::optional<PlazaPortalAccountDetail> m_portalDetail;
    QSet<PlazaCustomerRecord::Filter> m_filters;
    QString m_search;
    std::optional<Activity> m_activity;
    QString m_activityTitle;
    QString m_activityBody;
    QMap<QString, QString> m_fieldDrafts;
    bool m_composing = false;
    // QUILL_PLAZA_SCREENSHOT_COMPOSER is set (any value); the next finished load opens the composer.
    bool m_screenshotComposer = false;
    bool m_composeAfterLoad = false;
    bool m_schedule = false;
    // What the sheet last drew of the boards: a board change redraws it only when this differs.
    struct BoardSeen {
        std::optional<PlazaSupportTask> card;
        bool saving = false;
        QList<PlazaProductBoards::Column> columns;
        QString today;
        QList<PlazaPerson> users;
        std::optional<PlazaProductBoards::ClientRow> row;
        QString portal;
        bool operator==(const BoardSeen&) const = default;
    };
    BoardSeen seenBoard() const;
    BoardSeen m_boardSeen;
    bool m_busy = false;
    bool m_loading = true;
    QString m_error;
    QString m_notice;
    // The unclear writes not yet read or checked live on the API client's write holds, under the
    // CRM record's keys (crm/crm_writes.h) that the client record uses too.
    QString unclearPrefix() const;
};
