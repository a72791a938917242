#include "records/text_rules.h"
#include "chat/chat_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/rooms.h"
#include "api/write_holds.h"
#include "chat/chat_holds.h"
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

QList<QString> setToList(const QSet<QString>& set) { return QList<QString>(set.begin(), set.end()); }

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

QStringList fileNames(const QList<ChatDraftFile>& files) {
    QStringList names;
    for (const ChatDraftFile& f : files) names << f.name;
    return names;
}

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
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshSeconds * 1000);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { loop(); });
    // A hold lifted or set elsewhere (another sheet, a read) changes what the page offers.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("chat."))) notify();
    });
}

PlazaChatModel::~PlazaChatModel() = default;

QString PlazaChatModel::me() const { return m_api.session() ? m_api.session()->id : QString(); }

bool PlazaChatModel::isMine(const PlazaMessage& m) const { return m_api.session() && m_api.session()->id == m.user_id; }

QString PlazaChatModel::roomPreferenceKey() const { return QStringLiteral("plaza.lastRoom.") + me(); }

// ---- life

void PlazaChatModel::start() {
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
    m_running = false;
    m_refreshTimer.stop();
}

QCoro::Task<void> PlazaChatModel::loop() {
    QPointer<PlazaChatModel> self(this);
    co_await refresh();
    if (!self || !m_running) co_return;
    m_refreshTimer.start();
}

// ---- derived

std::optional<PlazaRoom> PlazaChatModel::room() const {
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
    return QStringLiteral("Message ") + (ChatRules::isChannel(*r) ? QStringLiteral("#") : QString()) + r->name;
}

bool PlazaChatModel::threadable(const PlazaMessage& m) const {
    return !m.parent_id && (!m_selectedThread || m_selectedThread->id != m.id);
}

bool PlazaChatModel::canManageRoom() const {
    if (!m_roomSettings || !m_api.session()) return false;
    return m_roomSettings->created_by == m_api.session()->id || m_api.session()->isAdmin();
}

// ---- simple changes

void PlazaChatModel::setSelectedRoom(const std::optional<QString>& id) {
    if (id == m_selectedRoom) return;
    m_selectedRoom = id;
    if (id) QSettings().setValue(roomPreferenceKey(), *id);
    m_messages.clear();
    m_hasOlder = false;
    m_newFromSeq.reset();
    emit selectedRoomChanged();
    emit messagesChanged();
    notify();
    loadMessages();
}

void PlazaChatModel::setSearch(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    notify();
    QTimer::singleShot(searchQuietMs, this, [this, text] {
        if (m_search == text) searchAll(text);
    });
}

void PlazaChatModel::setDraft(const QString& text) {
    if (text == m_draft) return;
    m_draft = text;
    notify();
}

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
    if (m_startingMeeting) return;
    if (!m_meetPick.remove(id)) m_meetPick.insert(id);
    notify();
}

void PlazaChatModel::appendEmoji(const QString& emoji) { setDraft(m_draft + emoji); }

void PlazaChatModel::appendMention(const QString& name) {
    QString d = m_draft;
    if (!d.isEmpty() && !d.endsWith(QLatin1Char(' '))) d += QLatin1Char(' ');
    setDraft(d + QLatin1Char('@') + name + QLatin1Char(' '));
}

void PlazaChatModel::removeFile(const QUuid& id) {
    m_files.removeIf([&](const ChatDraftFile& f) { return f.id == id; });
    notify();
}

void PlazaChatModel::clearError() { setError(QString()); }

void PlazaChatModel::enableNotifications() {
    const bool allowed = !m_hooks.allowAlerts || m_hooks.allowAlerts();
    setError(allowed ? QString() : alertsRefusedMessage());
}

void PlazaChatModel::setError(const QString& text) {
    if (text == m_error) return;
    m_error = text;
    notify();
}

void PlazaChatModel::beginEdit(const PlazaMessage& m) {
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
    ++m_threadGeneration;
    emit threadChanged();
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::closeNewRoom() {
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
    loadTeam();
    if (held) reloadRooms();
}
void PlazaChatModel::closeMeeting() {
    if (m_startingMeeting) return;
    m_showingMeeting = false;
    emit sheetsChanged();
    notify();
}
void PlazaChatModel::openGifPicker(const QString& query) {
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
    if (!error || isCancellation(error)) return;
    if (isSignedOut(error)) {
        if (m_hooks.signedOut) m_hooks.signedOut();
        return;
    }
    setError(errorDescription(error));
}

bool PlazaChatModel::routeSignedOut(const std::exception_ptr& error) {
    if (!error || !isSignedOut(error)) return false;
    if (m_hooks.signedOut) m_hooks.signedOut();
    return true;
}

// ---- refresh, messages, previews

QCoro::Task<void> PlazaChatModel::refresh() {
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
        handle(failure);
        m_loading = false;
        notify();
    } else {
        if (m_selectedRoom && room()) {
            notify();
            co_await loadMessages();
            if (!self) co_return;
        } else {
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
            setSelectedRoom(pick);
        }
        m_error.clear();
        m_loading = false;
        notify();
    }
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
    co_await loadPreviews();
}

void PlazaChatModel::setMessages(QList<PlazaMessage> messages) {
    m_messages = std::move(messages);
    emit messagesChanged();
}

QCoro::Task<void> PlazaChatModel::loadMessages() {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    PlazaMessagePage page;
    const quint64 stamp = m_api.holds().readStarted();
    try {
        page = co_await ::messages(m_api, r);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    // The page tells about the room's held posts whichever room is open now.
    settlePosts(r, std::nullopt, page.messages, stamp);
    if (m_selectedRoom != r) co_return;
    const qint64 t = page.messages.isEmpty() ? std::numeric_limits<qint64>::max() : page.messages.first().seq;
    QList<PlazaMessage> kept;
    for (const PlazaMessage& m : m_messages)
        if (m.seq < t) kept.append(m);
    if (m_loadedRoom != r) {
        for (const PlazaRoom& room : m_rooms) {
            if (room.id != r) continue;
            const qint64 u = room.unread;
            if (u >= 1 && page.messages.size() >= u) m_newFromSeq = page.messages.at(page.messages.size() - u).seq;
        }
    }
    const bool keptAny = !kept.isEmpty();
    kept.append(page.messages);
    setMessages(std::move(kept));
    m_loadedRoom = r;
    if (!m_messages.isEmpty()) m_previews.insert(r, m_messages.last());
    bool listedHere = false;
    for (const PlazaRoom& room : m_rooms)
        if (room.id == r) {
            m_previewUnread.insert(r, room.unread);
            listedHere = true;
        }
    if (!listedHere) m_previewUnread.remove(r);
    if (!keptAny) m_hasOlder = page.has_more;
    notify();
    if (page.last_seq > 0 && m_hooks.canMarkRead && m_hooks.canMarkRead()) {
        try {
            co_await ::markRead(m_api, page.last_seq, r);
        } catch (...) {
        }
        if (!self) co_return;
    }
    setError(QString());
}

QCoro::Task<void> PlazaChatModel::recheckPost(QString room, QString said) {
    QPointer<PlazaChatModel> self(this);
    m_postOutcomes.remove(room);
    co_await loadMessages();
    if (!self) co_return;
    // Not on the page: the post never arrived, and the failure's words stand; on it, or not
    // read, the page says what it says.
    const bool found = m_postOutcomes.value(room, true);
    m_postOutcomes.remove(room);
    if (!found && m_selectedRoom == room) setError(said);
}

QCoro::Task<void> PlazaChatModel::loadOlderMessages() {
    if (!m_selectedRoom || m_messages.isEmpty() || m_loadingOlder) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    m_loadingOlder = true;
    notify();
    try {
        PlazaMessagePage page = co_await ::messages(m_api, r, m_messages.first().seq);
        if (!self) co_return;
        if (m_selectedRoom == r) {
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
    m_loadingOlder = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::loadPreviews() {
    QPointer<PlazaChatModel> self(this);
    QList<PlazaRoom> candidates;
    for (const PlazaRoom& r : m_rooms)
        if (!m_previews.contains(r.id) || !m_previewUnread.contains(r.id) || m_previewUnread.value(r.id) != r.unread)
            candidates.append(r);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PlazaRoom r = candidates.at(i);
        if (m_selectedRoom == r.id) continue;
        try {
            const PlazaMessagePage page = co_await ::messages(m_api, r.id);
            if (!self) co_return;
            if (!page.messages.isEmpty()) m_previews.insert(r.id, page.messages.last());
            m_previewUnread.insert(r.id, r.unread);
            notify();
        } catch (...) {
            if (!self) co_return;
        }
    }
}

// ---- search

QCoro::Task<void> PlazaChatModel::searchAll(QString text) {
    const QString trimmed = text.trimmed();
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
        if (m_search == text) m_searchHits = std::move(hits);
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    m_searching = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::openSearchHit(PlazaMessageSearchHit hit) {
    setSelectedRoom(hit.room_id);
    QPointer<PlazaChatModel> self(this);
    try {
        PlazaMessage m = co_await ::message(m_api, hit.parent_id.value_or(hit.id), hit.room_id);
        if (!self) co_return;
        co_await openThread(std::move(m));
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

// ---- composer

QCoro::Task<void> PlazaChatModel::send() {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    const QString body = m_draft.trimmed();
    if (body.isEmpty() && m_files.isEmpty()) co_return;
    if (m_sending) co_return;
    if (m_files.isEmpty()) {
        if (const std::optional<QString> words = ChatRules::gifQuery(body)) {
            openGifPicker(*words);
            co_return;
        }
    }
    // The last message of this room may have been posted: nothing more goes out until the
    // room read again shows whether it was.
    if (postHeld()) {
        setError(postUnclearMessage());
        loadMessages();
        co_return;
    }
    const QList<ChatDraftFile> sent = m_files;
    const qint64 newest = m_loadedRoom == r && !m_messages.isEmpty() ? m_messages.last().seq : 0;
    const QString signature = ChatRules::sendSignature(body, r, sent);
    const QString nonce =
        (signature == m_retrySignature && !m_retryNonce.isEmpty()) ? m_retryNonce : newNonce();
    m_retrySignature = signature;
    m_retryNonce = nonce;
    m_sending = true;
    notify();
    QList<PlazaOutgoingFile> outgoing;
    for (const ChatDraftFile& f : sent) outgoing.append(PlazaOutgoingFile{f.name, f.data});
    QPointer<PlazaChatModel> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    const ChatHolds::Post post{body, fileNames(sent), me(), newest, nonce};
    std::exception_ptr failure;
    try {
        co_await ::send(m_api, body, r, nonce, std::nullopt, outgoing);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Held on the client: the page may be gone, the hold stays for the room.
        if (plazaMayHaveHappened(failure) && holds)
            ChatHolds::holdPost(*holds, ChatHolds::post(r), postUnclearMessage(), post);
        if (!self) co_return;
        handle(failure);
        m_sending = false;
        notify();
        // The room read again tells whether it arrived.
        if (plazaMayHaveHappened(failure) && m_selectedRoom == r) co_await recheckPost(r, m_error);
        co_return;
    }
    if (m_draft.trimmed() == body) m_draft.clear();
    QList<QUuid> sentIDs, nowIDs;
    for (const ChatDraftFile& f : sent) sentIDs.append(f.id);
    for (const ChatDraftFile& f : m_files) nowIDs.append(f.id);
    if (sentIDs == nowIDs) m_files.clear();
    m_retrySignature.clear();
    m_retryNonce.clear();
    notify();
    co_await loadMessages();
    if (!self) co_return;
    m_sending = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::sendGif(PlazaGif gif) {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    if (postHeld()) {
        setError(postUnclearMessage());
        loadMessages();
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
    // The same GIF picked again in the same room after an unclear post goes out with the same
    // nonce, so the service keeps one message; anything else takes a new one.
    const QString key = r + QLatin1Char('\n') + gif.id;
    const QString nonce = m_gifNonces.value(key, newNonce());
    m_gifNonces.insert(key, nonce);
    const QString fileName = ChatRules::gifFileName(gif.title);
    const qint64 newest = m_loadedRoom == r && !m_messages.isEmpty() ? m_messages.last().seq : 0;
    const ChatHolds::Post post{QString(), QStringList{fileName}, me(), newest, nonce};
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    std::exception_ptr failure;
    try {
        QList<PlazaOutgoingFile> files;
        files.append(PlazaOutgoingFile{fileName, bytes});
        co_await ::send(m_api, QString(), r, nonce, std::nullopt, files);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const bool unclear = plazaMayHaveHappened(failure);
        if (unclear && holds) ChatHolds::holdPost(*holds, ChatHolds::post(r), postUnclearMessage(), post);
        if (!self) co_return;
        if (!unclear && !isCancellation(failure)) m_gifNonces.remove(key);
        handle(failure);
        if (unclear && m_selectedRoom == r) co_await recheckPost(r, m_error);
        co_return;
    }
    if (!self) co_return;
    m_gifNonces.remove(key);
    closeGifPicker();
    if (ChatRules::gifQuery(m_draft)) setDraft(QString());
    co_await loadMessages();
}

QCoro::Task<void> PlazaChatModel::attach(QList<PlazaOutgoingFile> files) {
    QPointer<PlazaChatModel> self(this);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PlazaOutgoingFile f = files.at(i);
        // Preparation may re-encode a large picture: off the main thread.
        std::optional<PlazaOutgoingFile> prepared;
        if (f.data.size() > attachmentLimit) {
            QFuture<std::optional<PlazaOutgoingFile>> work =
                QtConcurrent::run(plazaBackgroundPool(), [name = f.name, data = f.data] { return ChatOutgoing::prepared(name, data, attachmentLimit); });
            prepared = co_await work;
            if (!self) co_return;
        } else {
            prepared = ChatOutgoing::prepared(f.name, f.data, attachmentLimit);
        }
        if (!prepared) {
            setError(sizeMessage());
            co_return;
        }
        if (m_files.size() >= fileCountLimit) {
            setError(countMessage());
            co_return;
        }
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
    QList<PlazaOutgoingFile> read;
    for (const QString& path : paths) {
        const QFileInfo info(path);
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
        if (self) handle(std::current_exception());
    }
    co_return std::nullopt;
}

// ---- reactions, saved, threads

QCoro::Task<void> PlazaChatModel::afterChange(QString room) {
    QPointer<PlazaChatModel> self(this);
    co_await loadMessages();
    if (!self || !m_selectedThread) co_return;
    const QString parent = m_selectedThread->id;
    const quint64 generation = m_threadGeneration;
    try {
        PlazaMessagePage page = co_await ::replies(m_api, parent, room);
        if (!self) co_return;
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
    try {
        co_await ::reactToMessage(m_api, m.id, r, emoji, active);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    co_await afterChange(r);
}

QCoro::Task<void> PlazaChatModel::saveMessage(PlazaMessage m, bool saved) {
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    try {
        co_await ::saveMessage(m_api, m.id, r, saved);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    co_await afterChange(r);
}

QCoro::Task<void> PlazaChatModel::openThread(PlazaMessage m) {
    m_selectedThread = m;
    m_threadReplies.clear();
    m_threadDraft.clear();
    m_threadNonce = newNonce();
    m_threadNonceText.clear();
    const quint64 generation = ++m_threadGeneration;
    emit threadChanged();
    emit sheetsChanged();
    notify();
    if (!m_selectedRoom) co_return;
    const QString r = *m_selectedRoom;
    QPointer<PlazaChatModel> self(this);
    m_threadLoading = true;
    notify();
    try {
        PlazaMessagePage page = co_await ::replies(m_api, m.id, r);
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
    if (generation == m_threadGeneration) m_threadLoading = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::sendThreadReply() {
    if (!m_selectedRoom || !m_selectedThread) co_return;
    const QString r = *m_selectedRoom;
    const QString body = m_threadDraft.trimmed();
    if (body.isEmpty() || m_threadSending) co_return;
    const QString parent = m_selectedThread->id;
    const quint64 generation = m_threadGeneration;
    QPointer<PlazaChatModel> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    const QString holdKey = ChatHolds::post(r, parent);
    // The last reply may have been posted: nothing more goes out until the thread read again
    // shows whether it was.
    if (holds->isHeld(holdKey)) {
        setError(postUnclearMessage());
        m_threadSending = true;
        emit threadChanged();
        notify();
        const quint64 stamp = holds->readStarted();
        try {
            PlazaMessagePage page = co_await ::replies(m_api, parent, r);
            if (!self) co_return;
            settlePosts(r, parent, page.messages, stamp);
            if (generation == m_threadGeneration && m_selectedRoom == r) m_threadReplies = std::move(page.messages);
        } catch (...) {
            if (!self) co_return;
            handle(std::current_exception());
        }
        m_threadSending = false;
        emit threadChanged();
        notify();
        co_return;
    }
    // The nonce belongs to the text it went out with: a retry of the same text keeps it (the
    // service drops a duplicate), a corrected text takes a new one (else the service would
    // drop the correction as the same message).
    if (!m_threadNonceText.isEmpty() && m_threadNonceText != body) m_threadNonce = newNonce();
    m_threadNonceText = body;
    const QString nonce = m_threadNonce;
    const qint64 newest = m_threadReplies.isEmpty() ? 0 : m_threadReplies.last().seq;
    const ChatHolds::Post post{body, {}, me(), newest, nonce};
    m_threadSending = true;
    emit threadChanged();
    notify();
    bool posted = false;
    std::exception_ptr failure;
    try {
        co_await ::send(m_api, body, r, nonce, parent, QList<PlazaOutgoingFile>());
        if (!self) co_return;
        posted = true;
        if (generation == m_threadGeneration) {
            // Only what was sent leaves the field: text typed while it went out stays.
            if (m_threadDraft.trimmed() == body) m_threadDraft.clear();
            m_threadNonce = newNonce();
            m_threadNonceText.clear();
        }
        PlazaMessagePage page = co_await ::replies(m_api, parent, r);
        if (!self) co_return;
        if (generation == m_threadGeneration && m_selectedRoom == r) m_threadReplies = std::move(page.messages);
        emit threadChanged();
        notify();
        co_await loadMessages();
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const bool unclear = !posted && plazaMayHaveHappened(failure);
        if (unclear && holds) ChatHolds::holdPost(*holds, holdKey, postUnclearMessage(), post);
        if (!self) co_return;
        handle(failure);
        if (unclear) {
            // The thread read again tells whether it arrived.
            const quint64 stamp = holds->readStarted();
            try {
                PlazaMessagePage page = co_await ::replies(m_api, parent, r);
                if (!self) co_return;
                settlePosts(r, parent, page.messages, stamp);
                if (generation == m_threadGeneration && m_selectedRoom == r) m_threadReplies = std::move(page.messages);
            } catch (...) {
                if (!self) co_return;
            }
        }
    }
    m_threadSending = false;
    emit threadChanged();
    notify();
}

QCoro::Task<void> PlazaChatModel::saveEdit() {
    if (!m_selectedRoom || !m_editing || !m_editing->version || m_savingEdit) co_return;
    const QString r = *m_selectedRoom;
    const PlazaMessage m = *m_editing;
    const QString body = m_editDraft.trimmed();
    if (body.isEmpty()) co_return;
    QPointer<PlazaChatModel> self(this);
    m_savingEdit = true;
    notify();
    std::exception_ptr failure;
    try {
        co_await ::editMessage(m_api, m.id, r, body, *m.version);
        if (!self) co_return;
        m_savingEdit = false;
        closeEdit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self) co_return;
        handle(failure);
        if (plazaMayHaveHappened(failure) && m_selectedRoom == r) {
            // The edit may have been saved: Save stays off until the room read again shows
            // the message; saved, the sheet closes (the message's version went up, so the same
            // edit sent again would be refused anyway).
            co_await loadMessages();
            if (!self) co_return;
            for (const PlazaMessage& now : m_messages)
                if (now.id == m.id && now.body.trimmed() == body && m_editing && m_editing->id == m.id) {
                    m_savingEdit = false;
                    closeEdit();
                    setError(QString());
                    co_return;
                }
        }
        m_savingEdit = false;
        notify();
        co_return;
    }
    co_await afterChange(r);
}

QCoro::Task<void> PlazaChatModel::deleteSelectedMessage() {
    if (!m_deleting || !m_selectedRoom || !m_deleting->version) co_return;
    const QString r = *m_selectedRoom;
    const PlazaMessage m = *m_deleting;
    m_deleting.reset();
    m_showingDelete = false;
    emit sheetsChanged();
    notify();
    QPointer<PlazaChatModel> self(this);
    std::exception_ptr failure;
    try {
        co_await ::deleteMessage(m_api, m.id, r, *m.version);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self) co_return;
        handle(failure);
        // It may have been deleted: the room read again shows it (the version it carried makes
        // a second delete of a deleted message a refusal).
        if (plazaMayHaveHappened(failure) && m_selectedRoom == r) co_await loadMessages();
        co_return;
    }
    if (!self) co_return;
    co_await afterChange(r);
}

// ---- room settings

QCoro::Task<void> PlazaChatModel::openRoomSettings() {
    if (!m_selectedRoom) co_return;
    const std::optional<PlazaRoom> r = room();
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
        m_people = std::move(team);
        // The sheet opens only for the room still open: the user may have moved on meanwhile.
        if (m_selectedRoom != id) co_return;
        m_settingsName = settings.name;
        m_settingsPrivate = settings.private_;
        m_settingsArchived = settings.archived;
        m_settingsMembers = QSet<QString>(settings.members.begin(), settings.members.end());
        m_roomSettings = std::move(settings);
        emit sheetsChanged();
        notify();
    } catch (...) {
        if (self && m_selectedRoom == id) handle(std::current_exception());
        else if (self) routeSignedOut(std::current_exception());
    }
}

QCoro::Task<void> PlazaChatModel::saveRoomSettings(std::optional<bool> archive) {
    if (!m_roomSettings || !canManageRoom() || m_savingSettings) co_return;
    const QString id = m_roomSettings->id;
    m_savingSettings = true;
    notify();
    QPointer<PlazaChatModel> self(this);
    // The reply belongs to this room's sheet: it closes that sheet only, and says nothing
    // over another room the user has moved to meanwhile.
    const auto stillShown = [this, id] { return m_roomSettings && m_roomSettings->id == id; };
    try {
        co_await ::saveRoomSettings(m_api, id, m_settingsName, m_settingsPrivate, archive.value_or(m_settingsArchived),
                                    setToList(m_settingsMembers));
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr failure = std::current_exception();
        m_savingSettings = false;
        if (stillShown()) {
            // The whole settings go out each time, so saving again after an unclear answer
            // writes the same thing once more.
            handle(failure);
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
    QPointer<PlazaChatModel> self(this);
    try {
        QList<PlazaChatPerson> team = co_await ::chatPeople(m_api);
        if (!self) co_return;
        m_people = std::move(team);
    } catch (...) {
        if (self) handle(std::current_exception());
        co_return;
    }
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
    if (held) co_await reloadRooms();
}

QCoro::Task<void> PlazaChatModel::readRooms() {
    QPointer<PlazaChatModel> self(this);
    const quint64 stamp = m_api.holds().readStarted();
    QList<PlazaRoom> list = co_await ::rooms(m_api);
    if (!self) throw PlazaCancelled();
    m_rooms = std::move(list);
    settleRoomHolds(stamp);
}

void PlazaChatModel::settleRoomHolds(quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    const std::optional<ChatHolds::RoomCreation> creation = ChatHolds::heldRoom(holds, ChatHolds::newRoom());
    if (const std::optional<QString> made = ChatHolds::settleRoom(holds, ChatHolds::newRoom(), m_rooms, stamp)) {
        if (m_showingNewRoom && !m_creatingRoom) {
            if (creation && creation->kind != QLatin1String("channel")) {
                // A direct message is found again whenever it is asked for: nothing to tell.
                m_createNote.clear();
            } else if (made->isEmpty()) {
                m_createNote = createNotMadeMessage();
            } else {
                // It was made: the sheet has done its work, as after a clear answer.
                closeNewRoom();
                m_createNote.clear();
                setSelectedRoom(*made);
            }
        }
    }
    const std::optional<ChatHolds::RoomCreation> meeting = ChatHolds::heldRoom(holds, ChatHolds::meeting());
    if (const std::optional<QString> made = ChatHolds::settleRoom(holds, ChatHolds::meeting(), m_rooms, stamp)) {
        // The same people meet in the room the lost answer made, whatever its name.
        if (!made->isEmpty() && meeting) m_meetingRooms.insert(meeting->person, *made);
        if (m_showingMeeting && !m_startingMeeting) {
            if (meeting && meeting->kind != QLatin1String("channel")) m_meetingNote.clear();
            else m_meetingNote = made->isEmpty() ? meetingNotMadeMessage() : meetingMadeMessage();
        }
        emit sheetsChanged();
    }
    notify();
}

void PlazaChatModel::settlePosts(const QString& room, const std::optional<QString>& parent, const QList<PlazaMessage>& page,
                                 quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    const QString key = ChatHolds::post(room, parent);
    const std::optional<ChatHolds::Post> sent = ChatHolds::heldPost(holds, key);
    const std::optional<bool> posted = ChatHolds::settlePost(holds, key, page, stamp);
    if (!posted || !sent) return;
    if (!parent) m_postOutcomes.insert(room, *posted);
    if (m_error == postUnclearMessage()) m_error.clear();
    if (*posted) {
        // It arrived: what it sent leaves the composer, as after a clear answer.
        if (parent) {
            if (m_selectedRoom == room && m_selectedThread && m_selectedThread->id == *parent) {
                if (m_threadDraft.trimmed() == sent->body) m_threadDraft.clear();
                if (m_threadNonce == sent->nonce) {
                    m_threadNonce = newNonce();
                    m_threadNonceText.clear();
                }
                emit threadChanged();
            }
        } else if (m_selectedRoom == room) {
            if (sent->body.isEmpty() && sent->files.size() == 1 && m_files.isEmpty()) {
                // A GIF: the picker and a "/gif" draft are done.
                if (ChatRules::gifQuery(m_draft)) m_draft.clear();
                if (m_gifQuery) closeGifPicker();
                for (auto it = m_gifNonces.begin(); it != m_gifNonces.end();)
                    it = it.value() == sent->nonce ? m_gifNonces.erase(it) : std::next(it);
            } else {
                if (m_draft.trimmed() == sent->body) m_draft.clear();
                if (fileNames(m_files) == sent->files) m_files.clear();
            }
            if (m_retryNonce == sent->nonce) {
                m_retryNonce.clear();
                m_retrySignature.clear();
            }
        }
    }
    notify();
}

bool PlazaChatModel::postHeld() const {
    return m_selectedRoom && m_api.holds().isHeld(ChatHolds::post(*m_selectedRoom));
}

bool PlazaChatModel::threadPostHeld() const {
    return m_selectedRoom && m_selectedThread && m_api.holds().isHeld(ChatHolds::post(*m_selectedRoom, m_selectedThread->id));
}

QCoro::Task<void> PlazaChatModel::reloadRooms() {
    QPointer<PlazaChatModel> self(this);
    try {
        co_await readRooms();
        if (!self) co_return;
        notify();
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

bool PlazaChatModel::createHeld() const { return m_api.holds().isHeld(ChatHolds::newRoom()); }

QCoro::Task<void> PlazaChatModel::createRoom() {
    if (m_creatingRoom) co_return;
    if (createHeld()) {
        // Refused until a room list shows whether the first one was made; read it now.
        m_createNote = createUnclearMessage();
        notify();
        co_await reloadRooms();
        co_return;
    }
    m_creatingRoom = true;
    m_createNote.clear();
    notify();
    const bool direct = m_newRoomKind == QLatin1String("Direct message");
    const ChatHolds::RoomCreation sent{direct ? QStringLiteral("dm") : QStringLiteral("channel"),
                                       direct ? QString() : m_newRoomName.trimmed(), direct ? m_newRoomPerson : QString()};
    QPointer<PlazaChatModel> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    std::exception_ptr failure;
    bool made = false;
    try {
        PlazaCreatedID created;
        if (direct)
            created = co_await ::createDirectRoom(m_api, m_newRoomPerson);
        else
            created = co_await ::createChannel(m_api, m_newRoomName.trimmed(), m_newRoomPrivate, setToList(m_newRoomMembers));
        if (!self) co_return;
        made = true;
        closeNewRoom();
        co_await readRooms();
        if (!self) co_return;
        setSelectedRoom(created.id);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool unclear = failure && !made && plazaMayHaveHappened(failure);
    // Held on the client, so a sheet opened again (or the page left) still refuses it.
    if (unclear && holds) ChatHolds::holdRoom(*holds, ChatHolds::newRoom(), createUnclearMessage(), sent);
    if (!self) co_return;
    if (failure) {
        // An unclear answer is told by the sheet's note while it is open; anything else, or
        // with the sheet gone, by the page.
        if (!unclear || !m_showingNewRoom) handle(failure);
        if (unclear) {
            if (m_showingNewRoom) m_createNote = createUnclearMessage();
            m_creatingRoom = false;
            // The room list read now tells whether it was made.
            co_await reloadRooms();
            if (!self) co_return;
        }
    }
    m_creatingRoom = false;
    notify();
}

QCoro::Task<void> PlazaChatModel::loadTeam() {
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
    try {
        const PlazaCreatedID created = co_await ::createDirectRoom(m_api, person.id);
        if (!self) co_return;
        setShowingTeam(false);
        QList<PlazaRoom> list = co_await ::rooms(m_api);
        if (!self) co_return;
        m_rooms = std::move(list);
        setSelectedRoom(created.id);
        notify();
    } catch (...) {
        if (self) handle(std::current_exception());
    }
}

// ---- calls

QCoro::Task<void> PlazaChatModel::startQuickMeeting() {
    const QList<QString> picked = setToList(m_meetPick);
    if (picked.isEmpty() || m_startingMeeting) co_return;
    if (meetingHeld()) {
        // Refused until a room list shows whether the last start made its room; read it now.
        m_meetingNote = meetingUnclearMessage();
        notify();
        co_await reloadRooms();
        co_return;
    }
    m_startingMeeting = true;
    m_meetingNote.clear();
    notify();
    QPointer<PlazaChatModel> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    const QString picks = sortedKey(picked);
    QString roomID;
    // What the creation that may have happened sent, for the hold.
    ChatHolds::RoomCreation sent{QString(), QString(), picks};
    std::exception_ptr failure;
    try {
        if (picked.size() == 1) {
            sent.kind = QStringLiteral("dm");
            roomID = (co_await ::createDirectRoom(m_api, picked.first())).id;
        } else {
            QList<QString> names;
            for (const QString& id : picked)
                for (const PlazaChatPerson& p : m_people)
                    if (p.id == id) {
                        names.append(p.name);
                        break;
                    }
            const QString mine = m_api.session() ? m_api.session()->name : QString();
            const QString name = ChatRules::meetingChannelName(mine, names);
            for (const PlazaRoom& r : m_rooms)
                if (ChatRules::isChannel(r) && r.name == name) {
                    roomID = r.id;
                    break;
                }
            // A start whose answer was lost made this room for the same people.
            if (roomID.isEmpty() && m_meetingRooms.contains(picks))
                for (const PlazaRoom& r : m_rooms)
                    if (r.id == m_meetingRooms.value(picks)) roomID = r.id;
            if (roomID.isEmpty()) {
                sent.kind = QStringLiteral("channel");
                sent.name = name;
                try {
                    roomID = (co_await ::createChannel(m_api, name, true, picked)).id;
                } catch (...) {
                    // Only a refusal the service states (a taken name) is retried under the
                    // second name; after an unclear answer the channel may exist already.
                    const std::exception_ptr e = std::current_exception();
                    if (plazaMayHaveHappened(e) || isSignedOut(e) || isCancellation(e)) throw;
                }
                if (!self) co_return;
                if (roomID.isEmpty()) {
                    sent.name = ChatRules::meetingFallbackName(name, m_now().toMSecsSinceEpoch());
                    roomID = (co_await ::createChannel(m_api, sent.name, true, picked)).id;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const bool unclear = failure && !sent.kind.isEmpty() && plazaMayHaveHappened(failure);
    // Held on the client: opening the sheet again, or leaving the page, keeps it.
    if (unclear && holds) ChatHolds::holdRoom(*holds, ChatHolds::meeting(), meetingUnclearMessage(), sent);
    if (!self) co_return;
    if (failure) {
        // An unclear answer is told by the sheet's note; anything else by the page.
        if (!unclear) handle(failure);
        if (unclear) {
            m_meetingNote = meetingUnclearMessage();
            emit sheetsChanged();
            m_startingMeeting = false;
            // The room list read now tells whether the room was made.
            co_await reloadRooms();
            if (!self) co_return;
        }
        m_startingMeeting = false;
        notify();
        co_return;
    }
    try {
        co_await readRooms();
        if (!self) co_return;
        setSelectedRoom(roomID);
        m_showingMeeting = false;
        m_meetPick.clear();
        m_meetingNote.clear();
        emit sheetsChanged();
        notify();
        if (m_huddle) co_await m_huddle->join(roomID, QStringList(picked.begin(), picked.end()));
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        handle(std::current_exception());
    }
    m_startingMeeting = false;
    notify();
}

bool PlazaChatModel::meetingHeld() const { return m_api.holds().isHeld(ChatHolds::meeting()); }

QCoro::Task<void> PlazaChatModel::joinHuddle(QString room) {
    if (!m_huddle) co_return;
    co_await m_huddle->join(room, {});
}

QCoro::Task<void> PlazaChatModel::startVideoCall(QString room) {
    if (!m_huddle) co_return;
    QPointer<PlazaHuddleEngine> huddle(m_huddle);
    if (huddle->roomID() == room) {
        co_await huddle->toggleCamera();
        co_return;
    }
    co_await huddle->join(room, {});
    if (!huddle) co_return;
    if (huddle->roomID() == room && !huddle->cameraOn()) co_await huddle->toggleCamera();
}
