/*
 * Keeps the state behind the conversation screens: the polled list with its alerts, one open
 * conversation, a customer picker and the sheet for a new conversation. Reads run through a
 * PlazaLoad, whose callback stores the answer before the views are told. Writes take a
 * PlazaWriteFlight, wait for the service in a coroutine that holds the model by QPointer, and land
 * the flight before they look whether the model still exists. The models share the holds of the
 * api: a write with a lost answer can stay held there until a later read settles it, and the
 * `settled` handlers then finish what the write began.
 */
#include "conversations/conversations_models.h"

#include "api/errors.h"
#include "api/inbox.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "conversations/inbox_writes.h"
#include "screenkit/settle.h"
#include "conversations/inbox_rules.h"
#include "crm/crm_edit.h"

#include <QJsonArray>

namespace {

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

// A write whose outcome the client cannot know: the service may have done it.
bool isUnclear(const std::exception_ptr& error) { return plazaMayHaveHappened(error); }

}  // namespace

// ---- pane --------------------------------------------------------------------------------

PlazaTextsPaneModel::PlazaTextsPaneModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(signedOut), m_list(signedOut), m_alerts() {
    m_listTimer.setInterval(5000);
    m_alertTimer.setInterval(5000);
    // Each round waits for the previous one: a slow answer is never cancelled by the next tick.
    m_list.setReloader([this] { loadList(); });
    m_alerts.setReloader([this] { loadAlerts(); });
    connect(&m_listTimer, &QTimer::timeout, &m_list, &PlazaLoad::refresh);
    connect(&m_alertTimer, &QTimer::timeout, &m_alerts, &PlazaLoad::refresh);
    // m_loading is set by restartList alone and cleared here, so a round started by the timer does
    // not show the list as loading. A failed round replaces the error text but leaves the rows of
    // the last good one in m_threads.
    connect(&m_list, &PlazaLoad::stateChanged, this, [this] {
        if (m_list.isLoading()) return;
        m_loading = false;
        if (m_list.state() == PlazaLoad::State::failed) m_loadError = m_list.errorText();
        emit changed();
    });
    // Failure only raises a flag: the alerts already read stay, and the next successful loadAlerts
    // lowers the flag again.
    connect(&m_alerts, &PlazaLoad::stateChanged, this, [this] {
        if (m_alerts.state() != PlazaLoad::State::failed) return;
        m_notificationError = true;
        emit changed();
    });
    // A conversation whose creation lost its answer, found by a read: it opens, as after a
    // creation that answered (also when its sheet was closed meanwhile).
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        // Without an id there would be no conversation to select, so such a reading is passed over
        // here.
        if (reading.happened && reading.key.startsWith(QLatin1String("inbox.new/")) && !reading.id.isEmpty()) created(reading.id);
    });
    // A lost session ends the alert loop.
    m_alerts.setSignedOutHandler([this] {
        m_alertTimer.stop();
        if (m_signedOut) m_signedOut();
    });
}

// The first string of a pair is the value kept in m_view and handed to the service call, the
// second is the label. loadList, openAlert and created compare with "all" literally, so a changed
// value has to change there too.
const QList<QPair<QString, QString>>& PlazaTextsPaneModel::views() {
    static const QList<QPair<QString, QString>> v{{QStringLiteral("unreplied"), QStringLiteral("Unreplied")},
                                                   {QStringLiteral("all"), QStringLiteral("All conversations")},
                                                   {QStringLiteral("snoozed"), QStringLiteral("Snoozed")},
                                                   {QStringLiteral("unmatched"), QStringLiteral("Unmatched")}};
    return v;
}

// Pairs of value and label, as in views(). "team" is compared literally in loadList and openAlert.
const QList<QPair<QString, QString>>& PlazaTextsPaneModel::scopes() {
    static const QList<QPair<QString, QString>> s{{QStringLiteral("mine"), QStringLiteral("My conversations")},
                                                   {QStringLiteral("team"), QStringLiteral("All team")}};
    return s;
}

void PlazaTextsPaneModel::setInterval(int ms) {
    m_listTimer.setInterval(ms);
    m_alertTimer.setInterval(ms);
}

// A second start does nothing while the pane runs. m_running has to be set before restartList,
// which starts the list timer only for a running pane.
void PlazaTextsPaneModel::start() {
    if (m_running) return;
    m_running = true;
    restartList();
    loadAlerts();
    m_alertTimer.start();
}

// With m_running false, a later change of view or scope is only stored and announced; the next
// start reads the list with the values of that moment.
void PlazaTextsPaneModel::stop() {
    m_running = false;
    m_listTimer.stop();
    m_alertTimer.stop();
    m_list.cancel();
    m_alerts.cancel();
}

// Starting a timer that already runs begins its interval anew, so after a change of filter the
// next tick comes a full interval after this read and not right behind it.
void PlazaTextsPaneModel::restartList() {
    m_loading = true;
    emit changed();
    loadList();
    if (m_running) m_listTimer.start();
}

// The same view again costs no read. A stopped pane only remembers the new one.
void PlazaTextsPaneModel::setView(const QString& view) {
    if (m_view == view) return;
    m_view = view;
    if (m_running) restartList();
    else emit changed();
}

void PlazaTextsPaneModel::setScope(const QString& scope) {
    if (m_scope == scope) return;
    m_scope = scope;
    if (m_running) restartList();
    else emit changed();
}

void PlazaTextsPaneModel::setActive(const std::optional<QString>& id) {
    if (m_active == id) return;
    m_active = id;
    emit changed();
}

void PlazaTextsPaneModel::loadList() {
    PlazaCancellation* cancel = m_list.cancellation();
    const QString kind = QStringLiteral("Text");
    // The rows settle a held creation of a conversation: found, it happened; only the team's
    // rows of every view show that one that is missing was not made.
    const quint64 stamp = m_api.holds().readStarted();
    // For example, view "all" with scope "mine" gives false: a conversation missing there may
    // simply belong to someone else, so its absence settles nothing.
    const bool whole = m_scope == QLatin1String("team") && m_view == QLatin1String("all");
    m_list.run(inbox(m_api, m_scope, m_view, kind, cancel), [this, stamp, whole](PlazaInboxList list) {
        m_threads = std::move(list.threads);
        // There is no emit in this callback: the stateChanged handler of the constructor announces
        // the rows once the load is no longer loading.
        m_loadError.clear();
        plazaReadList(m_api.holds(), plaza::inbox::conversationsList(), stamp, m_threads, whole);
    });
}

// Unlike loadList this announces its own result, because the stateChanged handler of m_alerts
// reacts to failures only.
void PlazaTextsPaneModel::loadAlerts() {
    PlazaCancellation* cancel = m_alerts.cancellation();
    m_alerts.run(inboxNotifications(m_api, cancel), [this](QList<PlazaInboxNotification> alerts) {
        m_notifications = std::move(alerts);
        m_notificationError = false;
        emit changed();
    });
}

// Widens the list to every view and the whole team, so that the filters cannot leave out the
// conversation of the alert. The old filters are compared before they are overwritten: from
// "snoozed" and "team" the list is read again, from "all" and "team" the selection alone changes.
void PlazaTextsPaneModel::openAlert(const PlazaInboxNotification& alert) {
    m_active = alert.thread_id;
    const bool filters = m_view != QLatin1String("all") || m_scope != QLatin1String("team");
    m_view = QStringLiteral("all");
    m_scope = QStringLiteral("team");
    if (filters && m_running) restartList();
    else emit changed();
}

void PlazaTextsPaneModel::dismiss(const PlazaInboxNotification& alert) {
    // One dismissal of an alert at a time: a second press while it is on its way sends nothing.
    PlazaWriteFlight flight(m_api.holds(), plaza::inbox::dismissWrite(alert.entry_id));
    if (!flight) return;
    runDismiss(this, alert.entry_id, std::move(flight));
}

// The model may be destroyed while the call is on its way, hence the QPointer. The flight lands
// before that check, so the outcome reaches the holds even when nobody is left to show it.
QCoro::Task<void> PlazaTextsPaneModel::runDismiss(QPointer<PlazaTextsPaneModel> self, QString entryID, PlazaWriteFlight flight) {
    PlazaAPI& api = self->m_api;
    const std::exception_ptr error = co_await plazaSettle(dismissInboxNotification(api, entryID));
    flight.land(error);
    if (!self) co_return;
    if (!error) {
        // Taken out here so the alert disappears without waiting for the next poll. If a poll has
        // replaced the list meanwhile and the entry is gone, nothing is removed.
        self->m_notifications.removeIf([&](const PlazaInboxNotification& n) { return n.entry_id == entryID; });
    } else if (isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
    } else if (!isCancellation(error)) {
        self->m_notificationError = true;
    }
    emit self->changed();
}

// Only the view is widened, the scope stays: "unreplied" with "mine" becomes "all" with "mine".
// restartList announces the change itself, hence the early return; when the view was "all"
// already, the regular polling brings the new row.
void PlazaTextsPaneModel::created(const QString& id) {
    m_active = id;
    if (m_view != QLatin1String("all")) {
        m_view = QStringLiteral("all");
        if (m_running) {
            restartList();
            return;
        }
    }
    emit changed();
}

// ---- one conversation --------------------------------------------------------------------

PlazaInboxThreadModel::PlazaInboxThreadModel(PlazaAPI& api, QString threadID, std::function<void()> signedOut,
                                             std::function<void()> changed, QObject* parent)
    : QObject(parent), m_api(api), m_threadID(std::move(threadID)), m_signedOut(signedOut), m_changed(std::move(changed)),
      m_load(signedOut) {
    m_timer.setInterval(3000);
    m_load.setReloader([this] { load(); });
    connect(&m_timer, &QTimer::timeout, &m_load, &PlazaLoad::refresh);
    connect(&m_load, &PlazaLoad::stateChanged, this, [this] {
        // A failed read shows only while nothing is loaded; a loaded conversation stays.
        if (m_load.state() == PlazaLoad::State::failed && !m_thread) {
            m_error = m_load.errorText();
            // The `this->` is needed: the constructor has a parameter named changed, which hides
            // the signal of that name.
            emit this->changed();
        }
    });
    // What a read (this view's, or any other) told about a write of this conversation.
    PlazaWriteHolds& holds = m_api.holds();
    // The holds serve the whole api, so readings of other conversations arrive here too. A reading
    // counts when its write belongs to one of the three lists named after this thread id.
    connect(&holds, &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        const QString& list = reading.write.list;
        if (list == plaza::inbox::entriesList(m_threadID) || list == plaza::inbox::sentList(m_threadID) ||
            list == plaza::inbox::customerList(m_threadID))
            applyReading(reading);
    });
    // A hold of this conversation set, lifted or landed changes what the view offers.
    connect(&holds, &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("inbox."))) emit this->changed();
    });
}

void PlazaInboxThreadModel::start() {
    load();
    m_timer.start();
}

void PlazaInboxThreadModel::stop() {
    m_timer.stop();
    m_load.cancel();
}

void PlazaInboxThreadModel::load() {
    PlazaCancellation* cancel = m_load.cancellation();
    // A read that started after an unclear write can tell whether it happened.
    const quint64 stamp = m_api.holds().readStarted();
    m_load.run(inboxThread(m_api, m_threadID, cancel), [this, stamp](PlazaInboxThread thread) {
        // Stored before the holds are told: applyReading may run from that call, and it looks up
        // the status of a sent message among the entries of m_thread.
        m_thread = std::move(thread);
        plaza::inbox::readConversation(m_api.holds(), *m_thread, stamp);  // told through `settled`
        emit changed();
    });
}

// Finishes a write whose answer was lost, once a read has told what became of it. If it did not
// happen, its text becomes the error and the typed draft stays for another try. If it did, the
// text becomes the notice and the steps follow that a normal success would have taken.
void PlazaInboxThreadModel::applyReading(const PlazaWriteReading& reading) {
    const PlazaWrite& w = reading.write;
    // What the read showed takes the place of the notice of the hold.
    if (m_error == w.notice) m_error.clear();
    if (!reading.happened) {
        m_error = reading.text;
        // The creation was not made, so its callback is dropped; kept, it would run for a later
        // creation that it does not belong to.
        if (reading.key == plaza::inbox::createCustomerKey(m_threadID)) m_createDone = {};
        emit changed();
        return;
    }
    m_notice = reading.text;
    if (reading.key.startsWith(QLatin1String("inbox.send/")) && m_thread) {
        // The status comes from the entry just read. With a status of "sent", " Status: sent." is
        // added to the notice; an entry without a status adds nothing.
        for (const PlazaInboxEntry& e : m_thread->entries)
            if (e.id == reading.id && e.status) m_notice += QStringLiteral(" Status: ") + *e.status + u'.';
    } else if (reading.key == plaza::inbox::saveKey(m_threadID, true) || reading.key == plaza::inbox::saveKey(m_threadID, false)) {
        // Saved after all: as after a clear success, the box lets go of what was sent (and only that).
        const bool note = reading.key == plaza::inbox::saveKey(m_threadID, true);
        const QString box = note ? QStringLiteral("note") : QStringLiteral("reply");
        // The write carries the text as it was typed. If "Hello" was sent and the box now holds
        // "Hello again", the two differ and the box keeps the newer text, and a note its mentions.
        if (m_drafts.value(box) == w.detail.value(QStringLiteral("typed")).toString()) {
            m_drafts.remove(box);
            if (note) m_mentions.clear();
        }
        // The saved reply was an edit of an earlier draft, so that draft goes now. m_replacing is
        // emptied first, so the next save does not discard the same draft a second time.
        if (!note && !m_replacing.isEmpty()) {
            const QString replaced = m_replacing;
            m_replacing.clear();
            runReplacementDiscard(this, replaced);
        }
    } else if (reading.key == plaza::inbox::createCustomerKey(m_threadID)) {
        if (m_createDone) m_createDone();
        // Emptied after the call so that it runs once, however many readings follow.
        m_createDone = {};
    }
    emit changed();
}

// Lists the holds that the user may lift by hand, which are those no coming read is sure to
// settle. liftHold accepts no other key.
QStringList PlazaInboxThreadModel::heldKeys() const {
    // A send shows only once the reply is no draft any more; a write stated before the
    // conversation was read shows nowhere. The others are told by the next read.
    QStringList keys;
    for (const QString& key : plaza::inbox::heldOn(m_api.holds(), m_threadID)) {
        const auto hold = m_api.holds().held(key);
        if (key.startsWith(QLatin1String("inbox.send/")) || (hold && hold->write.shows == PlazaWrite::Shows::nothing))
            keys.append(key);
    }
    return keys;
}

// Gives an empty string when the key is not held, so callers need not ask first.
QString PlazaInboxThreadModel::heldNotice(const QString& key) const {
    const auto hold = m_api.holds().held(key);
    return hold ? hold->notice : QString();
}

void PlazaInboxThreadModel::liftHold(const QString& key) {
    if (!heldKeys().contains(key)) return;
    // The notice is compared before the hold is lifted, because heldNotice finds the text through
    // the hold. After the lift it would give an empty string and the old notice would stay on
    // screen.
    if (m_error == heldNotice(key)) m_error.clear();
    m_api.holds().lift(key);
    emit changed();
}

void PlazaInboxThreadModel::setMode(const QString& mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    emit changed();
}

// Texts are stored per mode, so the reply and the note each keep theirs when the user switches
// between them. An untouched box reads as empty, and setting it to empty changes nothing.
void PlazaInboxThreadModel::setCurrentText(const QString& text) {
    if (m_drafts.value(m_mode) == text) return;
    m_drafts.insert(m_mode, text);
    emit changed();
}

void PlazaInboxThreadModel::setMentioned(const QString& id, bool on) {
    if (on) m_mentions.insert(id);
    else m_mentions.remove(id);
    emit changed();
}

void PlazaInboxThreadModel::setLinkClient(const std::optional<PlazaClientSearchHit>& client) {
    m_linkClient = client;
    emit changed();
}

// Sorts a failure: a lost session goes to the owner, a cancellation leaves no trace, anything else
// becomes the error text. It emits nothing, so each caller has to emit changed afterwards.
void PlazaInboxThreadModel::fail(const std::exception_ptr& error) {
    if (isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
    } else if (!isCancellation(error)) {
        m_error = errorDescription(error);
    }
}

// Shows the notice of the held write and reads the conversation at once. That read starts after
// the write and so can settle it, often before the next tick of the timer. The caller emits
// changed.
void PlazaInboxThreadModel::heldWrite(const PlazaWrite& write) {
    m_error = write.notice;
    load();
    if (m_changed) m_changed();  // the pane reads its list again too
}

// The common path of the actions on a conversation, one at a time. While another runs, the request
// is dropped without a message and done gets false; a refused flight also gives false, but with
// the text of the refusal. Once the call is on its way, done is called only if the model still
// exists when the answer comes.
void PlazaInboxThreadModel::run(const QString& action, QJsonObject body, const QString& notice, PlazaWrite write, Done done) {
    if (m_busy) {
        if (done) done(false);
        return;
    }
    // Busy before the flight takes off: the view sees the write start once, with the control
    // that started it still where the keyboard is.
    m_busy = true;
    PlazaWriteFlight flight(m_api.holds(), std::move(write));
    if (!flight) {
        m_busy = false;
        m_error = flight.refusal();
        emit changed();
        if (done) done(false);
        return;
    }
    emit changed();
    runAction(this, action, std::move(body), notice, std::move(done), std::move(flight));
}

QCoro::Task<void> PlazaInboxThreadModel::runAction(QPointer<PlazaInboxThreadModel> self, QString action, QJsonObject body,
                                                   QString notice, Done done, PlazaWriteFlight flight) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    // Copied before the wait, since the model and its member may be gone afterwards.
    std::function<void()> changed = self->m_changed;
    const std::exception_ptr error = co_await plazaSettle(inboxAction(api, id, action, body));
    // Held (when it may have happened) whatever became of the view meanwhile.
    flight.land(error);
    if (!error && changed) changed();  // the pane reloads its list even when this view is gone
    if (!self) co_return;
    self->m_busy = false;
    if (!error) {
        self->load();
        self->m_notice = notice;
        self->m_error.clear();
    } else if (isUnclear(error) && flight.write().holds) {
        // For a write marked to be held, a blind repeat could do it twice. It therefore stays
        // held, and the read that heldWrite starts looks for its result.
        self->heldWrite(flight.write());
    } else if (isUnclear(error)) {
        // The other actions set a state: a repeat does no harm, and the conversation shows what
        // it is now.
        self->m_error = QStringLiteral("This change may have been made: the answer from Quill Plaza was lost. The conversation is "
                                       "being read again.");
        self->load();
        // The change may have taken effect, so the pane reads its list as it does after a success.
        if (changed) changed();
    } else {
        self->fail(error);
    }
    // What the caller does with the outcome (a save empties its box) comes first, so the view
    // draws the outcome whole, once.
    if (done) done(!error);
    // done runs code of the caller, such as the callback handed to snooze, and that code may
    // destroy this model. Hence the second check before the emit.
    if (!self) co_return;
    emit self->changed();
}

QString PlazaInboxThreadModel::sendTitle() const {
    return m_thread && m_thread->isEmail() ? QStringLiteral("Send this email now?") : QStringLiteral("Send this text now?");
}

// Builds the text of the question before a send: a line with the recipient, a line with the
// sender, an empty line and then the preview of the body. Until the conversation is loaded both
// addresses are empty.
QString PlazaInboxThreadModel::sendMessage(const PlazaInboxEntry& entry) const {
    const QString to = m_thread ? plazaAddressText(m_thread->customer_address) : QString();
    const QString from = m_thread ? plazaAddressText(m_thread->fromAddress()) : QString();
    return QStringLiteral("To: ") + to + QStringLiteral("\nFrom: ") + from + QStringLiteral("\n\n") + plazaSendPreview(entry.body);
}

// Does not look at m_busy; deliver does that when the answer to the question arrives.
bool PlazaInboxThreadModel::maySend(const PlazaInboxEntry& entry) const {
    return entry.isDraft() && entry.message_id && m_api.holds().canSend(plaza::inbox::sendKey(*entry.message_id));
}

// Note and reply have separate keys, so a held reply does not keep a note from being saved. A box
// with nothing but spaces counts as empty.
bool PlazaInboxThreadModel::maySave() const {
    const QString text = m_drafts.value(m_mode);
    const bool note = m_mode == QLatin1String("note");
    return !m_busy && !text.trimmed().isEmpty() && m_api.holds().canSend(plaza::inbox::saveKey(m_threadID, note));
}

bool PlazaInboxThreadModel::mayCreateCustomer() const {
    // Only for a conversation the latest read shows unlinked.
    return !m_busy && m_thread && !m_thread->client_id && m_api.holds().canSend(plaza::inbox::createCustomerKey(m_threadID));
}

// True means that the caller may now ask whether to send; nothing has been sent by then. For an
// entry that is no draft any more it asks for the delivery status right away and returns false, as
// there is nothing to confirm.
bool PlazaInboxThreadModel::sendOrCheck(const PlazaInboxEntry& entry) {
    if (entry.isDraft()) return maySend(entry);
    deliver(entry, false);
    return false;
}

// The conversation is polled while a question is open, so the entry in hand can be out of date. It
// is found by id and must have the same body: if the question showed "See you at 3" and the latest
// read has "See you at 4", the answer is false. With draft set it must also still be unsent.
bool PlazaInboxThreadModel::stillShown(const PlazaInboxEntry& entry, bool draft) const {
    if (!m_thread) return false;
    const auto it = std::find_if(m_thread->entries.cbegin(), m_thread->entries.cend(),
                                 [&](const PlazaInboxEntry& e) { return e.id == entry.id; });
    return it != m_thread->entries.cend() && it->body == entry.body && (!draft || it->isDraft());
}

void PlazaInboxThreadModel::refuse(const QString& text) {
    m_error = text;
    emit changed();
}

void PlazaInboxThreadModel::deliver(const PlazaInboxEntry& entry, bool send) {
    if (!entry.message_id || m_busy) return;
    // Stays empty for a status check, which writes nothing and needs no hold.
    std::optional<PlazaWriteFlight> flight;
    if (send) {
        // Send only what the latest read still shows as the unsent draft the question named.
        if (!stillShown(entry, true))
            return refuse(QStringLiteral("The draft changed while the question was open: nothing was sent. Review it again."));
    }
    m_busy = true;
    if (send) {
        // m_thread has a value here: stillShown gave true above, and it gives false without a
        // loaded conversation.
        flight.emplace(m_api.holds(), plaza::inbox::sendWrite(*m_thread, entry));
        if (!*flight) {
            m_busy = false;
            return refuse(flight->refusal());
        }
    }
    emit changed();
    runDeliver(this, entry, send, std::move(flight));
}

// The entry is taken by value, since a reference into m_thread would not outlive the next poll
// while this waits.
QCoro::Task<void> PlazaInboxThreadModel::runDeliver(QPointer<PlazaInboxThreadModel> self, PlazaInboxEntry entry, bool send,
                                                    std::optional<PlazaWriteFlight> flight) {
    PlazaAPI& api = self->m_api;
    std::function<void()> changed = self->m_changed;
    const auto [reply, error] = co_await plazaSettle(deliverMessage(api, *entry.message_id, send));
    // Held (when it may have gone out) whatever became of the view meanwhile.
    if (flight) flight->land(error);
    if (reply && changed) changed();
    if (!self) co_return;
    self->m_busy = false;
    if (reply) {
        self->load();
        const QString provider = self->m_thread && self->m_thread->isEmail() ? QStringLiteral("Gmail") : QStringLiteral("the text provider");
        if (send) {
            // For an email with the status "queued" this reads "Handed to Gmail. Status: queued."
            self->m_notice = QStringLiteral("Handed to ") + provider + QStringLiteral(". Status: ") + reply->status + u'.';
        } else {
            QString text = QStringLiteral("Delivery status: ") + reply->status;
            // With the status "failed" and the note "no such number" the notice becomes "Delivery
            // status: failed (no such number)."
            if (reply->note && !reply->note->isEmpty()) text += QStringLiteral(" (") + *reply->note + u')';
            self->m_notice = text + u'.';
        }
        self->m_error.clear();
    } else if (flight && isUnclear(error)) {
        // A status check has no flight, so when its answer is lost it takes the branch below and
        // shows a plain error: there is nothing to hold.
        self->heldWrite(flight->write());
    } else {
        self->fail(error);
    }
    emit self->changed();
}

void PlazaInboxThreadModel::discard(const PlazaInboxEntry& entry) {
    if (!stillShown(entry, true)) return refuse(QStringLiteral("The draft changed while the question was open: nothing was discarded."));
    const QString id = entry.id;
    QPointer<PlazaInboxThreadModel> self = this;
    run(QStringLiteral("discard"), QJsonObject{{QStringLiteral("entry_id"), id}}, QStringLiteral("Draft discarded. Nothing was sent."),
        plaza::inbox::actionWrite(m_threadID, QStringLiteral("discard"), id), [self, id](bool ok) {
            // If the discarded draft was the one the reply box was going to replace, it is
            // forgotten here, so that saving the reply does not try to discard it again.
            if (ok && self && self->m_replacing == id) self->m_replacing.clear();
        });
}

// Spaces alone are not worth a question: such a box is overwritten without asking.
bool PlazaInboxThreadModel::editNeedsConfirmation() const { return !replyText().trimmed().isEmpty(); }

void PlazaInboxThreadModel::edit(const PlazaInboxEntry& entry) {
    if (!stillShown(entry, false)) return refuse(QStringLiteral("The draft changed while the question was open: the reply box is unchanged."));
    m_drafts.insert(QStringLiteral("reply"), entry.body);
    // Remembers which draft the box came from. It stays in the conversation until the reply has
    // been saved, and only then is it discarded, so the text exists in at least one place
    // throughout.
    m_replacing = entry.id;
    m_mode = QStringLiteral("reply");
    m_notice = QStringLiteral("Draft copied into the reply box. Saving replaces the old draft; leaving keeps it.");
    emit changed();
}

void PlazaInboxThreadModel::save() {
    const bool note = m_mode == QLatin1String("note");
    const QString box = note ? m_mode : QStringLiteral("reply");
    const QString text = m_drafts.value(m_mode);
    // A hold is not checked here: run takes the flight, and a held save is refused there with a
    // text, where this line would return silently.
    if (m_busy || text.trimmed().isEmpty()) return;
    QJsonArray mentions;
    if (note)
        for (const QString& id : m_mentions) mentions.append(id);
    // A copy of the mentions as sent, for the comparison when the answer arrives.
    const QSet<QString> mentioned = m_mentions;
    // A new entry of the box with this text, among the entries as the press saw them.
    const std::optional<QList<PlazaInboxEntry>> entries =
        m_thread ? std::optional<QList<PlazaInboxEntry>>(m_thread->entries) : std::nullopt;
    QPointer<PlazaInboxThreadModel> self = this;
    run(note ? QStringLiteral("note") : QStringLiteral("draft"),
        QJsonObject{{QStringLiteral("body"), text}, {QStringLiteral("mentions"), mentions}},
        note ? QStringLiteral("Internal note saved. Not sent to the customer.")
             : QStringLiteral("Reply draft saved. Nothing sent; Unreplied is unchanged."),
        plaza::inbox::saveWrite(m_threadID, note, text, entries), [self, box, text, note, mentioned](bool ok) {
            if (!ok || !self) return;
            // Only what was sent is cleared: text typed while the save ran stays.
            if (self->m_drafts.value(box) == text) self->m_drafts.remove(box);
            // The mentions go only together with their note. If someone was added while the save
            // ran, or newer text is left in the box, they belong to the next note and stay.
            if (note && self->m_mentions == mentioned && !self->m_drafts.contains(box)) self->m_mentions.clear();
            if (!note && !self->m_replacing.isEmpty()) {
                const QString replaced = self->m_replacing;
                // Emptied before the discard starts, so that a second save cannot ask for the same
                // discard.
                self->m_replacing.clear();
                runReplacementDiscard(self, replaced);
            }
            emit self->changed();
        });
}

// Removes the draft that a saved reply replaces. It goes around run, so it neither waits for
// m_busy nor sets it, and the notice of the save stays unless the discard fails. When the flight
// is refused nothing is sent and nothing is reported; the conversation is read again all the same.
QCoro::Task<void> PlazaInboxThreadModel::runReplacementDiscard(QPointer<PlazaInboxThreadModel> self, QString entryID) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    const QString action = QStringLiteral("discard");
    const QJsonObject body{{QStringLiteral("entry_id"), entryID}};
    // The same discard as the draft's own Discard: one at a time. One already on its way
    // removes the draft; this one need not go too.
    PlazaWriteFlight flight(api.holds(), plaza::inbox::actionWrite(id, action, entryID));
    bool failed = false;
    if (flight) {
        const std::exception_ptr error = co_await plazaSettle(inboxAction(api, id, action, body));
        flight.land(error);
        failed = bool(error);
    }
    if (!self) co_return;
    // The new draft is saved either way; say so when the old one could not be removed.
    if (failed)
        self->m_notice = QStringLiteral("Reply draft saved. The earlier draft could not be removed and is still in the conversation.");
    self->load();
    emit self->changed();
}

void PlazaInboxThreadModel::assist() {
    if (m_busy) return;
    // One request for Quill's draft of the conversation at a time, also from a view opened anew.
    PlazaWriteFlight flight(m_api.holds(), plaza::inbox::assistWrite(m_threadID));
    if (!flight) return;
    m_busy = true;
    emit changed();
    // The reply text as it is at the press goes along twice over: it is sent with the request, and
    // it tells later whether the user has typed since.
    runAssist(this, replyText(), std::move(flight));
}

QCoro::Task<void> PlazaInboxThreadModel::runAssist(QPointer<PlazaInboxThreadModel> self, QString before, PlazaWriteFlight flight) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    auto [draft, error] = co_await plazaSettle(inboxAssist(api, id, before));
    flight.land(error);
    if (!self) co_return;
    self->m_busy = false;
    if (draft) {
        // The draft goes into the box only if the reply is unchanged. If it was "Hi" at the press
        // and is "Hi Anna" now, the draft is dropped and the typed text stays.
        if (self->replyText() == before) {
            self->m_drafts.insert(QStringLiteral("reply"), *draft);
            self->m_notice = QStringLiteral("Quill draft ready. Review before sending.");
        } else {
            self->m_notice = QStringLiteral("Your newer edits were preserved. Ask Quill again when ready.");
        }
        self->m_error.clear();
    } else {
        self->fail(error);
    }
    emit self->changed();
}

void PlazaInboxThreadModel::assign(const QString& ownerID) {
    run(QStringLiteral("assign"), QJsonObject{{QStringLiteral("owner_id"), ownerID}},
        QStringLiteral("Conversation reassigned; business number unchanged."),
        plaza::inbox::actionWrite(m_threadID, QStringLiteral("assign")));
}

void PlazaInboxThreadModel::clear() {
    run(QStringLiteral("clear"), QJsonObject{}, QStringLiteral("No reply needed. History preserved; nothing sent."),
        plaza::inbox::actionWrite(m_threadID, QStringLiteral("clear")));
}

void PlazaInboxThreadModel::snooze(const QDateTime& until, bool fromSheet, std::function<void()> done) {
    const QString notice = fromSheet ? QStringLiteral("Conversation snoozed.")
                                     : QStringLiteral("Snoozed until ") + PlazaSnooze::timeLabel(until) + u'.';
    run(QStringLiteral("snooze"), QJsonObject{{QStringLiteral("until"), plazaServiceTime(until)}}, notice,
        plaza::inbox::actionWrite(m_threadID, QStringLiteral("snooze")), [done](bool ok) {
            // The caller's callback runs on a confirmed snooze only. After a refusal, a failure or
            // a lost answer it is not called, so the caller can leave its inputs open.
            if (ok && done) done();
        });
}

// Without a chosen customer there is nothing to link, and nothing is sent.
void PlazaInboxThreadModel::link() {
    if (!m_linkClient) return;
    run(QStringLiteral("link"), QJsonObject{{QStringLiteral("client_id"), m_linkClient->id}},
        QStringLiteral("Customer linked; conversation history preserved."),
        plaza::inbox::actionWrite(m_threadID, QStringLiteral("link")));
}

void PlazaInboxThreadModel::openCreateCustomer(std::function<void()> ready) { runBoards(this, std::move(ready)); }

// Reads the boards before the sheet is shown, since creating a customer needs the id of one. If
// the read fails, ready is not called and the error shows in the conversation.
QCoro::Task<void> PlazaInboxThreadModel::runBoards(QPointer<PlazaInboxThreadModel> self, std::function<void()> ready) {
    PlazaAPI& api = self->m_api;
    std::optional<QList<PlazaBoardSummary>> boards;
    std::exception_ptr error;
    try {
        boards = co_await editableBoards(api);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (boards) {
        self->m_boards = *boards;
        emit self->changed();
        // The last step on purpose: ready is code of the caller, and nothing of the model is
        // touched after it.
        if (ready) ready();
    } else {
        self->fail(error);
        emit self->changed();
    }
}

void PlazaInboxThreadModel::createCustomer(const QString& boardID, const QString& name, std::function<void()> done) {
    if (m_busy) return;
    // The sheet may have been open when a poll brought the link, so the question is put again at
    // the press.
    if (m_thread && m_thread->client_id)
        return refuse(QStringLiteral("This conversation is linked to a customer already: nothing was created."));
    m_busy = true;
    PlazaWriteFlight flight(m_api.holds(), plaza::inbox::createCustomerWrite(m_threadID, name, m_thread));
    if (!flight) {
        m_busy = false;
        return refuse(flight.refusal());
    }
    emit changed();
    runCreate(this, boardID, name, std::move(done), std::move(flight));
}

QCoro::Task<void> PlazaInboxThreadModel::runCreate(QPointer<PlazaInboxThreadModel> self, QString boardID, QString name,
                                                   std::function<void()> done, PlazaWriteFlight flight) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    std::function<void()> changed = self->m_changed;
    const std::exception_ptr error = co_await plazaSettle(inboxCreateCustomer(api, id, boardID, name));
    // Held (when it may have been made) whatever became of the view meanwhile.
    flight.land(error);
    // Called through the copy taken before the wait, so the pane reads its list even when this
    // conversation has been closed.
    if (!error && changed) changed();
    if (!self) co_return;
    self->m_busy = false;
    if (!error) {
        if (done) done();
        self->load();
        self->m_notice = QStringLiteral("Customer created and linked; thread history preserved.");
        self->m_error.clear();
    } else if (isUnclear(error)) {
        // The sheet stays open with its inputs; it closes once a fresh read shows the link.
        self->m_createDone = std::move(done);
        // Comes after m_createDone is set: the read it starts may settle this very creation, and
        // applyReading then needs the callback.
        self->heldWrite(flight.write());
    } else {
        self->fail(error);
    }
    emit self->changed();
}

// ---- picker and new conversation ---------------------------------------------------------

PlazaClientPickerModel::PlazaClientPickerModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_load(std::move(signedOut)), m_api(api) {
    // Each change of the text starts the wait anew, so a search goes out once typing pauses. With
    // keys at 0, 100 and 200 ms there is one search, at about 450 ms.
    m_delay.setSingleShot(true);
    m_delay.setInterval(250);
    connect(&m_delay, &QTimer::timeout, this, &PlazaClientPickerModel::search);
    connect(&m_load, &PlazaLoad::stateChanged, this, [this] {
        if (m_load.state() == PlazaLoad::State::failed) {
            // Hits left over from an earlier text would look like the answer to this one, so a
            // failure empties the list.
            m_hits.clear();
            emit changed();
        }
    });
}

void PlazaClientPickerModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    m_load.cancel();  // the search in progress belongs to the old text
    if (PlazaCRMEdit::trimSpaces(query).isEmpty()) {
        m_delay.stop();
        m_hits.clear();
    } else {
        // The hits of the previous text stay visible until the new search answers or fails, so the
        // list does not flicker with every key.
        m_delay.start();
    }
    emit changed();
}

void PlazaClientPickerModel::search() {
    const QString text = PlazaCRMEdit::trimSpaces(m_query);
    if (text.isEmpty()) return;
    m_load.run(clientSearch(m_api, text), [this](QList<PlazaClientSearchHit> hits) {
        // The list shows at most eight: of twenty hits the first eight remain, in the order the
        // service gave them.
        if (hits.size() > 8) hits.resize(8);
        m_hits = std::move(hits);
        emit changed();
    });
}

void PlazaClientPickerModel::choose(const PlazaClientSearchHit& hit) {
    // Copied first, because hit may refer to an element of m_hits, which is cleared two lines
    // below.
    m_selection = hit;
    m_query.clear();
    m_hits.clear();
    // A search still on its way would otherwise fill the list again after the choice was made.
    m_load.cancel();
    m_delay.stop();
    emit changed();
    emit selectionChanged();
}

void PlazaClientPickerModel::clearSelection() {
    m_selection.reset();
    emit changed();
    emit selectionChanged();
}

PlazaNewTextModel::PlazaNewTextModel(PlazaAPI& api, std::function<void()> signedOut, std::function<void(QString)> created,
                                     std::function<void()> unclear, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(signedOut), m_created(std::move(created)), m_unclearDone(std::move(unclear)),
      m_picker(api, signedOut) {
    // Passes the picker's changes on as this model's own, because canCreate depends on the
    // selection.
    connect(&m_picker, &PlazaClientPickerModel::changed, this, &PlazaNewTextModel::changed);
    // What a read (this sheet's, the pane's, an earlier sheet's) told about a creation for the
    // chosen customer.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        // Two keys count: that of the customer chosen now, and that of a creation from this sheet
        // whose answer was lost. The second is kept apart, so its outcome is heard even if another
        // customer has been chosen since.
        if (reading.key != createKey() && reading.key != m_heldKey) return;
        m_heldKey.clear();
        if (reading.happened) {
            // Once m_made is set, canCreate is false and a runCreate that is still reading the
            // rows stops, so this sheet does not make a second conversation.
            m_made = reading.id;
            m_error.clear();
            emit changed();
            if (m_created) m_created(reading.id);  // the owner opens it (and may close the sheet)
            return;
        }
        m_error = reading.text;
        emit changed();
    });
}

void PlazaNewTextModel::setNumber(const QString& number) {
    if (m_number == number) return;
    m_number = number;
    emit changed();
}

// Empty while no customer is chosen.
QString PlazaNewTextModel::createKey() const {
    return m_picker.selection() ? plaza::inbox::newConversationKey(m_picker.selection()->id) : QString();
}

// Asks only that a number is there, not that it is well formed. Spaces around it do not count, so
// "  " is not enough.
bool PlazaNewTextModel::canCreate() const {
    return !m_busy && m_made.isEmpty() && m_picker.selection() && !PlazaCRMEdit::trimSpaces(m_number).isEmpty();
}

void PlazaNewTextModel::create() {
    if (!canCreate()) return;
    m_busy = true;
    m_error.clear();
    emit changed();
    runCreate(this, m_picker.selection()->id, PlazaCRMEdit::trimSpaces(m_number));
}

// Reads the list again to learn what became of a held creation. m_busy keeps a create from
// starting meanwhile.
void PlazaNewTextModel::check() {
    if (m_busy) return;
    m_busy = true;
    emit changed();
    runCheck(this);
}

// Works on the api alone and not on the model, so it can finish after the sheet was closed.
QCoro::Task<std::optional<QList<PlazaInboxThreadSummary>>> PlazaNewTextModel::readRows(PlazaAPI& api) {
    // The team's conversations of every view: the whole list, read as it is now; what it
    // shows of a held creation is told through `settled`.
    const quint64 stamp = api.holds().readStarted();
    const auto [list, error] = co_await plazaSettle(inbox(api, QStringLiteral("team"), QStringLiteral("all"), QStringLiteral("Text")));
    if (error) {
        // A lost session is the one failure that leaves as an exception; others give an empty
        // result. The callers rely on this and take whatever they catch as a lost session.
        if (isSignedOut(error)) std::rethrow_exception(error);
        co_return std::nullopt;
    }
    plazaReadList(api.holds(), plaza::inbox::conversationsList(), stamp, list->threads);
    co_return list->threads;
}

QCoro::Task<void> PlazaNewTextModel::runCheck(QPointer<PlazaNewTextModel> self) {
    PlazaAPI& api = self->m_api;
    std::function<void()> signedOut = self->m_signedOut;
    try {
        // The rows themselves are not needed: what they say about a held creation arrives through
        // the `settled` handler.
        co_await readRows(api);
    } catch (...) {
        if (signedOut) signedOut();
    }
    if (!self) co_return;
    self->m_busy = false;
    emit self->changed();
}

// Reads the rows, stops if they show that an earlier creation was made, then creates the
// conversation. If the answer is lost, it reads the rows once more. Each wait may outlast the
// sheet, so the callbacks are copied at the start and self is checked after every one of them
// before it is used.
QCoro::Task<void> PlazaNewTextModel::runCreate(QPointer<PlazaNewTextModel> self, QString clientID, QString number) {
    PlazaAPI& api = self->m_api;
    std::function<void(QString)> created = self->m_created;
    std::function<void()> signedOut = self->m_signedOut;
    std::function<void()> unclearDone = self->m_unclearDone;
    const QString key = plaza::inbox::newConversationKey(clientID);
    // A null string leaves m_error as it is, so a text just set by the `settled` handler survives
    // finish(QString()). Any other string replaces it.
    const auto finish = [&self](const QString& error) {
        if (!self) return;
        self->m_busy = false;
        if (!error.isNull()) self->m_error = error;
        emit self->changed();
    };
    // The rows as they are just before: what an earlier creation for this customer came to
    // (it opens when made), and the conversations already there, which are not this one.
    std::optional<QList<PlazaInboxThreadSummary>> rows;
    try {
        rows = co_await readRows(api);
    } catch (...) {
        if (signedOut) signedOut();
        co_return finish(QString());
    }
    // The sheet was closed during the read, so nothing is created.
    if (!self) co_return;
    // The read above may have settled an earlier creation for this customer, and the handler then
    // set m_made. Going on would make a second conversation.
    if (!self->m_made.isEmpty()) co_return finish(QString());
    if (!rows) {
        // Without the rows no read could tell a lost answer from a missing conversation.
        const auto hold = api.holds().held(key);
        co_return finish(hold ? hold->notice
                              : QStringLiteral("The conversation list could not be read, so nothing was created. Try again."));
    }
    PlazaWriteFlight flight(api.holds(), plaza::inbox::newConversationWrite(clientID, number, *rows));
    if (!flight) co_return finish(flight.refusal());
    const auto [id, error] = co_await plazaSettle(newInboxConversation(api, clientID, number, QStringLiteral("Text")));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (landing == PlazaWriteFlight::Landing::done) {
        // The owner opens the new conversation even when the sheet was closed meanwhile.
        if (self) {
            self->m_made = *id;
            self->m_error.clear();
        }
        // The owner may close the sheet in this call; finish checks self again and then does
        // nothing.
        if (created) created(*id);
        co_return finish(QString());
    }
    if (landing == PlazaWriteFlight::Landing::unclear) {
        // Set before the rows are read again, so the `settled` handler knows the reading as this
        // sheet's own.
        if (self) self->m_heldKey = key;
        if (unclearDone) unclearDone();
        // Read the rows at once: they show whether the conversation is there.
        bool read = false;
        try {
            read = bool(co_await readRows(api));
        } catch (...) {
            if (signedOut) signedOut();
            co_return finish(QString());
        }
        if (!self) co_return;
        const auto hold = api.holds().held(key);
        // Still held: its notice is shown. No longer held after a good read: the `settled` handler
        // has said what there is to say, and its text stays. Neither read nor held: the notice of
        // the write itself says that the outcome is open.
        co_return finish(hold ? hold->notice : read ? QString() : flight.write().notice);
    }
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::signedOut) {
        if (self->m_signedOut) self->m_signedOut();
        co_return finish(QString());
    }
    // Only a refusal by the service has a text of its own to show; any other landing that gets
    // here ends without a message.
    co_return finish(landing == PlazaWriteFlight::Landing::refused ? errorDescription(error) : QString());
}
