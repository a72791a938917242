// The customer conversations' models, tested without widgets: the pane (filters, the list and
// alert loops, the open conversation), one conversation with all its actions, the
// new-conversation sheet and the customer picker.
#pragma once

#include "api/write_holds.h"
#include "records/crm_contacts.h"
#include "records/inbox.h"
#include "screenkit/screen_load.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QCoroTask>
#include <functional>

class PlazaAPI;

class PlazaTextsPaneModel : public QObject {
    Q_OBJECT
public:
    PlazaTextsPaneModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);

    // The view segments ("unreplied", "all", "snoozed", "unmatched") and their titles.
    static const QList<QPair<QString, QString>>& views();
    static const QList<QPair<QString, QString>>& scopes();

    const QString& view() const { return m_view; }
    const QString& scope() const { return m_scope; }
    void setView(const QString& view);
    void setScope(const QString& scope);
    const QList<PlazaInboxThreadSummary>& threads() const { return m_threads; }
    bool loading() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    const std::optional<QString>& active() const { return m_active; }
    void setActive(const std::optional<QString>& id);
    const QList<PlazaInboxNotification>& notifications() const { return m_notifications; }
    bool notificationError() const { return m_notificationError; }

    // The loops run while the pane is on screen (every 5 seconds).
    void start();
    void stop();
    void setInterval(int ms);
    // One list load now (retry, and after a change in the open conversation). A newer load
    // replaces an older one: a reply that arrives late is dropped.
    void loadList();
    void loadAlerts();
    // Opens the alert's conversation under "all" and "team".
    void openAlert(const PlazaInboxNotification& alert);
    void dismiss(const PlazaInboxNotification& alert);
    // A new conversation was made: show it under "all".
    void created(const QString& id);

signals:
    void changed();

private:
    static QCoro::Task<void> runDismiss(QPointer<PlazaTextsPaneModel> self, QString entryID, PlazaWriteFlight flight);
    void restartList();

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaLoad m_list;
    PlazaLoad m_alerts;
    QTimer m_listTimer;
    QTimer m_alertTimer;
    QString m_view = QStringLiteral("unreplied");
    QString m_scope = QStringLiteral("mine");
    QList<PlazaInboxThreadSummary> m_threads;
    bool m_loading = true;
    QString m_loadError;
    std::optional<QString> m_active;
    QList<PlazaInboxNotification> m_notifications;
    bool m_notificationError = false;
    bool m_running = false;
};

// One open conversation.
class PlazaInboxThreadModel : public QObject {
    Q_OBJECT
public:
    PlazaInboxThreadModel(PlazaAPI& api, QString threadID, std::function<void()> signedOut, std::function<void()> changed,
                          QObject* parent = nullptr);

    const QString& threadID() const { return m_threadID; }
    const std::optional<PlazaInboxThread>& thread() const { return m_thread; }
    bool busy() const { return m_busy; }
    const QString& notice() const { return m_notice; }
    const QString& error() const { return m_error; }
    const QString& mode() const { return m_mode; }
    void setMode(const QString& mode);
    QString currentText() const { return m_drafts.value(m_mode); }
    void setCurrentText(const QString& text);
    QString replyText() const { return m_drafts.value(QStringLiteral("reply")); }
    const QSet<QString>& mentions() const { return m_mentions; }
    void setMentioned(const QString& id, bool on);
    const QString& replacingEntryID() const { return m_replacing; }
    const std::optional<PlazaClientSearchHit>& linkClient() const { return m_linkClient; }
    void setLinkClient(const std::optional<PlazaClientSearchHit>& client);
    const QList<PlazaBoardSummary>& boards() const { return m_boards; }

    // The refresh loop (every 3 seconds while shown).
    void start();
    void stop();
    void setInterval(int ms) { m_timer.setInterval(ms); }
    void load();

    // "Review and send" asks first: true when the entry is a draft that may be sent now (the
    // caller then confirms); false when a delivery check was started instead, or nothing.
    bool sendOrCheck(const PlazaInboxEntry& entry);
    QString sendTitle() const;
    QString sendMessage(const PlazaInboxEntry& entry) const;
    // Whether "Review and send" is offered for the entry now: it is a draft, and no send of it
    // is on its way or unclear (held until a read shows it sent, or the user checked).
    bool maySend(const PlazaInboxEntry& entry) const;
    // Whether the composer's text may be saved now: not busy, not blank, and no save of the
    // same box is on its way or unclear (waiting for a fresh read of the conversation).
    bool maySave() const;
    // Whether a customer may be created now: not busy, the conversation read and not linked,
    // and no creation is on its way or unclear.
    bool mayCreateCustomer() const;
    // Whether a read of the conversation is on its way.
    bool reading() const { return m_load.isLoading(); }
    // The writes of this conversation whose answer was lost and that no read of it can tell
    // about (a send while the reply still shows as a draft); their notices; "I checked" lifts one.
    QStringList heldKeys() const;
    QString heldNotice(const QString& key) const;
    void liftHold(const QString& key);
    // Whether the latest read still shows `entry` as it was (same text; a draft when `draft`).
    bool stillShown(const PlazaInboxEntry& entry, bool draft) const;
    // Says why an action asked for was not taken.
    void refuse(const QString& text);
    void deliver(const PlazaInboxEntry& entry, bool send);
    void discard(const PlazaInboxEntry& entry);
    // True when the reply box holds text the copy would replace (the caller confirms first).
    bool editNeedsConfirmation() const;
    void edit(const PlazaInboxEntry& entry);
    void save();
    void assist();
    void assign(const QString& ownerID);
    void clear();
    // `fromSheet`: the custom time of the snooze sheet (its own notice; `done` on success).
    void snooze(const QDateTime& until, bool fromSheet = false, std::function<void()> done = {});
    void link();
    // Reads the editable boards; `ready` opens the create-customer sheet.
    void openCreateCustomer(std::function<void()> ready);
    void createCustomer(const QString& boardID, const QString& name, std::function<void()> done);

signals:
    void changed();

private:
    using Done = std::function<void(bool)>;
    // `write`: the write as stated; held when it must not be sent twice (a save), harmless for
    // the actions that set a state. Either way one goes at a time.
    void run(const QString& action, QJsonObject body, const QString& notice, PlazaWrite write, Done done = {});
    static QCoro::Task<void> runAction(QPointer<PlazaInboxThreadModel> self, QString action, QJsonObject body, QString notice,
                                       Done done, PlazaWriteFlight flight);
    static QCoro::Task<void> runDeliver(QPointer<PlazaInboxThreadModel> self, PlazaInboxEntry entry, bool send,
                                        std::optional<PlazaWriteFlight> flight);
    static QCoro::Task<void> runAssist(QPointer<PlazaInboxThreadModel> self, QString before, PlazaWriteFlight flight);
    static QCoro::Task<void> runReplacementDiscard(QPointer<PlazaInboxThreadModel> self, QString entryID);
    static QCoro::Task<void> runBoards(QPointer<PlazaInboxThreadModel> self, std::function<void()> ready);
    static QCoro::Task<void> runCreate(QPointer<PlazaInboxThreadModel> self, QString boardID, QString name,
                                       std::function<void()> done, PlazaWriteFlight flight);
    // Handles a failure: the signed-out callback, or the error text.
    void fail(const std::exception_ptr& error);
    // A write whose answer was lost (held already): says so and reads the conversation again.
    void heldWrite(const PlazaWrite& write);
    // What a read told about a held write of this conversation.
    void applyReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    QString m_threadID;
    std::function<void()> m_signedOut;
    std::function<void()> m_changed;
    PlazaLoad m_load;
    QTimer m_timer;
    std::optional<PlazaInboxThread> m_thread;
    bool m_busy = false;
    QString m_notice;
    QString m_error;
    QString m_mode = QStringLiteral("reply");
    QHash<QString, QString> m_drafts;
    QSet<QString> m_mentions;
    QString m_replacing;
    std::optional<PlazaClientSearchHit> m_linkClient;
    QList<PlazaBoardSummary> m_boards;
    std::function<void()> m_createDone;  // closes the create-customer sheet once settled
};

// The customer search-and-choose field.
class PlazaClientPickerModel : public QObject {
    Q_OBJECT
public:
    PlazaClientPickerModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);
    const QString& query() const { return m_query; }
    // Searches 250 ms after the last change; a newer query replaces the search in progress.
    void setQuery(const QString& query);
    const QList<PlazaClientSearchHit>& hits() const { return m_hits; }
    const std::optional<PlazaClientSearchHit>& selection() const { return m_selection; }
    void choose(const PlazaClientSearchHit& hit);
    void clearSelection();
    void setDelay(int ms) { m_delay.setInterval(ms); }

signals:
    void changed();
    void selectionChanged();

private:
    void search();
    PlazaLoad m_load;
    PlazaAPI& m_api;
    QTimer m_delay;
    QString m_query;
    QList<PlazaClientSearchHit> m_hits;
    std::optional<PlazaClientSearchHit> m_selection;
};

// The new-conversation sheet.
class PlazaNewTextModel : public QObject {
    Q_OBJECT
public:
    PlazaNewTextModel(PlazaAPI& api, std::function<void()> signedOut, std::function<void(QString)> created,
                      std::function<void()> unclear, QObject* parent = nullptr);
    PlazaClientPickerModel& picker() { return m_picker; }
    const QString& number() const { return m_number; }
    void setNumber(const QString& number);
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    bool canCreate() const;
    void create();
    // Reads the conversation rows: what an earlier creation for the chosen customer, whose
    // answer was lost, came to (made: it opens).
    void check();
    // The conversation this sheet made (then it makes no other).
    const QString& made() const { return m_made; }

signals:
    void changed();

private:
    // The team's rows of every view, handed to the holds; none when they could not be read (a
    // lost session is rethrown).
    static QCoro::Task<std::optional<QList<PlazaInboxThreadSummary>>> readRows(PlazaAPI& api);
    static QCoro::Task<void> runCheck(QPointer<PlazaNewTextModel> self);
    static QCoro::Task<void> runCreate(QPointer<PlazaNewTextModel> self, QString clientID, QString number);
    QString createKey() const;
    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::function<void(QString)> m_created;
    std::function<void()> m_unclearDone;
    PlazaClientPickerModel m_picker;
    QString m_number;
    bool m_busy = false;
    QString m_error;
    QString m_made;
    QString m_heldKey;  // the creation this sheet sent whose answer was lost
};
