#include "conversations/conversations_models.h"

#include "api/errors.h"
#include "api/inbox.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "conversations/inbox_rules.h"
#include "crm/crm_edit.h"

#include <QJsonArray>

namespace {

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

// A write whose outcome the client cannot know: the service may have done it.
bool isUnclear(const std::exception_ptr& error) { return plazaMayHaveHappened(error); }

// Writes whose answer was lost are held on the API client (they outlive this conversation's
// view), by conversation: a send by its message, a reply draft or note by its box (whatever
// text: a changed text is a new write only once a read shows the first was not saved), the
// customer creation.
QString sendHoldPrefix(const QString& threadID) { return QStringLiteral("inbox.send/") + threadID + u'/'; }
QString sendHoldKey(const QString& threadID, const QString& messageID) { return sendHoldPrefix(threadID) + messageID; }
QString saveHoldKey(const QString& threadID, const QString& box) { return QStringLiteral("inbox.") + box + u'/' + threadID; }
QString createHoldKey(const QString& threadID) { return QStringLiteral("inbox.create-customer/") + threadID; }
QString newConversationHoldKey(const QString& clientID, const QString& number) {
    return QStringLiteral("inbox.new/") + clientID + u'/' + number;
}

// Whether an entry is what a save of `box` writes.
bool isBoxEntry(const PlazaInboxEntry& e, const QString& box) {
    return box == QLatin1String("note") ? e.direction == QLatin1String("note") : e.isDraft();
}

// The entries of `box` that already carry `text` as the service stores it.
QJsonArray entriesWithText(const std::optional<PlazaInboxThread>& thread, const QString& box, const QString& text) {
    QJsonArray ids;
    if (!thread) return ids;
    const QString stored = plazaStoredText(text);
    for (const PlazaInboxEntry& e : thread->entries)
        if (isBoxEntry(e, box) && plazaStoredText(e.body) == stored) ids.append(e.id);
    return ids;
}

QString digitsOf(const QString& number) {
    QString out;
    for (const QChar c : number)
        if (c >= u'0' && c <= u'9') out.append(c);
    return out;
}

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
    connect(&m_list, &PlazaLoad::stateChanged, this, [this] {
        if (m_list.isLoading()) return;
        m_loading = false;
        if (m_list.state() == PlazaLoad::State::failed) m_loadError = m_list.errorText();
        emit changed();
    });
    connect(&m_alerts, &PlazaLoad::stateChanged, this, [this] {
        if (m_alerts.state() != PlazaLoad::State::failed) return;
        m_notificationError = true;
        emit changed();
    });
    // A lost session ends the alert loop.
    m_alerts.setSignedOutHandler([this] {
        m_alertTimer.stop();
        if (m_signedOut) m_signedOut();
    });
}

const QList<QPair<QString, QString>>& PlazaTextsPaneModel::views() {
    static const QList<QPair<QString, QString>> v{{QStringLiteral("unreplied"), QStringLiteral("Unreplied")},
                                                   {QStringLiteral("all"), QStringLiteral("All conversations")},
                                                   {QStringLiteral("snoozed"), QStringLiteral("Snoozed")},
                                                   {QStringLiteral("unmatched"), QStringLiteral("Unmatched")}};
    return v;
}

const QList<QPair<QString, QString>>& PlazaTextsPaneModel::scopes() {
    static const QList<QPair<QString, QString>> s{{QStringLiteral("mine"), QStringLiteral("My conversations")},
                                                   {QStringLiteral("team"), QStringLiteral("All team")}};
    return s;
}

void PlazaTextsPaneModel::setInterval(int ms) {
    m_listTimer.setInterval(ms);
    m_alertTimer.setInterval(ms);
}

void PlazaTextsPaneModel::start() {
    if (m_running) return;
    m_running = true;
    restartList();
    loadAlerts();
    m_alertTimer.start();
}

void PlazaTextsPaneModel::stop() {
    m_running = false;
    m_listTimer.stop();
    m_alertTimer.stop();
    m_list.cancel();
    m_alerts.cancel();
}

void PlazaTextsPaneModel::restartList() {
    m_loading = true;
    emit changed();
    loadList();
    if (m_running) m_listTimer.start();
}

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
    m_list.run(inbox(m_api, m_scope, m_view, kind, cancel), [this](PlazaInboxList list) {
        m_threads = std::move(list.threads);
        m_loadError.clear();
    });
}

void PlazaTextsPaneModel::loadAlerts() {
    PlazaCancellation* cancel = m_alerts.cancellation();
    m_alerts.run(inboxNotifications(m_api, cancel), [this](QList<PlazaInboxNotification> alerts) {
        m_notifications = std::move(alerts);
        m_notificationError = false;
        emit changed();
    });
}

void PlazaTextsPaneModel::openAlert(const PlazaInboxNotification& alert) {
    m_active = alert.thread_id;
    const bool filters = m_view != QLatin1String("all") || m_scope != QLatin1String("team");
    m_view = QStringLiteral("all");
    m_scope = QStringLiteral("team");
    if (filters && m_running) restartList();
    else emit changed();
}

void PlazaTextsPaneModel::dismiss(const PlazaInboxNotification& alert) { runDismiss(this, alert.entry_id); }

QCoro::Task<void> PlazaTextsPaneModel::runDismiss(QPointer<PlazaTextsPaneModel> self, QString entryID) {
    PlazaAPI& api = self->m_api;
    std::exception_ptr error;
    try {
        co_await dismissInboxNotification(api, entryID);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (!error) {
        self->m_notifications.removeIf([&](const PlazaInboxNotification& n) { return n.entry_id == entryID; });
    } else if (isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
    } else if (!isCancellation(error)) {
        self->m_notificationError = true;
    }
    emit self->changed();
}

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
            emit this->changed();
        }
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
        m_thread = std::move(thread);
        settleUnclear(stamp);
        emit changed();
    });
}

void PlazaInboxThreadModel::unclear(const QString& key, const QString& text, QJsonObject detail) {
    if (!key.isEmpty()) {
        PlazaWriteHolds::Hold hold;
        hold.notice = text;
        hold.detail = std::move(detail);
        m_api.holds().hold(key, std::move(hold));
    }
    m_error = text;
    load();
    if (m_changed) m_changed();  // the pane reads its list again too
}

bool PlazaInboxThreadModel::isHeld(const QString& key) const { return m_api.holds().isHeld(key); }

void PlazaInboxThreadModel::settleUnclear(quint64 stamp) {
    if (!m_thread) return;
    PlazaWriteHolds& holds = m_api.holds();
    const QString createKey = createHoldKey(m_threadID);
    if (holds.settle(createKey, stamp)) {
        if (m_thread->client_id) {
            m_notice = QStringLiteral("Customer created and linked; thread history preserved.");
            m_error.clear();
            if (m_createDone) m_createDone();
        } else {
            m_error = QStringLiteral("The conversation was read again and is still not linked: no customer was created. "
                                     "Create it again when ready.");
        }
        m_createDone = {};
    }
    // A send shows in the entry it sent: still a draft means it did not go.
    for (const QString& key : holds.heldUnder(sendHoldPrefix(m_threadID))) {
        const QString messageID = key.mid(sendHoldPrefix(m_threadID).size());
        const auto it = std::find_if(m_thread->entries.cbegin(), m_thread->entries.cend(),
                                     [&](const PlazaInboxEntry& e) { return e.message_id == messageID; });
        if (!holds.settle(key, stamp)) continue;
        if (it == m_thread->entries.cend()) continue;  // gone: nothing is left to send
        if (it->isDraft()) {
            m_error = QStringLiteral("The conversation was read again: the reply is still a draft, so it was not sent. "
                                     "Review and send it when ready.");
        } else {
            m_notice = QStringLiteral("The conversation was read again: the reply was sent.") +
                       (it->status ? QStringLiteral(" Status: ") + *it->status + u'.' : QString());
            m_error.clear();
        }
    }
    for (const QString& box : {QStringLiteral("reply"), QStringLiteral("note")}) {
        const QString key = saveHoldKey(m_threadID, box);
        const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
        if (!hold || !holds.settle(key, stamp)) continue;
        const bool note = box == QLatin1String("note");
        // Saved when an entry of the box holds the text as the service stores it and was not
        // there before the save.
        const QString text = hold->detail.value(QStringLiteral("text")).toString();
        const QJsonArray before = hold->detail.value(QStringLiteral("before")).toArray();
        const QString stored = plazaStoredText(text);
        const bool saved = std::any_of(m_thread->entries.cbegin(), m_thread->entries.cend(), [&](const PlazaInboxEntry& e) {
            return isBoxEntry(e, box) && plazaStoredText(e.body) == stored && !before.contains(QJsonValue(e.id));
        });
        if (!saved) {
            m_error = note ? QStringLiteral("The conversation was read again: the note is not in it, so it was not saved. Save it again when ready.")
                           : QStringLiteral("The conversation was read again: the reply draft is not in it, so it was not saved. "
                                            "Save it again when ready.");
            continue;
        }
        // Saved after all: as after a clear success, the box empties unless it was changed since.
        if (m_drafts.value(box) == text) {
            m_drafts.remove(box);
            if (note) m_mentions.clear();
        }
        m_notice = note ? QStringLiteral("Internal note saved. Not sent to the customer.")
                        : QStringLiteral("Reply draft saved. Nothing sent; Unreplied is unchanged.");
        m_error.clear();
        if (!note && !m_replacing.isEmpty()) {
            const QString replaced = m_replacing;
            m_replacing.clear();
            runReplacementDiscard(this, replaced);
        }
    }
}

void PlazaInboxThreadModel::setMode(const QString& mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    emit changed();
}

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

void PlazaInboxThreadModel::fail(const std::exception_ptr& error) {
    if (isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
    } else if (!isCancellation(error)) {
        m_error = errorDescription(error);
    }
}

void PlazaInboxThreadModel::run(const QString& action, QJsonObject body, const QString& notice, Done done, QJsonObject holdDetail) {
    if (m_busy) {
        if (done) done(false);
        return;
    }
    m_busy = true;
    emit changed();
    runAction(this, action, std::move(body), notice, std::move(done), std::move(holdDetail));
}

QCoro::Task<void> PlazaInboxThreadModel::runAction(QPointer<PlazaInboxThreadModel> self, QString action, QJsonObject body,
                                                   QString notice, Done done, QJsonObject holdDetail) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    std::function<void()> changed = self->m_changed;
    std::exception_ptr error;
    try {
        co_await inboxAction(api, id, action, body);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error && changed) changed();  // the pane reloads its list even when this view is gone
    if (!self) co_return;
    self->m_busy = false;
    if (!error) {
        self->load();
        self->m_notice = notice;
        self->m_error.clear();
    } else if (isUnclear(error)) {
        // The service may have done it: show the conversation as it is now. A save of the same
        // text waits for that read; the other actions set a state, so a repeat does no harm.
        const bool save = action == QLatin1String("draft") || action == QLatin1String("note");
        const QString key = save ? saveHoldKey(id, action == QLatin1String("draft") ? QStringLiteral("reply") : action) : QString();
        const QString what = action == QLatin1String("draft")  ? QStringLiteral("The reply draft may have been saved")
                             : action == QLatin1String("note") ? QStringLiteral("The internal note may have been saved")
                                                               : QStringLiteral("This change may have been made");
        self->unclear(key,
                      what + QStringLiteral(": the answer from Quill Plaza was lost. The conversation is being read again") +
                          (save ? QStringLiteral("; it can be saved again once that shows it is not there.") : QStringLiteral(".")),
                      holdDetail);
    } else {
        self->fail(error);
    }
    // What the caller does with the outcome (a save empties its box) comes first, so the view
    // draws the outcome whole, once.
    if (done) done(!error);
    if (!self) co_return;
    emit self->changed();
}

QString PlazaInboxThreadModel::sendTitle() const {
    return m_thread && m_thread->isEmail() ? QStringLiteral("Send this email now?") : QStringLiteral("Send this text now?");
}

QString PlazaInboxThreadModel::sendMessage(const PlazaInboxEntry& entry) const {
    const QString to = m_thread ? plazaAddressText(m_thread->customer_address) : QString();
    const QString from = m_thread ? plazaAddressText(m_thread->fromAddress()) : QString();
    return QStringLiteral("To: ") + to + QStringLiteral("\nFrom: ") + from + QStringLiteral("\n\n") + plazaSendPreview(entry.body);
}

bool PlazaInboxThreadModel::maySend(const PlazaInboxEntry& entry) const {
    return entry.isDraft() && !(entry.message_id && isHeld(sendHoldKey(m_threadID, *entry.message_id)));
}

bool PlazaInboxThreadModel::maySave() const {
    const QString text = m_drafts.value(m_mode);
    const QString box = m_mode == QLatin1String("note") ? m_mode : QStringLiteral("reply");
    return !m_busy && !text.trimmed().isEmpty() && !isHeld(saveHoldKey(m_threadID, box));
}

bool PlazaInboxThreadModel::mayCreateCustomer() const { return !m_busy && !isHeld(createHoldKey(m_threadID)); }

bool PlazaInboxThreadModel::sendOrCheck(const PlazaInboxEntry& entry) {
    if (entry.isDraft()) return maySend(entry);
    deliver(entry, false);
    return false;
}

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
    if (send) {
        // Send only what the latest read still shows as the unsent draft the question named.
        if (!maySend(entry)) return;
        if (!stillShown(entry, true))
            return refuse(QStringLiteral("The draft changed while the question was open: nothing was sent. Review it again."));
    }
    m_busy = true;
    emit changed();
    runDeliver(this, entry, send);
}

QCoro::Task<void> PlazaInboxThreadModel::runDeliver(QPointer<PlazaInboxThreadModel> self, PlazaInboxEntry entry, bool send) {
    PlazaAPI& api = self->m_api;
    std::function<void()> changed = self->m_changed;
    std::optional<PlazaMessageDelivery> reply;
    std::exception_ptr error;
    try {
        reply = co_await deliverMessage(api, *entry.message_id, send);
    } catch (...) {
        error = std::current_exception();
    }
    if (reply && changed) changed();
    if (!self) co_return;
    self->m_busy = false;
    if (reply) {
        self->load();
        const QString provider = self->m_thread && self->m_thread->isEmail() ? QStringLiteral("Gmail") : QStringLiteral("the text provider");
        if (send) {
            self->m_notice = QStringLiteral("Handed to ") + provider + QStringLiteral(". Status: ") + reply->status + u'.';
        } else {
            QString text = QStringLiteral("Delivery status: ") + reply->status;
            if (reply->note && !reply->note->isEmpty()) text += QStringLiteral(" (") + *reply->note + u')';
            self->m_notice = text + u'.';
        }
        self->m_error.clear();
    } else if (send && isUnclear(error)) {
        // It may have gone out: read the conversation again before offering to send it.
        const bool email = self->m_thread && self->m_thread->isEmail();
        self->unclear(sendHoldKey(self->m_threadID, *entry.message_id),
                      (email ? QStringLiteral("The email may have been sent") : QStringLiteral("The text may have been sent")) +
                          QStringLiteral(": the answer from Quill Plaza was lost. The conversation is being read again; "
                                         "\u201CReview and send\u201D comes back only if the reply is still a draft."));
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
        [self, id](bool ok) {
            if (ok && self && self->m_replacing == id) self->m_replacing.clear();
        });
}

bool PlazaInboxThreadModel::editNeedsConfirmation() const { return !replyText().trimmed().isEmpty(); }

void PlazaInboxThreadModel::edit(const PlazaInboxEntry& entry) {
    if (!stillShown(entry, false)) return refuse(QStringLiteral("The draft changed while the question was open: the reply box is unchanged."));
    m_drafts.insert(QStringLiteral("reply"), entry.body);
    m_replacing = entry.id;
    m_mode = QStringLiteral("reply");
    m_notice = QStringLiteral("Draft copied into the reply box. Saving replaces the old draft; leaving keeps it.");
    emit changed();
}

void PlazaInboxThreadModel::save() {
    const QString box = m_mode == QLatin1String("note") ? m_mode : QStringLiteral("reply");
    const QString text = m_drafts.value(m_mode);
    if (!maySave()) return;
    const bool note = box == QLatin1String("note");
    QJsonArray mentions;
    if (note)
        for (const QString& id : m_mentions) mentions.append(id);
    const QSet<QString> mentioned = m_mentions;
    // What a later read needs to recognise this save: its text, and the entries that carried
    // the same text before it.
    const QJsonObject detail{{QStringLiteral("text"), text}, {QStringLiteral("before"), entriesWithText(m_thread, box, text)}};
    QPointer<PlazaInboxThreadModel> self = this;
    run(note ? QStringLiteral("note") : QStringLiteral("draft"),
        QJsonObject{{QStringLiteral("body"), text}, {QStringLiteral("mentions"), mentions}},
        note ? QStringLiteral("Internal note saved. Not sent to the customer.")
             : QStringLiteral("Reply draft saved. Nothing sent; Unreplied is unchanged."),
        [self, box, text, note, mentioned](bool ok) {
            if (!ok || !self) return;
            // Only what was sent is cleared: text typed while the save ran stays.
            if (self->m_drafts.value(box) == text) self->m_drafts.remove(box);
            if (note && self->m_mentions == mentioned && !self->m_drafts.contains(box)) self->m_mentions.clear();
            if (!note && !self->m_replacing.isEmpty()) {
                const QString replaced = self->m_replacing;
                self->m_replacing.clear();
                runReplacementDiscard(self, replaced);
            }
            emit self->changed();
        },
        detail);
}

QCoro::Task<void> PlazaInboxThreadModel::runReplacementDiscard(QPointer<PlazaInboxThreadModel> self, QString entryID) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    const QString action = QStringLiteral("discard");
    const QJsonObject body{{QStringLiteral("entry_id"), entryID}};
    bool failed = false;
    try {
        co_await inboxAction(api, id, action, body);
    } catch (...) {
        failed = true;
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
    m_busy = true;
    emit changed();
    runAssist(this, replyText());
}

QCoro::Task<void> PlazaInboxThreadModel::runAssist(QPointer<PlazaInboxThreadModel> self, QString before) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    std::optional<QString> draft;
    std::exception_ptr error;
    try {
        draft = co_await inboxAssist(api, id, before);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    self->m_busy = false;
    if (draft) {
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
        QStringLiteral("Conversation reassigned; business number unchanged."));
}

void PlazaInboxThreadModel::clear() {
    run(QStringLiteral("clear"), QJsonObject{}, QStringLiteral("No reply needed. History preserved; nothing sent."));
}

void PlazaInboxThreadModel::snooze(const QDateTime& until, bool fromSheet, std::function<void()> done) {
    const QString notice = fromSheet ? QStringLiteral("Conversation snoozed.")
                                     : QStringLiteral("Snoozed until ") + PlazaSnooze::timeLabel(until) + u'.';
    run(QStringLiteral("snooze"), QJsonObject{{QStringLiteral("until"), plazaServiceTime(until)}}, notice, [done](bool ok) {
        if (ok && done) done();
    });
}

void PlazaInboxThreadModel::link() {
    if (!m_linkClient) return;
    run(QStringLiteral("link"), QJsonObject{{QStringLiteral("client_id"), m_linkClient->id}},
        QStringLiteral("Customer linked; conversation history preserved."));
}

void PlazaInboxThreadModel::openCreateCustomer(std::function<void()> ready) { runBoards(this, std::move(ready)); }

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
        if (ready) ready();
    } else {
        self->fail(error);
        emit self->changed();
    }
}

void PlazaInboxThreadModel::createCustomer(const QString& boardID, const QString& name, std::function<void()> done) {
    if (!mayCreateCustomer()) return;
    m_busy = true;
    emit changed();
    runCreate(this, boardID, name, std::move(done));
}

QCoro::Task<void> PlazaInboxThreadModel::runCreate(QPointer<PlazaInboxThreadModel> self, QString boardID, QString name,
                                                   std::function<void()> done) {
    PlazaAPI& api = self->m_api;
    const QString id = self->m_threadID;
    std::function<void()> changed = self->m_changed;
    bool ok = false;
    std::exception_ptr error;
    try {
        co_await inboxCreateCustomer(api, id, boardID, name);
        ok = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (ok && changed) changed();
    if (!self) co_return;
    self->m_busy = false;
    if (ok) {
        if (done) done();
        self->load();
        self->m_notice = QStringLiteral("Customer created and linked; thread history preserved.");
        self->m_error.clear();
    } else if (isUnclear(error)) {
        // The sheet stays open with its inputs; it closes once a fresh read shows the link.
        self->m_createDone = std::move(done);
        self->unclear(createHoldKey(id), QStringLiteral("The customer may have been created: the answer from Quill Plaza was lost. "
                                                 "The conversation is being read again before it can be created again."));
    } else {
        self->fail(error);
    }
    emit self->changed();
}

// ---- picker and new conversation ---------------------------------------------------------

PlazaClientPickerModel::PlazaClientPickerModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_load(std::move(signedOut)), m_api(api) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(250);
    connect(&m_delay, &QTimer::timeout, this, &PlazaClientPickerModel::search);
    connect(&m_load, &PlazaLoad::stateChanged, this, [this] {
        if (m_load.state() == PlazaLoad::State::failed) {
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
        m_delay.start();
    }
    emit changed();
}

void PlazaClientPickerModel::search() {
    const QString text = PlazaCRMEdit::trimSpaces(m_query);
    if (text.isEmpty()) return;
    m_load.run(clientSearch(m_api, text), [this](QList<PlazaClientSearchHit> hits) {
        if (hits.size() > 8) hits.resize(8);
        m_hits = std::move(hits);
        emit changed();
    });
}

void PlazaClientPickerModel::choose(const PlazaClientSearchHit& hit) {
    m_selection = hit;
    m_query.clear();
    m_hits.clear();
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
    connect(&m_picker, &PlazaClientPickerModel::changed, this, &PlazaNewTextModel::changed);
}

void PlazaNewTextModel::setNumber(const QString& number) {
    if (m_number == number) return;
    m_number = number;
    emit changed();
}

QString PlazaNewTextModel::createKey() const {
    return m_picker.selection() ? newConversationHoldKey(m_picker.selection()->id, QString()) : QString();
}

bool PlazaNewTextModel::canCreate() const {
    return !m_busy && m_picker.selection() && !PlazaCRMEdit::trimSpaces(m_number).isEmpty();
}

void PlazaNewTextModel::create() {
    if (!canCreate()) return;
    m_busy = true;
    m_error.clear();
    emit changed();
    runCreate(this, m_picker.selection()->id, PlazaCRMEdit::trimSpaces(m_number));
}

QCoro::Task<PlazaNewTextModel::Check> PlazaNewTextModel::checkHeld(PlazaAPI& api, QString key) {
    // The conversation list, read after the failure, shows whether the conversation was made.
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) co_return Check{};
    const quint64 stamp = api.holds().readStarted();
    const QString number = digitsOf(hold->detail.value(QStringLiteral("number")).toString());
    const QString client = hold->detail.value(QStringLiteral("client")).toString();
    PlazaInboxList list;
    try {
        list = co_await inbox(api, QStringLiteral("team"), QStringLiteral("all"), QStringLiteral("Text"));
    } catch (...) {
        if (isSignedOut(std::current_exception())) throw;
        co_return Check{Check::unknown, {}};
    }
    if (!api.holds().settle(key, stamp)) co_return Check{api.holds().isHeld(key) ? Check::unknown : Check::none, {}};
    for (const PlazaInboxThreadSummary& t : list.threads)
        if (t.client_id == client && digitsOf(t.customer_address) == number) co_return Check{Check::made, t.id};
    co_return Check{Check::notMade, {}};
}

QCoro::Task<void> PlazaNewTextModel::runCreate(QPointer<PlazaNewTextModel> self, QString clientID, QString number) {
    PlazaAPI& api = self->m_api;
    std::function<void(QString)> created = self->m_created;
    std::function<void()> signedOut = self->m_signedOut;
    const QString key = newConversationHoldKey(clientID, QString());
    const QString lostText = QStringLiteral("The conversation may have been created: the answer from Quill Plaza was lost, and "
                                            "the conversation list could not be read yet. Check it; Create reads it again first.");
    std::optional<QString> id;
    std::exception_ptr error;
    try {
        // An earlier creation for this customer whose answer was lost: the list tells first
        // whether it was made (then it opens), and only one that was not lets another go.
        if (api.holds().isHeld(key)) {
            const Check check = co_await checkHeld(api, key);
            if (check.kind == Check::made) {
                if (created) created(check.id);
                if (!self) co_return;
                self->m_busy = false;
                emit self->changed();
                co_return;
            }
            if (check.kind == Check::unknown) {
                if (!self) co_return;
                self->m_busy = false;
                self->m_error = lostText;
                emit self->changed();
                co_return;
            }
        }
        const QString kind = QStringLiteral("Text");
        id = co_await newInboxConversation(api, clientID, number, kind);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && isUnclear(error)) {
        PlazaWriteHolds::Hold hold;
        hold.notice = lostText;
        hold.detail = QJsonObject{{QStringLiteral("client"), clientID}, {QStringLiteral("number"), number}};
        api.holds().hold(key, std::move(hold));
        if (self && self->m_unclearDone) self->m_unclearDone();
        // Read the list at once: it shows whether the conversation is there.
        Check check{Check::unknown, {}};
        try {
            check = co_await checkHeld(api, key);
        } catch (...) {
            if (signedOut) signedOut();
            co_return;
        }
        if (check.kind == Check::made) {
            id = check.id;
            error = nullptr;
        } else if (!self) {
            co_return;
        } else {
            self->m_busy = false;
            self->m_error = check.kind == Check::notMade
                                ? QStringLiteral("The conversation list was read again: the conversation is not in it, so it "
                                                 "was not created. Create it when ready.")
                                : lostText;
            emit self->changed();
            co_return;
        }
    }
    // The owner opens the new conversation even when the sheet was closed meanwhile.
    if (id && created) created(*id);
    if (!self) co_return;
    self->m_busy = false;
    if (error) {
        if (isSignedOut(error)) {
            if (self->m_signedOut) self->m_signedOut();
        } else if (!isCancellation(error)) {
            self->m_error = errorDescription(error);
        }
    }
    emit self->changed();
}
