/*
 * Keeps a chat page's rooms, messages, open thread, composer and sheets in step with the service.
 * A timer reads the rooms, the open room and outdated previews again and again, and the user's
 * actions run between those reads. A write takes a PlazaWriteFlight, awaits the request, lands the
 * outcome and then changes the page; an unclear outcome stays held until a later read reports to
 * applyReading(). Coroutines can resume when the page is gone or shows something else, so they
 * work on copied ids and check a QPointer and the selection after waiting.
 */
#include "records/text_rules.h"
#include "chat/chat_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/rooms.h"
#include "api/write_holds.h"
#include "screenkit/settle.h"
#include "chat/chat_writes.h"
#include "api/write_seen.h"
#include "chat/chat_outgoing.h"
#include "screenkit/huddle_engine.h"
#include "platform/background_pool.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString newNonce() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A QSet has no fixed order, so whoever needs a stable one has to sort the result, as sortedKey()
// does.
QList<QString> setToList(const QSet<QString>& set) { return QList<QString>(set.begin(), set.end()); }

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

QStringList fileNames(const QList<ChatDraftFile>& files) {
    QStringList names;
    for (const ChatDraftFile& f : files) names << f.name;
    return names;
}

// The ids b, a and a, b both give "a" and "b" joined by a line break, so a group of people has one
// key however it was picked.
QString sortedKey(QStringList parts) {
    parts.sort();
    return parts.join(QLatin1Char('\n'));
}

}  // namespace

const QStringList& PlazaChatModel::quickReactions() {
    static const QStringList list{QString::fromUtf8("\U0001F44D"), QString::fromUtf8("\u2764\uFE0F"),
                                  QString::fromUtf8("\U0001F602"), QString::fromUtf8("\U0001F389"),
                                  QString::fromUtf8("\u2705")};
    return list;
}

const QStringList& PlazaChatModel::composerEmoji() {
    static const QStringList list{QString::fromUtf8("\U0001F44D"), QString::fromUtf8("\u2764\uFE0F"),
                                  QString::fromUtf8("\U0001F602"), QString::fromUtf8("\U0001F389"),
                                  QString::fromUtf8("\u2705"),     QString::fromUtf8("\U0001F64F"),
                                  QString::fromUtf8("\U0001F525"), QString::fromUtf8("\U0001F440")};
    return list;
}

PlazaChatModel::PlazaChatModel(PlazaAPI& api, Hooks hooks, PlazaHuddleEngine* huddle, QObject* parent)
    : QObject(parent), m_api(api), m_hooks(std::move(hooks)), m_huddle(huddle),
      m_now([] { return QDateTime::currentDateTimeUtc(); }), m_threadNonce(newNonce()) {
    // Single-shot: loop() starts it again after a refresh has ended, so a slow refresh is not
    // overtaken by the next one.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshSeconds * 1000);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { loop(); });
    // A hold lifted or set elsewhere (another sheet, a read) changes what the page offers.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        // The holds are shared by the whole client, and only keys with this prefix concern the
        // page.
        if (key.startsWith(QLatin1String("chat."))) notify();
    });
    // A read that tells about a held chat write, this page's or another screen's.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaChatModel::applyReading);
}

QString PlazaChatModel::meetingUnclearMessage() { return ChatWrites::meetingUnclearText(); }
QString PlazaChatModel::meetingMadeMessage() { return ChatWrites::meetingMadeText(); }
QString PlazaChatModel::meetingNotMadeMessage() { return ChatWrites::meetingMissedText(); }
QString PlazaChatModel::createUnclearMessage() { return ChatWrites::channelUnclearText(); }
QString PlazaChatModel::createNotMadeMessage() { return ChatWrites::channelMissedText(); }
QString PlazaChatModel::postUnclearMessage() { return ChatWrites::postUnclearText(); }

PlazaChatModel::~PlazaChatModel() = default;

// Empty when nobody is signed in, so callers that compare ids must allow for that.
QString PlazaChatModel::me() const { return m_api.session() ? m_api.session()->id : QString(); }

// Asks for the session first, so that a signed-out page owns no message, not even one with an
// empty author.
bool PlazaChatModel::isMine(const PlazaMessage& m) const { return m_api.session() && m_api.session()->id == m.user_id; }

// The user's id is part of the key, so accounts that share a desktop each come back to their own
// last room.
QString PlazaChatModel::roomPreferenceKey() const { return QStringLiteral("plaza.lastRoom.") + me(); }

// ---- life

void PlazaChatModel::start() {
    // A second start does nothing, which keeps one refresh loop. What another screen left for the
    // composer or the search is taken over before the first read; empty text leaves the fields
    // alone.
    if (m_running) return;
    m_running = true;
    if (m_hooks.takeDraft) {
        if (const QString d = m_hooks.takeDraft(); !d.isEmpty()) setDraft(d);
    }
    if (m_hooks.takeSearch) {
        if (const QString s = m_hooks.takeSearch(); !s.isEmpty()) setSearch(s);
    }
    loop();
}

void PlazaChatModel::stop() {
    // Cleared as well as stopping the timer: a refresh still under way checks it in loop() and
    // then does not start the timer again.
    m_running = false;
    m_refreshTimer.stop();
}

QCoro::Task<void> PlazaChatModel::loop() {
    QPointer<PlazaChatModel> self(this);
    co_await refresh();
    // The page may have been destroyed or stopped during the refresh; self is tested first because
    // m_running belongs to the page.
    if (!self || !m_running) co_return;
    m_refreshTimer.start();
}

// ---- derived

std::optional<PlazaRoom> PlazaChatModel::room() const {
    // A selected id can be missing from the list, for a room that has gone or has not been read
    // yet. The answer is then none, the same as with no selection.
    if (!m_selectedRoom) return std::nullopt;
    for (const PlazaRoom& r : m_rooms)
        if (r.id == *m_selectedRoom) return r;
    return std::nullopt;
}

QList<PlazaRoom> PlazaChatModel::filteredRooms() const { return ChatRules::filteredRooms(m_rooms, m_search, m_previews); }

QList<PlazaChatPerson> PlazaChatModel::offeredPeople() const { return ChatRules::offeredPeople(m_people, me()); }

bool PlazaChatModel::composerEmpty() const { return m_draft.trimmed().isEmpty() && m_files.isEmpty(); }

QString PlazaChatModel::composerPlaceholder() const {
    const std::optional<PlazaRoom> r = room();
    if (!r) return QStringLiteral("Message");
    // A channel named general gives "Message #general"; other rooms show their name without the
    // sign.
    return QStringLiteral("Message ") + (ChatRules::isChannel(*r) ? QStringLiteral("#") : QString()) + r->name;
}

bool PlazaChatModel::threadable(const PlazaMessage& m) const {
    // A reply cannot open a thread of its own, and the message whose thread is open does not offer
    // it again.
    return !m.parent_id && (!m_selectedThread || m_selectedThread->id != m.id);
}

bool PlazaChatModel::canManageRoom() const {
    // The settings name the room's creator, so the answer is no until they are loaded. After that
    // the creator and admins may manage it.
    if (!m_roomSettings || !m_api.session()) return false;
    return m_roomSettings->created_by == m_api.session()->id || m_api.session()->isAdmin();
}

// ---- simple changes

void PlazaChatModel::setSelectedRoom(const std::optional<QString>& id) {
    // Choosing the open room again must not clear and reload its messages.
    if (id == m_selectedRoom) return;
    m_selectedRoom = id;
    // Only a real choice is remembered, so losing the selection does not erase the last room.
    if (id) QSettings().setValue(roomPreferenceKey(), *id);
    // Emptied before the signals go out, so no listener sees the old room's rows under the new
    // room's id.
    m_messages.clear();
    m_hasOlder = false;
    m_newFromSeq.reset();
    emit selectedRoomChanged();
    emit messagesChanged();
    notify();
    // Not awaited: it runs on by itself and deals with its own errors.
    loadMessages();
}

void PlazaChatModel::setSearch(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    notify();
    // Each change starts a wait, and only the one whose text still stands searches. After "pl" and
    // then "pla", the first wait finds other text and does nothing.
    QTimer::singleShot(searchQuietMs, this, [this, text] {
        if (m_search == text) searchAll(text);
    });
}

void PlazaChatModel::setDraft(const QString& text) {
    if (text == m_draft) return;
    m_draft = text;
    notify();
}

// The thread view listens to threadChanged and the page to the general notice, so both are sent.
void PlazaChatModel::setThreadDraft(const QString& text) {
    if (text == m_threadDraft) return;
    m_threadDraft = text;
    emit threadChanged();
    notify();
}

void PlazaChatModel::setEditDraft(const QString& text) {
    m_editDraft = text;
    notify();
}

void PlazaChatModel::setNewRoomKind(const QString& kind) {
    m_newRoomKind = kind;
    notify();
}
void PlazaChatModel::setNewRoomName(const QString& name) {
    m_newRoomName = name;
    notify();
}
void PlazaChatModel::setNewRoomPerson(const QString& id) {
    m_newRoomPerson = id;
    notify();
}
void PlazaChatModel::setNewRoomPrivate(bool on) {
    m_newRoomPrivate = on;
    notify();
}
void PlazaChatModel::setNewRoomMember(const QString& id, bool on) {
    if (on) m_newRoomMembers.insert(id);
    else m_newRoomMembers.remove(id);
    notify();
}
void PlazaChatModel::setSettingsName(const QString& name) {
    m_settingsName = name;
    notify();
}
void PlazaChatModel::setSettingsPrivate(bool on) {
    m_settingsPrivate = on;
    notify();
}
void PlazaChatModel::setSettingsMember(const QString& id, bool on) {
    if (on) m_settingsMembers.insert(id);
    else m_settingsMembers.remove(id);
    notify();
}
void PlazaChatModel::toggleMeetPick(const QString& id) {
    // The picks are fixed while a meeting starts, because its room is being made for them.
    if (m_startingMeeting) return;
    // remove() says whether the id was there, so one call both drops a picked person and finds one
    // to add.
    if (!m_meetPick.remove(id)) m_meetPick.insert(id);
    notify();
}

void PlazaChatModel::appendEmoji(const QString& emoji) { setDraft(m_draft + emoji); }

// The draft "hi" becomes "hi @name " and an empty draft becomes "@name ", with the closing space
// ready for more text.
void PlazaChatModel::appendMention(const QString& name) {
    QString d = m_draft;
    if (!d.isEmpty() && !d.endsWith(QLatin1Char(' '))) d += QLatin1Char(' ');
    setDraft(d + QLatin1Char('@') + name + QLatin1Char(' '));
}

void PlazaChatModel::removeFile(const QUuid& id) {
    // By id, since two attached files may have the same name.
    m_files.removeIf([&](const ChatDraftFile& f) { return f.id == id; });
    notify();
}

void PlazaChatModel::clearError() { setError(QString()); }

void PlazaChatModel::enableNotifications() {
    // Without the hook alerts count as allowed, and a success also clears the banner.
    const bool allowed = !m_hooks.allowAlerts || m_hooks.allowAlerts();
    setError(allowed ? QString() : alertsRefusedMessage());
}

void PlazaChatModel::setError(const QString& text) {
    // Setting the same text again sends no notice.
    if (text == m_error) return;
    m_error = text;
    notify();
}

void PlazaChatModel::beginEdit(const PlazaMessage& m) {
    // Own, undeleted messages with a version only: saveEdit() sends that version along and stops
    // without it.
    if (!isMine(m) || !m.version || m.deleted_at) return;
    m_editDraft = m.body;
    m_editing = m;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeEdit() {
    m_editing.reset();
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::askDelete(const PlazaMessage& m) {
    // This only asks. The message is kept aside for deleteSelectedMessage(), which needs its
    // version.
    if (!isMine(m) || !m.version || m.deleted_at) return;
    m_deleting = m;
    m_showingDelete = true;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::cancelDelete() {
    m_deleting.reset();
    m_showingDelete = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeThread() {
    m_selectedThread.reset();
    // Raising the generation makes replies still on their way count as late, so they do not fill a
    // thread that was closed.
    ++m_threadGeneration;
    emit threadChanged();
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeNewRoom() {
    // Closing the sheet neither stops a creation under way nor lifts its hold; createRoom() then
    // reports on the page instead.
    m_showingNewRoom = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeRoomSettings() {
    m_roomSettings.reset();
    m_confirmingArchive = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::setConfirmingArchive(bool on) {
    m_confirmingArchive = on;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeDirectSettings() {
    m_showingDirectSettings = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::setShowingTeam(bool on) {
    if (on == m_showingTeam) return;
    m_showingTeam = on;
    emit sheetsChanged();
    notify();
    // Read afresh each time the list opens. The people already known stay on show until the answer
    // comes, and also if it fails.
    if (on) loadTeam();
}
void PlazaChatModel::openMeeting() {
    m_meetPick.clear();
    // A start whose answer was lost stays held however often the sheet is opened: the sheet
    // says so, and a fresh room list settles it.
    const bool held = meetingHeld();
    m_meetingNote = held ? meetingUnclearMessage() : QString();
    m_showingMeeting = true;
    emit sheetsChanged();
    notify();
    // This read and the one below run side by side, as neither is awaited. The second may settle
    // the held start and change the note just set.
    loadTeam();
    if (held) reloadRooms();
}
void PlazaChatModel::closeMeeting() {
    // The sheet stays open while a meeting starts, because the outcome is shown in its note.
    if (m_startingMeeting) return;
    m_showingMeeting = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::openGifPicker(const QString& query) {
    // Whether the picker is open is told by the optional being set, so an empty query still opens
    // it.
    m_gifQuery = query;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeGifPicker() {
    m_gifQuery.reset();
    emit sheetsChanged();
    notify();
}

// ---- errors

void PlazaChatModel::handle(const std::exception_ptr& error) {
    // A cancelled request is not an error to show. A lost session goes to its hook and leaves the
    // banner alone; other failures are put into words there.
    if (!error || isCancellation(error)) return;
    if (isSignedOut(error)) {
        if (m_hooks.signedOut) m_hooks.signedOut();
        return;
    }
    setError(errorDescription(error));
}

// For failures that belong to a room or sheet no longer shown: only the loss of the session still
// matters then. True means it was dealt with.
bool PlazaChatModel::routeSignedOut(const std::exception_ptr& error) {
    if (!error || !isSignedOut(error)) return false;
    if (m_hooks.signedOut) m_hooks.signedOut();
    return true;
}

// ---- refresh, messages, previews

QCoro::Task<void> PlazaChatModel::refresh() {
    // One round: the rooms come first because the selection depends on them, then the open room,
    // its thread if a reply is held, the people while none are known, and the previews.
    QPointer<PlazaChatModel> self(this);
    std::exception_ptr failure;
    bool ok = false;
    try {
        co_await readRooms();
        if (!self) co_return;
        ok = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!ok) {
        // The room list from before stays in place, so a failed read leaves the page usable.
        handle(failure);
        m_loading = false;
        notify();
    } else {
        if (m_selectedRoom && room()) {
            notify();
            co_await loadMessages();
            if (!self) co_return;
            // A reply of the open thread whose answer was lost: the thread read again tells
            // whether it arrived (the thread is otherwise read only after the user's own actions).
            if (threadPostHeld()) {
                // Both optionals are set here because threadPostHeld() tests them, and the ids are
                // passed by value, so closing the thread during the read does no harm.
                co_await readThread(*m_selectedRoom, m_selectedThread->id, m_threadGeneration);
                if (!self) co_return;
                emit threadChanged();
                notify();
            }
        } else {
            // The remembered room wins if it is still listed, then the first listed room, then the
            // first room at all. A room that does not say whether it is listed counts as listed.
            const QString stored = QSettings().value(roomPreferenceKey()).toString();
            std::optional<QString> pick;
            QList<PlazaRoom> listed;
            for (const PlazaRoom& r : m_rooms)
                if (r.listed.value_or(true)) listed.append(r);
            for (const PlazaRoom& r : listed)
                if (!stored.isEmpty() && r.id == stored) pick = r.id;
            if (!pick && !listed.isEmpty()) pick = listed.first().id;
            if (!pick && !m_rooms.isEmpty()) pick = m_rooms.first().id;
            notify();
            // Starts the load of the picked room by itself. With no rooms at all the pick is none
            // and the selection is cleared.
            setSelectedRoom(pick);
        }
        m_error.clear();
        m_loading = false;
        notify();
    }
    // Tried again each round until someone is known. A failure is silent, because the page works
    // without the list.
    if (m_people.isEmpty()) {
        try {
            QList<PlazaChatPerson> team = co_await ::chatPeople(m_api);
            if (!self) co_return;
            m_people = std::move(team);
            notify();
        } catch (...) {
        }
        if (!self) co_return;
    }
    // Reached after a failed room read too, and then works on the rooms known from before.
    co_await loadPreviews();
}

// Tells only the timeline; the callers send the general notice once the rest of their state is
// set.
void PlazaChatModel::setMessages(QList<PlazaMessage> messages) {
    m_messages = std::move(messages);
    emit messagesChanged();
}

QCoro::Task<void> PlazaChatModel::loadMessages() {
    if (!m_selectedRoom) co_return;
    // A copy, because the user may open another room while the page is on its way.
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    PlazaMessagePage page;
    // Taken before the request: a page asked for before a write failed proves nothing about that
    // write.
    const quint64 stamp = m_api.holds().readStarted();
    try {
        page = co_await ::messages(m_api, r);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    // The read clears the page's banner, but not the notice of a write still held.
    if (m_selectedRoom == r && !m_api.holds().noticesUnder(QStringLiteral("chat.")).contains(m_error)) setError(QString());
    // The page tells about the room's held writes whichever room is open now.
    co_await settleMessages(r, std::nullopt, page.messages, stamp);
    // Settling may have waited on further reads, so the selection is checked again before the rows
    // are touched.
    if (!self || m_selectedRoom != r) co_return;
    // The new page replaces all from its first message on, and older rows loaded by scrolling
    // stay. With 10 to 60 shown and a page of 31 to 80, 10 to 30 are kept and the page follows. An
    // empty page sets no such limit, so all rows stay.
    const qint64 t = page.messages.isEmpty() ? std::numeric_limits<qint64>::max() : page.messages.first().seq;
    QList<PlazaMessage> kept;
    for (const PlazaMessage& m : m_messages)
        if (m.seq < t) kept.append(m);
    // Only the first load of a room places the "new" mark, so the regular refresh does not move it
    // while the user reads.
    if (m_loadedRoom != r) {
        for (const PlazaRoom& room : m_rooms) {
            if (room.id != r) continue;
            const qint64 u = room.unread;
            // With 3 unread in a page of 50 the mark goes to index 47, the third from the end.
            // With more unread than the page holds there is no mark.
            if (u >= 1 && page.messages.size() >= u) m_newFromSeq = page.messages.at(page.messages.size() - u).seq;
        }
    }
    const bool keptAny = !kept.isEmpty();
    kept.append(page.messages);
    setMessages(std::move(kept));
    m_loadedRoom = r;
    // The room's preview comes from the rows just shown, so loadPreviews() need not read the open
    // room.
    if (!m_messages.isEmpty()) m_previews.insert(r, m_messages.last());
    bool listedHere = false;
    for (const PlazaRoom& room : m_rooms)
        if (room.id == r) {
            // Remembers at which unread count the preview was taken; a different count later tells
            // loadPreviews() that it is outdated.
            m_previewUnread.insert(r, room.unread);
            listedHere = true;
        }
    if (!listedHere) m_previewUnread.remove(r);
    // has_more speaks of what lies before this page. When older rows were kept, the answer from
    // loadOlderMessages() reaches further back and stands.
    if (!keptAny) m_hasOlder = page.has_more;
    notify();
    // Only when the hook allows it, so a page can load without marking its messages as read.
    if (page.last_seq > 0 && m_hooks.canMarkRead && m_hooks.canMarkRead()) {
        // Sent by the page as it reads, not pressed: one at a time per room, each up to the page's
        // last message (a newer page marks again).
        PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("chat.read/") + r));
        // No flight means a mark for this room is already on its way and this one is left out. A
        // failure is not shown, since the next refresh marks again.
        if (flight) flight.land(co_await plazaSettle(::markRead(m_api, page.last_seq, r)));
        if (!self) co_return;
    }
}

// Shows a freshly read list to the holds that wait on it. stamp is when the read began, and
// complete says whether a message missing from the list may count as missing from the room. The
// arguments are copies because the coroutine may outlive what the caller passed.
QCoro::Task<void> PlazaChatModel::settleMessages(QString room, std::optional<QString> parent, QList<PlazaMessage> page,
                                                 quint64 stamp, bool complete) {
    PlazaWriteHolds& holds = m_api.holds();
    const QString list = parent ? ChatWrites::repliesList(room, *parent) : ChatWrites::messagesList(room);
    // Usually nothing is held, and then no list is built and nothing more is read.
    if (!holds.holdsOn(list)) co_return;
    const QList<PlazaSeen> seen = ChatWrites::seenMessages(page);
    holds.read(list, stamp, seen, complete);  // applyReading shows what each came to
    // An edit or deletion of a message the page does not show: read it where it is, by id.
    QPointer<PlazaChatModel> self(this);
    QPointer<PlazaWriteHolds> guard(&holds);
    for (const QString& id : holds.unseen(list, seen)) {
        try {
            const PlazaMessage m = co_await ::message(m_api, id, room);
            if (!guard) co_return;
            // Passed on as incomplete, because one message says nothing about the others. The
            // page's stamp is used again; it is earlier than this read and so cannot make it look
            // newer than it is.
            guard->read(list, stamp, ChatWrites::seenMessages({m}), false);
        } catch (...) {
            if (!self || !guard) co_return;  // the hold stands; a later read tells
        }
    }
}

void PlazaChatModel::applyReading(const PlazaWriteReading& reading) {
    // Called for writes settled by any screen, so each case below first checks that this page
    // still shows what the write was about.
    if (!reading.key.startsWith(QLatin1String("chat."))) return;
    const PlazaWrite& w = reading.write;
    const ChatWrites::Kind kind = ChatWrites::kindOf(w);
    // What the read showed takes the place of the write's notice (and only of it).
    const auto say = [&](QString* line) {
        if (*line == w.notice || line->isEmpty()) *line = reading.text;
    };
    switch (kind) {
    case ChatWrites::Kind::post: {
        const ChatWrites::Post sent = ChatWrites::postOf(w);
        // Left for recheckPost(), which waits for this room's outcome. Replies are not recorded,
        // as no one asks for theirs.
        if (!sent.parent) m_postOutcomes.insert(sent.room, reading.happened);
        say(&m_error);
        // A post that did not arrive leaves draft, files and nonce alone, ready to be sent again.
        if (!reading.happened) break;
        // It arrived: what it sent leaves the composer, as after a clear answer.
        if (sent.parent) {
            if (m_selectedRoom == sent.room && m_selectedThread && m_selectedThread->id == *sent.parent) {
                // Only the text that was sent is removed; words typed since then stay.
                if (m_threadDraft.trimmed() == sent.body) m_threadDraft.clear();
                // The nonce is used up. Kept, it would make the service take the next reply for
                // the same message.
                if (m_threadNonce == sent.nonce) {
                    m_threadNonce = newNonce();
                    m_threadNonceText.clear();
                }
                emit threadChanged();
            }
        } else if (m_selectedRoom == sent.room) {
            if (sent.gif) {
                // A GIF: the picker and a "/gif" draft are done.
                if (ChatRules::gifQuery(m_draft)) m_draft.clear();
                if (m_gifQuery) closeGifPicker();
            } else {
                if (m_draft.trimmed() == sent.body) m_draft.clear();
                // The held write knows its files by name only, so names are compared here.
                if (fileNames(m_files) == sent.files) m_files.clear();
            }
            // Forgotten together, so that the same text sent on purpose a second time is a new
            // message.
            if (m_retryNonce == sent.nonce) {
                m_retryNonce.clear();
                m_retrySignature.clear();
            }
        }
        // Drops the GIF's nonce for the same reason; erase() gives the next position, so the walk
        // goes on from there. For other posts nothing matches.
        for (auto it = m_gifNonces.begin(); it != m_gifNonces.end();)
            it = it.value() == sent.nonce ? m_gifNonces.erase(it) : std::next(it);
        break;
    }
    case ChatWrites::Kind::channel:
        // With the sheet closed there is no note to change, and openNewRoom() works out its note
        // afresh.
        if (!m_showingNewRoom) break;
        if (reading.happened && !reading.id.isEmpty()) {
            // It was made: the sheet has done its work, as after a clear answer.
            closeNewRoom();
            m_createNote.clear();
            setSelectedRoom(reading.id);
        } else {
            m_createNote = reading.text;
        }
        break;
    case ChatWrites::Kind::direct: {
        // The room is remembered whether or not a sheet is open, because openDirect() looks it up
        // as well.
        const QString person = ChatWrites::personOf(w);
        // The direct room a lost answer started: opened from here on without asking again.
        if (reading.happened && !reading.id.isEmpty()) m_directRooms.insert(person, reading.id);
        // The sheet speaks only for the person chosen in it now; a reading about someone else must
        // not close it.
        const bool sheet = m_showingNewRoom && m_newRoomKind == QLatin1String("Direct message") && m_newRoomPerson == person;
        if (sheet && reading.happened && !reading.id.isEmpty()) {
            // Started: the sheet has done its work, as after a clear answer.
            closeNewRoom();
            m_createNote.clear();
            setSelectedRoom(reading.id);
        } else if (sheet) {
            m_createNote = reading.text;
        }
        // Elsewhere (the team list, another page's sheet) the page says what the list showed.
        say(&m_error);
        break;
    }
    case ChatWrites::Kind::meeting:
        // The same people meet in the room the lost answer made, whatever its name.
        if (reading.happened && !reading.id.isEmpty())
            m_meetingRooms.insert(w.detail.value(QStringLiteral("picks")).toString(), reading.id);
        // While another start is under way the note belongs to that one.
        if (m_showingMeeting && !m_startingMeeting) m_meetingNote = reading.text;
        emit sheetsChanged();
        break;
    case ChatWrites::Kind::edit:
        // The sheet closes only if it still edits this message, not one opened since.
        if (reading.happened && m_editing && m_editing->id == w.record) {
            m_savingEdit = false;
            closeEdit();
        }
        say(&m_error);
        break;
    case ChatWrites::Kind::deletion: say(&m_error); break;
    // Returns without a notice, because nothing on the page has changed.
    case ChatWrites::Kind::other: return;
    }
    notify();
}



QCoro::Task<std::optional<QStringList>> PlazaChatModel::messagesBefore(QString room, std::optional<QString> parent) {
    // Gives the ids that were there before a write, so that a later read can tell a new message
    // from an old one with the same text. The rows shown serve only if they were loaded for this
    // very room.
    if (!parent && m_loadedRoom == room) co_return plazaIdsOf(m_messages);
    // While the thread loads its reply list is empty, which would make old replies look new, so it
    // is read instead.
    if (parent && m_selectedRoom == room && m_selectedThread && m_selectedThread->id == *parent && !m_threadLoading)
        co_return plazaIdsOf(m_threadReplies);
    QPointer<PlazaChatModel> self(this);
    try {
        const PlazaMessagePage page = parent ? co_await ::replies(m_api, *parent, room) : co_await ::messages(m_api, room);
        co_return plazaIdsOf(page.messages);
    } catch (...) {
        if (self) handle(std::current_exception());
    }
    // None means the list could not be read. The failure has been shown, and the caller must not
    // send.
    co_return std::nullopt;
}

QCoro::Task<void> PlazaChatModel::recheckPost(QString room, QString said) {
    QPointer<PlazaChatModel> self(this);
    // Removes an outcome left by an earlier reading, so that only the read below can answer.
    m_postOutcomes.remove(room);
    // This reaches applyReading() by way of settleMessages(), and that puts the outcome into
    // m_postOutcomes.
    co_await loadMessages();
    if (!self) co_return;
    // Not on the page: the post never arrived, and the failure's words stand; on it, or not
    // read, the page says what it says.
    const bool found = m_postOutcomes.value(room, true);
    m_postOutcomes.remove(room);
    if (!found && m_selectedRoom == room) setError(said);
}

QCoro::Task<void> PlazaChatModel::loadOlderMessages() {
    // One older page at a time: two requests would ask for the same messages and show them twice.
    if (!m_selectedRoom || m_messages.isEmpty() || m_loadingOlder) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    m_loadingOlder = true;
    notify();
    const quint64 stamp = m_api.holds().readStarted();
    try {
        // Asks for the messages before the oldest one shown.
        PlazaMessagePage page = co_await ::messages(m_api, r, m_messages.first().seq);
        if (!self) co_return;
        // An older page is part of the room: what it does not show tells nothing.
        co_await settleMessages(r, std::nullopt, page.messages, stamp, false);
        if (!self) co_return;
        if (m_selectedRoom == r) {
            // The older page goes in front and the rows on screen follow, read at this moment
            // since a refresh may have changed them during the wait.
            QList<PlazaMessage> all = std::move(page.messages);
            all.append(m_messages);
            m_hasOlder = page.has_more;
            m_error.clear();
            // Still loading while the rows arrive, so the timeline keeps its reading position.
            setMessages(std::move(all));
        }
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    // Cleared even when another room was opened meanwhile; otherwise that room could load no older
    // messages.
    m_loadingOlder = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::loadPreviews() {
    QPointer<PlazaChatModel> self(this);
    // Rooms with no preview yet, or whose unread count changed since it was taken. They are
    // copied, because a refresh can replace m_rooms during the waits below.
    QList<PlazaRoom> candidates;
    for (const PlazaRoom& r : m_rooms)
        if (!m_previews.contains(r.id) || !m_previewUnread.contains(r.id) || m_previewUnread.value(r.id) != r.unread)
            candidates.append(r);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PlazaRoom r = candidates.at(i);
        // Checked at each step, since the selection can change between two reads; the open room
        // gets its preview from loadMessages().
        if (m_selectedRoom == r.id) continue;
        const quint64 stamp = m_api.holds().readStarted();
        try {
            const PlazaMessagePage page = co_await ::messages(m_api, r.id);
            if (!self) co_return;
            co_await settleMessages(r.id, std::nullopt, page.messages, stamp);
            if (!self) co_return;
            if (!page.messages.isEmpty()) m_previews.insert(r.id, page.messages.last());
            // The count from before the read is stored, so a message that arrives meanwhile
            // changes it and the room is read again.
            m_previewUnread.insert(r.id, r.unread);
            notify();
        } catch (...) {
            // A failed preview is not reported; the room stays a candidate for the next round.
            if (!self) co_return;
        }
    }
}

// ---- search

QCoro::Task<void> PlazaChatModel::searchAll(QString text) {
    const QString trimmed = text.trimmed();
    // Counts what the reader sees as characters, so an emoji made of several code points is one
    // and does not start a search. Too short a text also clears the old hits.
    if (plazaGraphemeCount(trimmed) < 2) {
        m_searchHits.clear();
        notify();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    m_searching = true;
    notify();
    try {
        QList<PlazaMessageSearchHit> hits = co_await ::searchMessages(m_api, text);
        if (!self) co_return;
        // An answer for text that has been changed since is dropped.
        if (m_search == text) m_searchHits = std::move(hits);
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    m_searching = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::openSearchHit(PlazaMessageSearchHit hit) {
    // The room goes first, because openThread() reads the replies in whichever room is selected.
    setSelectedRoom(hit.room_id);
    QPointer<PlazaChatModel> self(this);
    try {
        // A hit inside a thread opens the message it hangs under; any other hit opens itself.
        PlazaMessage m = co_await ::message(m_api, hit.parent_id.value_or(hit.id), hit.room_id);
        if (!self) co_return;
        co_await openThread(std::move(m));
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

// ---- composer

QCoro::Task<void> PlazaChatModel::send() {
    // The order matters: a GIF request and a held post are turned away before anything goes out,
    // the ids on the page are noted before the request, and the composer is emptied only after a
    // clear answer.
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    const QString body = m_draft.trimmed();
    if (body.isEmpty() && m_files.isEmpty()) co_return;
    if (m_sending) co_return;
    // Text that reads as a GIF request opens the picker only when no file is attached; with files
    // it is posted as it stands.
    if (m_files.isEmpty()) {
        if (const std::optional<QString> words = ChatRules::gifQuery(body)) {
            openGifPicker(*words);
            co_return;
        }
    }
    // The last message of this room may have been posted: nothing more goes out until the
    // room read again shows whether it was.
    if (postHeld()) {
        setError(m_api.holds().refusal(ChatWrites::postKey(r)));
        co_await loadMessages();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    // A copy, because files can be added or removed while the request runs.
    const QList<ChatDraftFile> sent = m_files;
    // Set before the first wait, so a second press during the read below sends nothing.
    m_sending = true;
    notify();
    const std::optional<QStringList> before = co_await messagesBefore(r, std::nullopt);
    if (!self) co_return;
    if (!before) {
        m_sending = false;
        notify();
        co_return;
    }
    // Room, text and files together: "hi" sent again after a failure keeps its nonce, so the
    // service can see the repeat, while "hi!" gets a new one.
    const QString signature = ChatRules::sendSignature(body, r, sent);
    const QString nonce =
        (signature == m_retrySignature && !m_retryNonce.isEmpty()) ? m_retryNonce : newNonce();
    // Stored before the request, so that a retry finds them however the request fails.
    m_retrySignature = signature;
    m_retryNonce = nonce;
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::post({r, std::nullopt, me(), body, fileNames(sent), *before, nonce, false}));
    // Refused while another write with this key is on its way or held; the composer keeps its
    // content.
    if (!flight) {
        setError(flight.refusal());
        m_sending = false;
        notify();
        co_return;
    }
    QList<PlazaOutgoingFile> outgoing;
    for (const ChatDraftFile& f : sent) outgoing.append(PlazaOutgoingFile{f.name, f.data});
    // The failure is carried out of the catch block because co_await is not allowed inside one.
    std::exception_ptr failure;
    try {
        co_await ::send(m_api, body, r, nonce, std::nullopt, outgoing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Held on the client first: the page may be gone, the hold stays for the room.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    // Not done is either unclear, where the hold stays and the room is read again, or a plain
    // failure, which is shown. The draft and its nonce stay for a retry in both cases.
    if (landing != PlazaWriteFlight::Landing::done) {
        m_sending = false;
        if (landing != PlazaWriteFlight::Landing::unclear) {
            handle(failure);
            notify();
            co_return;
        }
        setError(flight.write().notice);
        notify();
        // The room read again tells whether it arrived.
        if (m_selectedRoom == r) co_await recheckPost(r, errorDescription(failure));
        co_return;
    }
    // Text changed while the post was on its way is not thrown away.
    if (m_draft.trimmed() == body) m_draft.clear();
    // Here the ids are known, so they are compared instead of the names: a file attached anew
    // under the same name is a different one.
    QList<QUuid> sentIDs, nowIDs;
    for (const ChatDraftFile& f : sent) sentIDs.append(f.id);
    for (const ChatDraftFile& f : m_files) nowIDs.append(f.id);
    if (sentIDs == nowIDs) m_files.clear();
    m_retrySignature.clear();
    m_retryNonce.clear();
    notify();
    // m_sending stays set through this read, so the next post starts from a page that was read
    // after this one.
    co_await loadMessages();
    if (!self) co_return;
    m_sending = false;
    notify();
}



QCoro::Task<void> PlazaChatModel::sendGif(PlazaGif gif) {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    // Asked before the download, so that nothing is fetched for a post that may not go out.
    if (postHeld()) {
        setError(m_api.holds().refusal(ChatWrites::postKey(r)));
        co_await loadMessages();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    QByteArray bytes;
    try {
        bytes = co_await ::gifData(m_api, gif.id, false);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    // Taken after the download, as close to the post as possible, so that fewer messages can slip
    // in between.
    const std::optional<QStringList> before = co_await messagesBefore(r, std::nullopt);
    if (!self || !before) co_return;
    // The same GIF picked again in the same room after an unclear post goes out with the same
    // nonce, so the service keeps one message; anything else takes a new one.
    const QString key = r + QLatin1Char('\n') + gif.id;
    const QString nonce = m_gifNonces.value(key, newNonce());
    // Stored before the request goes out, so that an unclear answer leaves it behind for the next
    // pick.
    m_gifNonces.insert(key, nonce);
    const QString fileName = ChatRules::gifFileName(gif.title);
    // The body is empty, so the file name is what a later read can recognise the post by; the last
    // value marks it as a GIF for applyReading().
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::post({r, std::nullopt, me(), QString(), {fileName}, *before, nonce, true}));
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    std::exception_ptr failure;
    try {
        QList<PlazaOutgoingFile> files;
        files.append(PlazaOutgoingFile{fileName, bytes});
        co_await ::send(m_api, QString(), r, nonce, std::nullopt, files);
    } catch (...) {
        failure = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::unclear) {
        setError(flight.write().notice);
        if (m_selectedRoom == r) co_await recheckPost(r, errorDescription(failure));
        co_return;
    }
    if (landing != PlazaWriteFlight::Landing::done) {
        // After a refusal the message was not made and the nonce has no further use. Other
        // failures keep it for the next try.
        if (landing == PlazaWriteFlight::Landing::refused) m_gifNonces.remove(key);
        handle(failure);
        co_return;
    }
    // The GIF was posted, so picking it again is meant as a second message and needs a new nonce.
    m_gifNonces.remove(key);
    closeGifPicker();
    // Only a draft that asked for a GIF is cleared; other text was not part of this post.
    if (ChatRules::gifQuery(m_draft)) setDraft(QString());
    co_await loadMessages();
}

QCoro::Task<void> PlazaChatModel::attach(QList<PlazaOutgoingFile> files) {
    QPointer<PlazaChatModel> self(this);
    // Files are taken in order, and the first that does not fit ends the run. Those before it stay
    // attached.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PlazaOutgoingFile f = files.at(i);
        // Preparation may re-encode a large picture: off the main thread.
        std::optional<PlazaOutgoingFile> prepared;
        // Only data over the limit is worth a trip to the pool; the rest is prepared on the spot.
        if (f.data.size() > attachmentLimit) {
            QFuture<std::optional<PlazaOutgoingFile>> work =
                QtConcurrent::run(plazaBackgroundPool(), [name = f.name, data = f.data] { return ChatOutgoing::prepared(name, data, attachmentLimit); });
            prepared = co_await work;
            if (!self) co_return;
        } else {
            prepared = ChatOutgoing::prepared(f.name, f.data, attachmentLimit);
        }
        // No result means that the file could not be brought under the limit.
        if (!prepared) {
            setError(sizeMessage());
            co_return;
        }
        // Counted for each file after the wait above, since the list can have changed in that
        // time.
        if (m_files.size() >= fileCountLimit) {
            setError(countMessage());
            co_return;
        }
        // Added up anew for the same reason. The prepared size counts, not the size the file had
        // before.
        qint64 total = 0;
        for (const ChatDraftFile& d : m_files) total += d.data.size();
        if (total + prepared->data.size() > totalLimit) {
            setError(countMessage());
            co_return;
        }
        m_files.append(ChatDraftFile{QUuid::createUuid(), prepared->name, prepared->data});
        notify();
    }
}

QCoro::Task<void> PlazaChatModel::attachPaths(QStringList paths) {
    // All files are read before any is attached, so one bad path leaves the composer as it was.
    QList<PlazaOutgoingFile> read;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Folders, empty files and files over the read limit are refused before they are opened,
        // so no large file is pulled into memory.
        if (!info.exists() || !info.isFile() || info.size() < 1 || info.size() > readLimit) {
            setError(sizeMessage());
            co_return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setError(file.errorString());
            co_return;
        }
        read.append(PlazaOutgoingFile{info.fileName(), file.readAll()});
    }
    co_await attach(std::move(read));
}

QCoro::Task<std::optional<QByteArray>> PlazaChatModel::downloadAttachment(PlazaAttachment file) {
    if (!m_selectedRoom) co_return std::nullopt;
    QPointer<PlazaChatModel> self(this);
    try {
        QByteArray bytes = co_await ::downloadMessageFile(m_api, file.id, *m_selectedRoom);
        co_return bytes;
    } catch (...) {
        // The failure is shown here; the caller gets none and has nothing to report.
        if (self) handle(std::current_exception());
    }
    co_return std::nullopt;
}

// ---- reactions, saved, threads

QCoro::Task<void> PlazaChatModel::afterChange(QString room) {
    // Shows the effect of a change in both places it can be seen: the room's timeline and, if one
    // is open, the thread.
    QPointer<PlazaChatModel> self(this);
    co_await loadMessages();
    if (!self || !m_selectedThread) co_return;
    const QString parent = m_selectedThread->id;
    // Taken after the first read, so it belongs to the thread open now and not to the one open
    // when the change was made.
    const quint64 generation = m_threadGeneration;
    const quint64 stamp = m_api.holds().readStarted();
    try {
        PlazaMessagePage page = co_await ::replies(m_api, parent, room);
        if (!self) co_return;
        co_await settleMessages(room, parent, page.messages, stamp);
        if (!self) co_return;
        // Replies that come after the thread was switched or closed, or the room left, are
        // dropped.
        if (generation == m_threadGeneration && m_selectedRoom == room) {
            m_threadReplies = std::move(page.messages);
            emit threadChanged();
            notify();
        }
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

QCoro::Task<void> PlazaChatModel::react(PlazaMessage m, QString emoji, bool active) {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    // The key holds message and emoji, so two different reactions can run side by side while a
    // double press of one goes out once.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("chat.react/") + m.id + u'/' + emoji));
    if (!flight) co_return;  // the same reaction is on its way
    const std::exception_ptr failure = co_await plazaSettle(::reactToMessage(m_api, m.id, r, emoji, active));
    flight.land(failure);
    if (!self) co_return;
    // A clear failure changed nothing, so there is no reason to read the room again.
    if (failure && !plazaMayHaveHappened(failure)) {
        handle(failure);
        co_return;
    }
    // Sent again it sets the same state, so an answer that was lost is no failure: the room read
    // again shows what the message holds.
    co_await afterChange(r);
    // Said after the reads, because loadMessages() clears the banner.
    if (self && failure && m_selectedRoom == r)
        setError(QStringLiteral("Plaza's answer was lost: the message shows whether your reaction was saved."));
}

QCoro::Task<void> PlazaChatModel::saveMessage(PlazaMessage m, bool saved) {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    // The key leaves out which of the two it is, so saving and unsaving one message cannot
    // overtake each other.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("chat.saved/") + m.id));
    if (!flight) co_return;  // saving or unsaving it is on its way
    const std::exception_ptr failure = co_await plazaSettle(::saveMessage(m_api, m.id, r, saved));
    flight.land(failure);
    if (!self) co_return;
    if (failure && !plazaMayHaveHappened(failure)) {
        handle(failure);
        co_return;
    }
    // The same treatment as a reaction: the page read again shows the state, and an unclear answer
    // is mentioned after it.
    co_await afterChange(r);
    if (self && failure && m_selectedRoom == r)
        setError(QStringLiteral("Plaza's answer was lost: the message shows whether it was saved."));
}

QCoro::Task<void> PlazaChatModel::openThread(PlazaMessage m) {
    m_selectedThread = m;
    // Nothing of the last thread may carry over: its draft would go to the wrong message, and its
    // nonce could make a new reply look like a repeat.
    m_threadReplies.clear();
    m_threadDraft.clear();
    m_threadNonce = newNonce();
    m_threadNonceText.clear();
    // This opening's number. Later openings and closings raise it, which is how an answer finds
    // out that it is late.
    const quint64 generation = ++m_threadGeneration;
    emit threadChanged();
    emit sheetsChanged();
    notify();
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    m_threadLoading = true;
    notify();
    const quint64 stamp = m_api.holds().readStarted();
    try {
        PlazaMessagePage page = co_await ::replies(m_api, m.id, r);
        if (!self) co_return;
        // The holds are told even when the thread has been closed, because the replies are true
        // for their room all the same.
        co_await settleMessages(r, m.id, page.messages, stamp);
        if (!self) co_return;
        // A late answer for a thread or room that is no longer open is dropped.
        if (generation == m_threadGeneration && m_selectedRoom == r) {
            m_threadReplies = std::move(page.messages);
            emit threadChanged();
        }
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    // Only the latest opening ends the loading state; an earlier one would end it while the newer
    // replies are still coming.
    if (generation == m_threadGeneration) m_threadLoading = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::readThread(QString room, QString parent, quint64 generation) {
    // Replaces the replies without telling the views; the callers do that together with their own
    // changes.
    QPointer<PlazaChatModel> self(this);
    const quint64 stamp = m_api.holds().readStarted();
    try {
        PlazaMessagePage page = co_await ::replies(m_api, parent, room);
        if (!self) co_return;
        co_await settleMessages(room, parent, page.messages, stamp);
        if (!self) co_return;
        if (generation == m_threadGeneration && m_selectedRoom == room) m_threadReplies = std::move(page.messages);
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

QCoro::Task<void> PlazaChatModel::sendThreadReply() {
    if (!m_selectedRoom || !m_selectedThread) co_return;
    // Room, parent, text and generation are noted now, as the user can open another thread while
    // the reply is on its way.
    const QString r = *m_selectedRoom;
    const QString body = m_threadDraft.trimmed();
    if (body.isEmpty() || m_threadSending) co_return;
    const QString parent = m_selectedThread->id;
    const quint64 generation = m_threadGeneration;
    QPointer<PlazaChatModel> self(this);
    // Set before the first wait, so a double press sends one reply.
    m_threadSending = true;
    emit threadChanged();
    notify();
    // The last reply may have been posted: nothing more goes out until the thread read again
    // shows whether it was.
    if (threadPostHeld()) {
        setError(m_api.holds().refusal(ChatWrites::postKey(r, parent)));
        // This read may settle the held reply. Even so nothing is sent in this call; the user
        // presses again after seeing the thread.
        co_await readThread(r, parent, generation);
        if (!self) co_return;
        m_threadSending = false;
        emit threadChanged();
        notify();
        co_return;
    }
    const std::optional<QStringList> before = co_await messagesBefore(r, parent);
    if (!self) co_return;
    // The nonce belongs to the text it went out with: a retry of the same text keeps it (the
    // service drops a duplicate), a corrected text takes a new one (else the service would
    // drop the correction as the same message).
    if (!m_threadNonceText.isEmpty() && m_threadNonceText != body) m_threadNonce = newNonce();
    // Noted before sending: if "yes" fails and "yes" is sent again the nonce is the same, and
    // "yes!" gets a new one.
    m_threadNonceText = body;
    const QString nonce = m_threadNonce;
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::post({r, parent, me(), body, {}, before.value_or(QStringList()), nonce, false}));
    if (!before || !flight) {
        // Without the earlier ids the failure was already shown by messagesBefore(), so only a
        // refusal needs words here.
        if (!flight) setError(flight.refusal());
        m_threadSending = false;
        emit threadChanged();
        notify();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await ::send(m_api, body, r, nonce, parent, QList<PlazaOutgoingFile>());
    } catch (...) {
        failure = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Another thread opened meanwhile has its own draft and nonce, and they must not be
        // cleared.
        if (generation == m_threadGeneration) {
            // Only what was sent leaves the field: text typed while it went out stays.
            if (m_threadDraft.trimmed() == body) m_threadDraft.clear();
            m_threadNonce = newNonce();
            m_threadNonceText.clear();
        }
        // The thread comes first, so the reply shows where it was written; the room follows.
        co_await readThread(r, parent, generation);
        if (!self) co_return;
        emit threadChanged();
        notify();
        co_await loadMessages();
        if (!self) co_return;
    } else if (landing == PlazaWriteFlight::Landing::unclear) {
        setError(flight.write().notice);
        // The thread read again tells whether it arrived.
        co_await readThread(r, parent, generation);
        if (!self) co_return;
    } else {
        handle(failure);
    }
    m_threadSending = false;
    // Sent on every way out from here, because the reply button depends on the sending state that
    // was just cleared.
    emit threadChanged();
    notify();
}

QCoro::Task<void> PlazaChatModel::saveEdit() {
    if (!m_selectedRoom || !m_editing || !m_editing->version || m_savingEdit) co_return;
    const QString r = *m_selectedRoom;
    // A copy, because the sheet may close, and with it m_editing, before the answer comes.
    const PlazaMessage m = *m_editing;
    const QString body = m_editDraft.trimmed();
    if (body.isEmpty()) co_return;
    // Taken before the saving state is set, so a refusal leaves the sheet as it was.
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::edit(r, m.id, body));
    if (!flight) {
        // An edit whose answer was lost: the room read again shows whether it was saved.
        setError(flight.refusal());
        co_await loadMessages();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    m_savingEdit = true;
    notify();
    std::exception_ptr failure;
    try {
        // The version the user saw goes along with the new text.
        co_await ::editMessage(m_api, m.id, r, body, *m.version);
    } catch (...) {
        failure = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        m_savingEdit = false;
        // Closed before the reads, so the user does not wait in the sheet for them.
        closeEdit();
        co_await afterChange(r);
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::unclear) {
        // The edit may have been saved: Save stays off while the room read again shows whether
        // the message holds it; saved, the sheet closes (applyReading).
        setError(flight.write().notice);
        if (m_selectedRoom == r) co_await loadMessages();
        if (!self) co_return;
    } else {
        handle(failure);
    }
    // Reached after an unclear or failed save. If the sheet is still open, the user can save
    // again.
    m_savingEdit = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::deleteSelectedMessage() {
    if (!m_deleting || !m_selectedRoom || !m_deleting->version) co_return;
    const QString r = *m_selectedRoom;
    // Copied before the reset below, which would take the message away.
    const PlazaMessage m = *m_deleting;
    // The question closes at once; whatever comes of the deletion is told on the page.
    m_deleting.reset();
    m_showingDelete = false;
    emit sheetsChanged();
    notify();
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::deletion(r, m.id));
    if (!flight) {
        // An earlier deletion of this message is on its way or unclear, and reading the room again
        // shows whether it is gone.
        setError(flight.refusal());
        co_await loadMessages();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    std::exception_ptr failure;
    try {
        co_await ::deleteMessage(m_api, m.id, r, *m.version);
    } catch (...) {
        failure = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        co_await afterChange(r);
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::unclear) {
        // It may have been deleted: the room read again shows it.
        setError(flight.write().notice);
        if (m_selectedRoom == r) co_await loadMessages();
        co_return;
    }
    // What is left is a clear failure: the message is still there, and the page says why.
    handle(failure);
}













// ---- room settings

QCoro::Task<void> PlazaChatModel::openRoomSettings() {
    if (!m_selectedRoom) co_return;
    const std::optional<PlazaRoom> r = room();
    // Direct rooms have a sheet of their own that needs no settings from the service. A room
    // missing from the list is treated the same way.
    if (!r || !ChatRules::isChannel(*r)) {
        m_showingDirectSettings = true;
        emit sheetsChanged();
        notify();
        co_return;
    }
    QPointer<PlazaChatModel> self(this);
    const QString id = r->id;
    try {
        // Both loads start together; the settings are awaited first.
        QCoro::Task<PlazaRoomSettings> settingsTask = ::roomSettings(m_api, id);
        QCoro::Task<QList<PlazaChatPerson>> teamTask = chatPeople(m_api);
        PlazaRoomSettings settings = co_await std::move(settingsTask);
        QList<PlazaChatPerson> team = co_await std::move(teamTask);
        if (!self) co_return;
        // The people are useful to the whole page, so they are kept even if the sheet does not
        // open.
        m_people = std::move(team);
        // The sheet opens only for the room still open: the user may have moved on meanwhile.
        if (m_selectedRoom != id) co_return;
        // The sheet edits these copies and m_roomSettings keeps what was loaded, so closing it
        // discards the changes.
        m_settingsName = settings.name;
        m_settingsPrivate = settings.private_;
        m_settingsArchived = settings.archived;
        m_settingsMembers = QSet<QString>(settings.members.begin(), settings.members.end());
        m_roomSettings = std::move(settings);
        emit sheetsChanged();
        notify();
    } catch (...) {
        // A failure for a room that has been left is not shown over the new one, except that a
        // lost session still counts.
        if (self && m_selectedRoom == id) handle(std::current_exception());
        else if (self) routeSignedOut(std::current_exception());
    }
}

QCoro::Task<void> PlazaChatModel::saveRoomSettings(std::optional<bool> archive) {
    // The right to manage is checked again here, because the session may have changed since the
    // sheet opened.
    if (!m_roomSettings || !canManageRoom() || m_savingSettings) co_return;
    const QString id = m_roomSettings->id;
    m_savingSettings = true;
    notify();
    QPointer<PlazaChatModel> self(this);
    // The reply belongs to this room's sheet: it closes that sheet only, and says nothing
    // over another room the user has moved to meanwhile.
    const auto stillShown = [this, id] { return m_roomSettings && m_roomSettings->id == id; };
    // One save per room at a time.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("chat.room.settings/") + id));
    if (!flight) {
        m_savingSettings = false;
        notify();
        co_return;
    }
    // plazaSettle() hands the failure back as a value, so the flight lands on one path. Without an
    // archive choice the room keeps the archived state it was loaded with.
    const std::exception_ptr saved = co_await plazaSettle(::saveRoomSettings(
        m_api, id, m_settingsName, m_settingsPrivate, archive.value_or(m_settingsArchived), setToList(m_settingsMembers)));
    flight.land(saved);
    if (!self) co_return;
    if (saved) {
        const std::exception_ptr failure = saved;
        m_savingSettings = false;
        if (stillShown()) {
            // The whole settings go out each time, so saving again after an unclear answer
            // writes the same thing once more.
            handle(failure);
            // Put over the general words from handle(), which do not tell the user that saving
            // again settles it.
            if (plazaMayHaveHappened(failure))
                setError(QStringLiteral("The settings may have been saved: Plaza's answer was lost. Save again to make sure."));
        } else {
            routeSignedOut(failure);
        }
        notify();
        co_return;
    }
    if (stillShown()) closeRoomSettings();
    try {
        // The name or the archived state may have changed, so the room list is read before the
        // sheet's saving state ends.
        co_await readRooms();
        if (!self) co_return;
        m_error.clear();
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    m_savingSettings = false;
    notify();
}

// ---- new rooms, team, direct messages

QCoro::Task<void> PlazaChatModel::openNewRoom(QString kind) {
    // The sheet opens once the people have arrived, since it offers them for choice. If they
    // cannot be read it stays closed and the page says why.
    QPointer<PlazaChatModel> self(this);
    try {
        QList<PlazaChatPerson> team = co_await ::chatPeople(m_api);
        if (!self) co_return;
        m_people = std::move(team);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    // Each opening starts with empty fields, whatever the last one left.
    m_newRoomKind = kind;
    m_newRoomName.clear();
    m_newRoomPerson.clear();
    m_newRoomPrivate = false;
    m_newRoomMembers.clear();
    // A creation whose answer was lost stays held however often the sheet is opened.
    const bool held = createHeld();
    m_createNote = held ? createUnclearMessage() : QString();
    m_showingNewRoom = true;
    emit sheetsChanged();
    notify();
    // May settle the held creation while the sheet is open; applyReading() then changes the note
    // or closes the sheet.
    if (held) co_await reloadRooms();
}

QCoro::Task<void> PlazaChatModel::readRooms() {
    QPointer<PlazaChatModel> self(this);
    // Taken before the request, for the same reason as in loadMessages().
    const quint64 stamp = m_api.holds().readStarted();
    QList<PlazaRoom> list = co_await ::rooms(m_api);
    // Throws instead of returning, so a caller cannot go on as if the list had been read. handle()
    // passes over cancellations.
    if (!self) throw PlazaCancelled();
    // Replaced before the holds are told, because applyReading() may select a room that only this
    // list contains.
    m_rooms = std::move(list);
    // The list tells about the room creations held (applyReading shows what each came to).
    if (m_api.holds().holdsOn(ChatWrites::roomsList())) m_api.holds().read(ChatWrites::roomsList(), stamp, ChatWrites::seenRooms(m_rooms));
    notify();
}














bool PlazaChatModel::postHeld() const {
    // Covers posts to the room itself. Replies have keys of their own, so a held one does not stop
    // the composer.
    return m_selectedRoom && m_api.holds().isHeld(ChatWrites::postKey(*m_selectedRoom));
}

bool PlazaChatModel::threadPostHeld() const {
    return m_selectedRoom && m_selectedThread && m_api.holds().isHeld(ChatWrites::postKey(*m_selectedRoom, m_selectedThread->id));
}

QCoro::Task<void> PlazaChatModel::reloadRooms() {
    // readRooms() with the failure shown, for callers that want the holds settled and have nothing
    // to do after an error.
    QPointer<PlazaChatModel> self(this);
    try {
        co_await readRooms();
        if (!self) co_return;
        notify();
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

// The key carries no name: while one channel creation is unclear, no other is sent, whatever it is
// called.
bool PlazaChatModel::createHeld() const { return m_api.holds().isHeld(ChatWrites::channelKey()); }

QCoro::Task<void> PlazaChatModel::createRoom() {
    // One creation at a time, and none when the sheet was closed in the meantime.
    if (m_creatingRoom || !m_showingNewRoom) co_return;
    QPointer<PlazaChatModel> self(this);
    const bool direct = m_newRoomKind == QLatin1String("Direct message");
    if (direct) {
        // One direct message with the person at a time, held after a lost answer until the room
        // list shows whether it was started.
        const QString person = m_newRoomPerson;
        if (const QString found = m_directRooms.value(person); !found.isEmpty()) {
            // Started before by a request whose answer was lost: open it.
            closeNewRoom();
            co_await reloadRooms();
            // The list is read before the selection, so that the room can be found in it.
            if (!self) co_return;
            setSelectedRoom(found);
            notify();
            co_return;
        }
        QString personName;
        for (const PlazaChatPerson& p : m_people)
            if (p.id == person) personName = p.name;
        // The ids of the rooms known now go along, so that a later list can show which room is
        // new.
        PlazaWriteFlight flight(m_api.holds(), ChatWrites::direct(person, personName, plazaIdsOf(m_rooms)));
        if (!flight) {
            m_createNote = flight.refusal();
            notify();
            // A refusal has two causes. A held creation can be settled by reading the rooms; one
            // still on its way will report by itself.
            if (m_api.holds().isHeld(ChatWrites::directKey(person))) co_await reloadRooms();
            co_return;
        }
        m_creatingRoom = true;
        m_createNote.clear();
        notify();
        auto [created, failure] = co_await plazaSettle(::createDirectRoom(m_api, person));
        const PlazaWriteFlight::Landing landing = flight.land(failure);
        if (!self) co_return;
        // The room exists from here on, so it is opened even if the list cannot be read.
        if (created) {
            closeNewRoom();
            try {
                co_await readRooms();
            } catch (...) {
                if (!self) co_return;
                handle(std::current_exception());
            }
            if (!self) co_return;
            setSelectedRoom(created->id);
        } else if (landing == PlazaWriteFlight::Landing::unclear) {
            if (m_showingNewRoom) m_createNote = flight.write().notice;
            else setError(flight.write().notice);
            // The request is over, so the sheet is released before the list is read.
            m_creatingRoom = false;
            co_await reloadRooms();
            if (!self) co_return;
        } else {
            handle(failure);
        }
        m_creatingRoom = false;
        notify();
        co_return;
    }
    const QString name = m_newRoomName.trimmed();
    // The trimmed name is both sent and held, so the two agree when the list is searched for it.
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::channel(name, plazaIdsOf(m_rooms)));
    if (!flight) {
        // Refused until a room list shows whether the first one was made; read it now.
        m_createNote = flight.refusal();
        notify();
        if (createHeld()) co_await reloadRooms();
        co_return;
    }
    m_creatingRoom = true;
    m_createNote.clear();
    notify();
    std::exception_ptr failure;
    PlazaCreatedID created;
    try {
        created = co_await ::createChannel(m_api, name, m_newRoomPrivate, setToList(m_newRoomMembers));
    } catch (...) {
        failure = std::current_exception();
    }
    // Held on the client, so a sheet opened again (or the page left) still refuses it.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        closeNewRoom();
        // The new room is selected after the list holds it; if the list cannot be read the page
        // says so and stays where it is.
        try {
            co_await readRooms();
            if (!self) co_return;
            setSelectedRoom(created.id);
        } catch (...) {
            if (!self) co_return;
            handle(std::current_exception());
        }
        break;
    case PlazaWriteFlight::Landing::unclear:
        // Told by the sheet's note while it is open, else by the page; the room list read now
        // tells whether it was made.
        if (m_showingNewRoom) m_createNote = flight.write().notice;
        else setError(flight.write().notice);
        // Released before the read, as for a direct message.
        m_creatingRoom = false;
        co_await reloadRooms();
        if (!self) co_return;
        break;
    // A clear failure leaves the sheet open with its entries, so that the user can correct them.
    default: handle(failure); break;
    }
    m_creatingRoom = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::loadTeam() {
    // Quiet on failure: the people known before stay on offer.
    QPointer<PlazaChatModel> self(this);
    try {
        QList<PlazaChatPerson> team = co_await ::chatPeople(m_api);
        if (!self) co_return;
        m_people = std::move(team);
        notify();
    } catch (...) {
    }
}

QCoro::Task<void> PlazaChatModel::openDirect(PlazaChatPerson person) {
    QPointer<PlazaChatModel> self(this);
    if (const QString found = m_directRooms.value(person.id); !found.isEmpty()) {
        // Started before by a request whose answer was lost: open it.
        setShowingTeam(false);
        co_await reloadRooms();
        if (!self) co_return;
        setSelectedRoom(found);
        notify();
        co_return;
    }
    // One at a time per person (a double press opens it once), held after a lost answer until
    // the room list shows whether it was started.
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::direct(person.id, person.name, plazaIdsOf(m_rooms)));
    if (!flight) {
        // Only a held request is worth words and a read. If the first press is still on its way,
        // the second one is simply ignored.
        if (m_api.holds().isHeld(ChatWrites::directKey(person.id))) {
            setError(flight.refusal());
            co_await reloadRooms();
        }
        co_return;
    }
    auto [opened, failure] = co_await plazaSettle(::createDirectRoom(m_api, person.id));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::unclear) {
        setError(flight.write().notice);
        co_await reloadRooms();
        co_return;
    }
    try {
        // Thrown again so that this failure and one from readRooms() end in the same catch. It
        // also guards the next line, since a failed request has no id.
        if (failure) std::rethrow_exception(failure);
        const PlazaCreatedID created = *opened;
        setShowingTeam(false);
        co_await readRooms();
        if (!self) co_return;
        setSelectedRoom(created.id);
        notify();
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

// ---- calls

QCoro::Task<void> PlazaChatModel::startQuickMeeting() {
    // A copy of the picks; the same people go into the key, the room and the call.
    const QList<QString> picked = setToList(m_meetPick);
    if (picked.isEmpty() || m_startingMeeting) co_return;
    // Sorted, so that the hold and a room found later belong to the same people whatever the order
    // of picking.
    const QString picks = sortedKey(picked);
    if (m_api.holds().isHeld(ChatWrites::meetingKey(picks))) {
        // Refused until a room list shows whether the last start made its room; read it now.
        m_meetingNote = m_api.holds().refusal(ChatWrites::meetingKey(picks));
        notify();
        co_await reloadRooms();
        co_return;
    }
    m_startingMeeting = true;
    m_meetingNote.clear();
    notify();
    QPointer<PlazaChatModel> self(this);
    QString roomID;
    std::exception_ptr failure;
    try {
        // One room creation on its way (or held) for these people at a time.
        if (picked.size() == 1) {
            QString personName;
            for (const PlazaChatPerson& p : m_people)
                if (p.id == picked.first()) personName = p.name;
            // A start whose answer was lost made this room for the same person: it is the one.
            // (Found by any screen's read: this page's own list may not show it yet.)
            roomID = m_meetingRooms.value(picks);
            if (roomID.isEmpty()) {
                PlazaWriteFlight flight(m_api.holds(), ChatWrites::meetingDirect(picks, personName, plazaIdsOf(m_rooms)));
                // Thrown as a service error so that the catch below shows the refusal's text like
                // any other failure.
                if (!flight) throw PlazaAPIError::server(flight.refusal());
                // Caught and thrown again, so that the flight lands before the failure leaves this
                // block.
                std::exception_ptr error;
                try {
                    roomID = (co_await ::createDirectRoom(m_api, picked.first())).id;
                } catch (...) {
                    error = std::current_exception();
                }
                flight.land(error);
                if (error) std::rethrow_exception(error);
            }
        } else {
            QList<QString> names;
            // Names follow the order of the picks, and an id missing from the people adds none.
            for (const QString& id : picked)
                for (const PlazaChatPerson& p : m_people)
                    if (p.id == id) {
                        names.append(p.name);
                        break;
                    }
            const QString mine = m_api.session() ? m_api.session()->name : QString();
            const QString name = ChatRules::meetingChannelName(mine, names);
            // A channel with this name is used again, so the same people do not collect a new one
            // for each meeting.
            for (const PlazaRoom& r : m_rooms)
                if (ChatRules::isChannel(r) && r.name == name) {
                    roomID = r.id;
                    break;
                }
            // A start whose answer was lost made this room for the same people.
            // (Found by any screen's read: this page's own list may not show it yet.)
            if (roomID.isEmpty()) roomID = m_meetingRooms.value(picks);
            // The channel under its name and, only after a refusal the service states (a taken
            // name), under the second name; after an unclear answer the first may exist already.
            QString tryName = name;
            // At most two tries, and none if a room was found above. The first uses the plain
            // name; only a stated refusal leads to the second.
            for (int attempt = 0; roomID.isEmpty() && attempt < 2; ++attempt) {
                PlazaWriteFlight flight(m_api.holds(), ChatWrites::meetingChannel(picks, tryName, plazaIdsOf(m_rooms)));
                if (!flight) throw PlazaAPIError::server(flight.refusal());
                std::exception_ptr error;
                try {
                    roomID = (co_await ::createChannel(m_api, tryName, true, picked)).id;
                } catch (...) {
                    error = std::current_exception();
                }
                const PlazaWriteFlight::Landing landing = flight.land(error);
                if (!self) co_return;
                if (!error) break;
                // An unclear first try must not lead to a second, which could leave two channels.
                // A refused second try is reported.
                if (landing != PlazaWriteFlight::Landing::refused || attempt == 1) std::rethrow_exception(error);
                // The time in milliseconds goes into the second name, to keep it apart from the
                // one already taken.
                tryName = ChatRules::meetingFallbackName(name, m_now().toMSecsSinceEpoch());
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // An unclear answer is told by the sheet's note (the room list read now tells whether
        // the room was made); anything else by the page.
        if (m_api.holds().isHeld(ChatWrites::meetingKey(picks))) {
            // The hold decides here, not the exception, so a refusal because of a held start is
            // told in the same way.
            m_meetingNote = ChatWrites::meetingUnclearText();
            emit sheetsChanged();
            // Cleared before the read, because applyReading() does not change the note while a
            // start is under way.
            m_startingMeeting = false;
            co_await reloadRooms();
            if (!self) co_return;
        } else {
            handle(failure);
        }
        m_startingMeeting = false;
        notify();
        co_return;
    }
    try {
        // The room may be new, so the list is read before it is selected.
        co_await readRooms();
        if (!self) co_return;
        setSelectedRoom(roomID);
        m_showingMeeting = false;
        m_meetPick.clear();
        m_meetingNote.clear();
        emit sheetsChanged();
        notify();
        // The call is optional: without an engine the room is opened and nothing more happens. The
        // start stays marked as under way until joining has ended, so a second press does not join
        // twice.
        if (m_huddle) co_await m_huddle->join(roomID, QStringList(picked.begin(), picked.end()));
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    m_startingMeeting = false;
    notify();
}

// The key without people is the common beginning of all meeting keys, so this finds a held start
// for any group.
bool PlazaChatModel::meetingHeld() const { return !m_api.holds().heldUnder(ChatWrites::meetingKey(QString())).isEmpty(); }

QCoro::Task<void> PlazaChatModel::joinHuddle(QString room) {
    // Does nothing where the page was built without a call engine.
    if (!m_huddle) co_return;
    co_await m_huddle->join(room, {});
}

QCoro::Task<void> PlazaChatModel::startVideoCall(QString room) {
    if (!m_huddle) co_return;
    // Guards the engine, not the page: after the first wait only the engine is used, so the call
    // can go on after the page has closed.
    QPointer<PlazaHuddleEngine> huddle(m_huddle);
    // Already in this room's call, the button switches the camera, on or off.
    if (huddle->roomID() == room) {
        co_await huddle->toggleCamera();
        co_return;
    }
    co_await huddle->join(room, {});
    if (!huddle) co_return;
    // Joining may have failed or ended in another room, and the camera may be on already, in which
    // case the toggle would turn it off.
    if (huddle->roomID() == room && !huddle->cameraOn()) co_await huddle->toggleCamera();
}
