#include "mailbox/mailbox_model.h"

#include "api/agent.h"
#include "api/errors.h"
#include "api/mail.h"
#include "api/native_auth.h"
#include "api/plaza_api.h"
#include "api/quill_run.h"
#include "mail/mail_reader_task.h"
#include "mail/mail_text.h"
#include "mail/reader/mail_html.h"
#include "mail/view/mail_picture.h"
#include "mailbox/mail_address.h"
#include "mailbox/mail_failure.h"
#include "mailbox/mail_send_hold.h"
#include "api/write_holds.h"
#include "screenkit/settle.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace {

using plaza::mailbox::failureText;
using plaza::mailbox::lostSession;

// What a thread action sets, as its flight names it: a pin and a snooze are one flight whatever
// their value; each label is its own.
QString mailActionName(const PlazaMailAction& action) {
    switch (action.kind) {
    case PlazaMailAction::pin: return QStringLiteral("pin");
    case PlazaMailAction::snooze: return QStringLiteral("snooze");
    case PlazaMailAction::label: return QStringLiteral("label/") + action.labelName;
    case PlazaMailAction::done: return QStringLiteral("done");
    case PlazaMailAction::trash: return QStringLiteral("trash");
    case PlazaMailAction::untrash: return QStringLiteral("untrash");
    case PlazaMailAction::unread: return QStringLiteral("unread");
    case PlazaMailAction::inbox: return QStringLiteral("inbox");
    }
    return QStringLiteral("modify");
}
using plaza::mailbox::newSendKey;

// The pictures a message's document carries as bytes, to decode.
QList<plaza::mailpicture::Job> embeddedJobs(const QString& messageID, const PlazaMailDocument& document) {
    QList<plaza::mailpicture::Job> out;
    QList<PlazaMailImage> images = PlazaMailHTML::images(document.blocks);
    images += PlazaMailHTML::images(document.quoted);
    for (const PlazaMailImage& image : images)
        if (image.source.kind == PlazaMailImageSource::embedded) out.append({messageID, image.key(), image.source.data});
    return out;
}

// The pixels held by the pictures of every message but `except`.
qint64 pixelsHeld(const QHash<QString, PlazaMailLoadedImages>& loaded, const QString& except = {}) {
    qint64 n = 0;
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it)
        if (it.key() != except) n += plaza::mailpicture::pixels(it.value());
    return n;
}

// The service's name for the attachment as one safe file name, with an extension that matches
// its type when it has none.
QString saveName(const PlazaMailAttachment& attachment) {
    QString name = PlazaFileDialogs::safeFileName(attachment.name, QStringLiteral("attachment"));
    if (QFileInfo(name).suffix().isEmpty() && attachment.mime) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(*attachment.mime);
        if (type.isValid() && !type.preferredSuffix().isEmpty()) name += u'.' + type.preferredSuffix();
    }
    return name;
}

}  // namespace

PlazaMailboxModel::PlazaMailboxModel(PlazaAPI& api, Services services, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_services(services), m_signedOut(std::move(signedOut)), m_sendKey(newSendKey()) {
    m_checkTimer.setSingleShot(true);
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        if (m_showingCompose) spawn(checkComposerHold());
    });
    // A held send belongs to the message, not to this screen: any read that tells about it
    // (the reader's, the composer's, another screen's) is shown here.
    PlazaWriteHolds& holds = m_api.holds();
    QObject::connect(&holds, &PlazaWriteHolds::settled, this, &PlazaMailboxModel::applySendReading);
    // The draft card follows its send: on its way, held, gone out.
    QObject::connect(&holds, &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("mail.draft.send/"))) emit draftsChanged();
    });
}

PlazaMailboxModel::~PlazaMailboxModel() { cancelParse(); }

void PlazaMailboxModel::cancelParse() {
    if (m_parseCancel) m_parseCancel->store(true);
    m_parseCancel.reset();
    m_parseThreadID.clear();
}

const QList<PlazaMailFolder>& PlazaMailboxModel::folders() {
    static const QList<PlazaMailFolder> table{
        {QStringLiteral("smart"), QStringLiteral("Inbox"), QStringLiteral("tray")},
        {QStringLiteral("pinned"), QStringLiteral("Pinned"), QStringLiteral("pin")},
        {QStringLiteral("sent"), QStringLiteral("Sent"), QStringLiteral("paperplane")},
        {QStringLiteral("drafts"), QStringLiteral("Drafts"), QStringLiteral("square.and.pencil")},
        {QStringLiteral("done"), QStringLiteral("Done"), QStringLiteral("checkmark.circle")},
        {QStringLiteral("all"), QStringLiteral("All Mail"), QStringLiteral("envelope")},
        {QStringLiteral("trash"), QStringLiteral("Trash"), QStringLiteral("trash")},
    };
    return table;
}

QUrl PlazaMailboxModel::gmailAddress() { return QUrl(QStringLiteral("https://mail.google.com/mail/")); }

void PlazaMailboxModel::spawn(QCoro::Task<void>&& task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

// ---------------------------------------------------------------------------------------
// Derived values

const PlazaMailDocument* PlazaMailboxModel::document(const QString& messageID) const {
    const auto it = m_documents.constFind(messageID);
    return it == m_documents.constEnd() ? nullptr : &*it;
}

bool PlazaMailboxModel::showsImagesBar(const QString& messageID) const {
    const PlazaMailDocument* d = document(messageID);
    if (!d) return false;
    if (d->remoteImageURLs().isEmpty() && d->cidReferences().isEmpty()) return false;
    return imageLoad(messageID).state != PlazaMailImageLoad::State::shown;
}

QString PlazaMailboxModel::folderTitle() const {
    for (const PlazaMailFolder& f : folders())
        if (f.id == m_folder) return f.title;
    return QStringLiteral("Mail");
}

bool PlazaMailboxModel::canCompose() const { return m_status && m_status->gmail && m_status->sending; }

QList<const PlazaMailSection*> PlazaMailboxModel::visibleSections() const {
    QList<const PlazaMailSection*> out;
    if (!m_inbox) return out;
    for (const PlazaMailSection& s : m_inbox->sections)
        if (!s.threads.isEmpty()) out.append(&s);
    return out;
}

std::optional<QString> PlazaMailboxModel::listSummary() const {
    if (!m_inbox) return std::nullopt;
    int n = 0, u = 0;
    for (const PlazaMailSection& s : m_inbox->sections)
        for (const PlazaMailCard& c : s.threads) {
            ++n;
            if (c.unread) ++u;
        }
    if (n == 0) return std::nullopt;
    const QString total = n == 1 ? QStringLiteral("1 conversation") : QString::number(n) + QStringLiteral(" conversations");
    return u == 0 ? total : QString::number(u) + QStringLiteral(" unread · ") + total;
}

int PlazaMailboxModel::unreadCount() const {
    if (m_folder != QLatin1String("smart") || searchActive() || !m_inbox) return 0;
    int u = 0;
    for (const PlazaMailSection& s : m_inbox->sections)
        for (const PlazaMailCard& c : s.threads)
            if (c.unread) ++u;
    return u;
}

bool PlazaMailboxModel::mayOrganise(const PlazaMailThread& thread) const {
    return !thread.readOnly && m_status && m_status->organize;
}

bool PlazaMailboxModel::maySend(const PlazaMailThread& thread) const {
    return !thread.readOnly && m_status && m_status->sending;
}

bool PlazaMailboxModel::isPinned(const QString& threadID) const {
    if (!m_inbox) return false;
    for (const PlazaMailSection& s : m_inbox->sections)
        for (const PlazaMailCard& c : s.threads)
            if (c.id == threadID) return c.pinned;
    return false;
}

int PlazaMailboxModel::trackerCount(const PlazaMailThread& thread) const {
    int n = 0;
    for (const PlazaMailMessage& m : thread.messages)
        if (const PlazaMailDocument* d = document(m.id)) n += d->blockedTrackers;
    return n;
}

QString PlazaMailboxModel::subjectTooltip(const PlazaMailThread& thread) const {
    const QString subject = thread.subject.isEmpty() ? QStringLiteral("(No subject)") : thread.subject;
    const int n = trackerCount(thread);
    if (n < 1) return subject;
    return subject + QStringLiteral(" · ") + QString::number(n) + QStringLiteral(" tracker") +
           (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" blocked");
}

QDateTime PlazaMailboxModel::now() const {
    return m_services.clock ? m_services.clock->now().toLocalTime() : QDateTime::currentDateTime();
}

QString PlazaMailboxModel::signatureBlock() const {
    return PlazaMailText::signatureBlock(m_api.session() ? m_api.session()->name : QString());
}

QList<QString> PlazaMailboxModel::cardIDs() const {
    QList<QString> ids;
    if (!m_inbox) return ids;
    for (const PlazaMailSection& s : m_inbox->sections)
        for (const PlazaMailCard& c : s.threads) ids.append(c.id);
    return ids;
}

std::optional<PlazaMailReplyDraft> PlazaMailboxModel::replyDraft(const QString& threadID) const {
    for (const PlazaMailReplyDraft& d : m_replyDrafts)
        if (d.threadId == threadID) return d;
    return std::nullopt;
}

bool PlazaMailboxModel::isReady(const PlazaMailReplyDraft& draft) {
    return draft.status == QLatin1String("ready") && !draft.draft.isEmpty();
}

QString PlazaMailboxModel::composerTitle() const {
    if (!m_subject.isEmpty()) return m_subject;
    return m_replyThreadID ? QStringLiteral("Reply") : QStringLiteral("New message");
}

QList<QString> PlazaMailboxModel::recipients(const QString& line) {
    QList<QString> out;
    for (const QString& piece : line.split(u',', Qt::SkipEmptyParts)) {
        const QString address = piece.trimmed();
        if (!address.isEmpty()) out.append(address);
    }
    return out;
}

bool PlazaMailboxModel::canSend(bool trimBody) const {
    if (m_sending || m_queued) return false;
    if (recipients(m_recipient).isEmpty() || m_subject.isEmpty()) return false;
    return trimBody ? !m_draft.trimmed().isEmpty() : !m_draft.isEmpty();
}

QList<QPair<QString, QDateTime>> PlazaMailboxModel::snoozeTimes() const {
    return PlazaMailText::snoozeTimes(now(), QTimeZone::systemTimeZone());
}

// ---------------------------------------------------------------------------------------
// The list

void PlazaMailboxModel::start() {
    spawn(reload());
    spawn(loadDrafts());
    spawn([](QPointer<PlazaMailboxModel> self) -> QCoro::Task<void> {
        QList<PlazaMailLabel> labels;
        try {
            labels = co_await mailLabels(self->m_api);
        } catch (...) {
        }
        if (!self) co_return;
        self->m_labels = labels;
        emit self->labelsChanged();
    }(this));
}

void PlazaMailboxModel::setListLoading(bool on) {
    m_listLoads += on ? 1 : -1;
    const bool loading = m_listLoads > 0;
    if (loading == m_listLoading) return;
    m_listLoading = loading;
    emit listChanged();
}

QCoro::Task<void> PlazaMailboxModel::reload() {
    QPointer<PlazaMailboxModel> self(this);
    m_listError.clear();
    setListLoading(true);
    emit listChanged();
    const QString folder = m_folder;
    std::exception_ptr error;
    try {
        const PlazaMailStatus status = co_await mailStatus(m_api);
        if (!self) co_return;
        m_status = status;
        emit listChanged();
        if (!status.gmail) {
            m_inbox.reset();
            m_cursor.reset();
            setListLoading(false);
            emit listChanged();
            co_return;
        }
        const QString query = m_search.trimmed();
        // (Each await stands in a statement of its own: GCC miscompiles awaits inside ?:.)
        PlazaMailInbox inbox;
        if (query.isEmpty()) inbox = co_await mailInbox(m_api, folder);
        else inbox = co_await mailSearch(m_api, query);
        if (!self) co_return;
        if (m_folder == folder && m_search.trimmed() == query) {
            m_inbox = inbox;
            m_cursor = inbox.nextCursor;
            emit listChanged();
            if (m_selectedID) co_await loadThread(m_selectedID);
            if (!self) co_return;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // A failure for a folder no longer shown is not shown either.
    if (const auto text = failureText(error, m_signedOut); text && m_folder == folder) m_listError = *text;
    setListLoading(false);
    emit listChanged();
}

QCoro::Task<void> PlazaMailboxModel::loadMore() {
    if (!m_cursor || searchActive() || m_loadingMore) co_return;
    QPointer<PlazaMailboxModel> self(this);
    m_loadingMore = true;
    emit listChanged();
    const QString folder = m_folder;
    std::exception_ptr error;
    try {
        const PlazaMailInbox page = co_await mailInbox(m_api, folder, m_cursor);
        if (!self) co_return;
        if (m_folder == folder && !searchActive()) {
            // Cards already listed (the mailbox moved between pages) are not listed twice.
            QSet<QString> listed;
            QList<PlazaMailSection> sections = m_inbox ? m_inbox->sections : QList<PlazaMailSection>();
            for (const PlazaMailSection& s : sections)
                for (const PlazaMailCard& c : s.threads) listed.insert(c.id);
            for (const PlazaMailSection& incoming : page.sections) {
                QList<PlazaMailCard> fresh;
                for (const PlazaMailCard& c : incoming.threads)
                    if (!listed.contains(c.id)) {
                        listed.insert(c.id);
                        fresh.append(c);
                    }
                auto it = std::find_if(sections.begin(), sections.end(),
                                       [&](const PlazaMailSection& s) { return s.id == incoming.id; });
                if (it != sections.end()) {
                    it->threads += fresh;
                    it->title = incoming.title;
                } else {
                    PlazaMailSection added = incoming;
                    added.threads = fresh;
                    sections.append(added);
                }
            }
            m_inbox = PlazaMailInbox{sections, page.nextCursor};
            m_cursor = page.nextCursor;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (const auto text = failureText(error, m_signedOut)) m_listError = *text;
    m_loadingMore = false;
    emit listChanged();
}

QCoro::Task<void> PlazaMailboxModel::connect() {
    QPointer<PlazaMailboxModel> self(this);
    m_connecting = true;
    emit listChanged();
    std::exception_ptr error;
    try {
        const QUrl start = co_await startGoogleConnection(m_api, QStringLiteral("mail"));
        if (!self) co_return;
        if (!m_services.auth) throw PlazaAPIError::server(QStringLiteral("Google connection did not finish. Try again."));
        co_await m_services.auth->connectGoogle(start, QStringLiteral("mail"));
        if (!self) co_return;
        co_await reload();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (const auto text = failureText(error, m_signedOut)) m_listError = *text;
    m_connecting = false;
    emit listChanged();
}

void PlazaMailboxModel::setFolder(const QString& folder) {
    if (folder == m_folder) return;
    cancelParse();
    m_folder = folder;
    m_search.clear();
    m_selectedID.reset();
    m_thread.reset();
    m_threadError.clear();
    emit listChanged();
    emit selectionChanged();
    emit readerChanged();
    spawn(reload());
}

void PlazaMailboxModel::chooseFolder(const QString& folder) {
    if (folder != m_folder) {
        setFolder(folder);
    } else if (!m_search.isEmpty()) {
        m_search.clear();
        emit listChanged();
        spawn(reload());
    }
}

void PlazaMailboxModel::chooseMailbox(const QString& folder) {
    const bool hadSearch = !m_search.isEmpty();
    m_search.clear();
    m_searchOpen = false;
    if (folder != m_folder) {
        setFolder(folder);
        return;
    }
    emit listChanged();
    if (hadSearch) spawn(reload());
}

void PlazaMailboxModel::setSearch(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    emit listChanged();
}

void PlazaMailboxModel::submitSearch() { spawn(reload()); }

void PlazaMailboxModel::clearSearch() {
    m_search.clear();
    emit listChanged();
    spawn(reload());
}

void PlazaMailboxModel::toggleSearch() {
    m_searchOpen = !m_searchOpen;
    const bool clear = !m_searchOpen && !m_search.isEmpty();
    if (clear) m_search.clear();
    emit listChanged();
    if (clear) spawn(reload());
}

void PlazaMailboxModel::select(const std::optional<QString>& threadID) {
    if (threadID == m_selectedID) return;
    cancelParse();
    m_selectedID = threadID;
    m_askNote.clear();
    emit selectionChanged();
    emit askChanged();
    spawn(loadThread(threadID));
}

bool PlazaMailboxModel::step(int delta) {
    // The order the list shows: sections, then days newest first, cards in server order.
    QList<QString> ids;
    const QDateTime today = now();
    for (const PlazaMailSection* s : visibleSections()) {
        const auto groups = PlazaMailText::dayGroups(
            s->threads, [](const PlazaMailCard& c) { return c.lastMs; }, today, QTimeZone::systemTimeZone());
        for (const auto& g : groups)
            for (const PlazaMailCard& c : g.second) ids.append(c.id);
    }
    if (ids.isEmpty()) return false;
    const qsizetype at = m_selectedID ? ids.indexOf(*m_selectedID) : -1;
    const qsizetype next = at < 0 ? 0 : std::clamp<qsizetype>(at + delta, 0, ids.size() - 1);
    select(ids[next]);
    return true;
}

void PlazaMailboxModel::refresh() {
    spawn([](QPointer<PlazaMailboxModel> self) -> QCoro::Task<void> {
        co_await self->reload();
        if (!self) co_return;
        co_await self->loadDrafts();
    }(this));
}

PlazaMailboxModel::LinkResult PlazaMailboxModel::handleLink(const QUrl& url) {
    const PlazaMailHTML::LinkDecision decision = PlazaMailHTML::linkDecision(url);
    switch (decision.kind) {
    case PlazaMailHTML::LinkDecision::open:
        if (m_services.urls) m_services.urls->open(decision.url);
        return LinkResult::open;
    case PlazaMailHTML::LinkDecision::confirm:
        m_pendingLink = decision.url;
        emit pendingLinkChanged();
        return LinkResult::handled;
    case PlazaMailHTML::LinkDecision::block: break;
    }
    return LinkResult::discarded;
}

void PlazaMailboxModel::confirmPendingLink(const QUrl& url, bool open) {
    // The answer is about the address the question named; a newer question is left alone.
    if (m_pendingLink == url) {
        m_pendingLink.reset();
        emit pendingLinkChanged();
    }
    if (open && m_services.urls) m_services.urls->open(url);
}

void PlazaMailboxModel::openGmail() {
    if (m_services.urls) m_services.urls->open(gmailAddress());
}

// ---------------------------------------------------------------------------------------
// The reader

QCoro::Task<void> PlazaMailboxModel::loadThread(std::optional<QString> id) {
    QPointer<PlazaMailboxModel> self(this);
    if (!id) {
        m_thread.reset();
        m_threadError.clear();
        emit readerChanged();
        co_return;
    }
    const bool refresh = m_thread && m_thread->id == *id;
    if (!refresh) m_thread.reset();
    m_threadError.clear();
    m_actionError.clear();
    emit readerChanged();

    PlazaMailThread fetched;
    std::exception_ptr error;
    PlazaAPI& api = m_api;
    const qint64 settle = m_sendSettleMs;
    // A read that started after an unclear send can tell whether the reply went out.
    const quint64 stamp = api.holds().readStarted();
    try {
        fetched = co_await mailThread(api, *id);
    } catch (...) {
        error = std::current_exception();
    }
    // The thread tells the sends held on it, whichever thread is shown now.
    if (!error) plaza::mailbox::readThread(api.holds(), fetched, stamp, settle);
    if (!self) co_return;
    if (error) {
        // A thread no longer selected shows no error.
        if (const auto text = failureText(error, m_signedOut); text && m_selectedID == id) {
            m_threadError = *text;
            emit readerChanged();
        }
        co_return;
    }
    if (m_selectedID != id) co_return;

    // One cancel flag for the thread being read: leaving it stops this parse.
    if (!m_parseCancel || m_parseThreadID != *id) {
        cancelParse();
        m_parseCancel = plaza::mailreader::newCancelFlag();
        m_parseThreadID = *id;
    }
    const plaza::mailreader::CancelFlag cancel = m_parseCancel;
    const QHash<QString, PlazaMailDocument> parsed = co_await plaza::mailreader::parseThread(fetched.messages, cancel);
    if (!self || cancel->load() || m_selectedID != id) co_return;

    // Embedded pictures are decoded on a worker thread, within the pixel budgets.
    const bool keep = refresh && m_thread && m_thread->id == *id;
    QList<plaza::mailpicture::Job> jobs;
    for (const PlazaMailMessage& m : fetched.messages)
        if (!keep || !m_loadedImages.contains(m.id)) jobs += embeddedJobs(m.id, parsed.value(m.id));
    const qint64 held = keep ? pixelsHeld(m_loadedImages) : 0;
    // Awaited in a statement of its own: a co_await inside a conditional expression is
    // miscompiled by GCC (the awaited result is destroyed twice).
    plaza::mailpicture::Decoded decoded;
    if (!jobs.isEmpty())
        decoded = co_await plaza::mailpicture::decodeLater(jobs, plaza::mailpicture::kMessagePixels,
                                                           plaza::mailpicture::kTotalPixels - held, cancel);
    if (!self || cancel->load() || m_selectedID != id) co_return;

    if (refresh && m_thread && m_thread->id == *id) {
        for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
            if (!m_documents.contains(it.key())) m_documents.insert(it.key(), it.value());
        for (const PlazaMailMessage& m : fetched.messages)
            if (!m_loadedImages.contains(m.id)) m_loadedImages.insert(m.id, decoded.value(m.id));
    } else {
        m_documents = parsed;
        m_loadedImages.clear();
        for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
            m_loadedImages.insert(it.key(), decoded.value(it.key()));
        m_imageLoads.clear();
        m_quotedOpen.clear();
        m_fullLength.clear();
        m_expanded.clear();
        for (const PlazaMailMessage& m : fetched.messages)
            if (m.unread) m_expanded.insert(m.id);
        if (!fetched.messages.isEmpty()) m_expanded.insert(fetched.messages.back().id);
    }
    m_thread = fetched;
    emit readerChanged();
}

QCoro::Task<void> PlazaMailboxModel::showEntire(PlazaMailMessage message) {
    QPointer<PlazaMailboxModel> self(this);
    const QString id = message.id;
    if (!m_thread || !m_parseCancel) co_return;
    const plaza::mailreader::CancelFlag cancel = m_parseCancel;
    const PlazaMailDocument document = co_await plaza::mailreader::parseEntire(std::move(message), cancel);
    // A thread left meanwhile drops the result (its parse was stopped).
    if (!self || cancel->load()) co_return;
    m_documents.insert(id, document);
    m_fullLength.insert(id);
    emit readerChanged();
}

void PlazaMailboxModel::toggleExpanded(const QString& messageID) {
    if (!m_expanded.remove(messageID)) m_expanded.insert(messageID);
    emit readerChanged();
}

void PlazaMailboxModel::toggleQuoted(const QString& messageID) {
    if (!m_quotedOpen.remove(messageID)) m_quotedOpen.insert(messageID);
    emit readerChanged();
}

void PlazaMailboxModel::copySenderAddress(const PlazaMailMessage& message) {
    if (m_services.clipboard) m_services.clipboard->setText(message.from.email);
}

void PlazaMailboxModel::closeThread() {
    cancelParse();
    m_selectedID.reset();
    m_thread.reset();
    emit selectionChanged();
    emit readerChanged();
}

// ---------------------------------------------------------------------------------------
// Thread actions

QCoro::Task<void> PlazaMailboxModel::perform(PlazaMailAction action, QString threadID) {
    // The same action on the same thread goes one at a time: a second press while it is on
    // its way sends nothing.
    PlazaWriteFlight flight(m_api.holds(), plaza::mailbox::threadActionWrite(threadID, mailActionName(action)));
    if (!flight) co_return;
    QPointer<PlazaMailboxModel> self(this);
    m_actionError.clear();
    emit readerChanged();
    const QList<QString> before = cardIDs();
    const std::exception_ptr error = co_await plazaSettle(performMailAction(m_api, action, threadID));
    flight.land(error);
    if (!self) co_return;
    if (error) {
        // The action may have been done: the list shows the mailbox as it is now (a repeat of
        // these actions sets the same state, so nothing is held).
        const bool unclear = plazaMayHaveHappened(error);
        if (const auto text = failureText(error, m_signedOut); text && m_selectedID == threadID) {
            m_actionError = unclear ? *text + QStringLiteral(" It may still have been made: the list was read again.") : *text;
            emit readerChanged();
        }
        if (unclear) spawn(reload());
        co_return;
    }
    co_await reload();
    if (!self) co_return;
    const std::optional<QString> next = PlazaMailAction::nextSelection(m_selectedID, before, cardIDs());
    if (next != m_selectedID) {
        m_thread.reset();
        emit readerChanged();
        select(next);
    } else if (action.kind == PlazaMailAction::unread && m_selectedID == threadID) {
        cancelParse();
        m_thread.reset();
        m_selectedID.reset();
        emit selectionChanged();
        emit readerChanged();
    }
}

void PlazaMailboxModel::openComposition(QString recipient, QString subject, QString draft,
                                        std::optional<QString> replyThread, std::optional<QString> replyMessage,
                                        std::optional<QStringList> threadMessages) {
    ++m_composition;
    m_sendBefore = std::move(threadMessages);
    m_recipient = std::move(recipient);
    m_subject = std::move(subject);
    m_draft = std::move(draft);
    m_replyThreadID = std::move(replyThread);
    m_replyMessageID = std::move(replyMessage);
    m_attachedFiles.clear();
    m_composeError.clear();
    m_sendKey = newSendKey();
    m_queued.reset();
    m_queuedDraft.reset();
    m_queuedRecipients.clear();
    m_sending = false;
    m_undoing = false;
    m_generating = false;
    m_composerMinimized = false;
    m_showingCompose = true;
    m_sentWith.clear();
    m_checkTimer.stop();
    // A message of the same thread (or a new message) whose send is unclear holds this one too.
    if (const auto hold = m_api.holds().held(composerHoldKey())) {
        m_composeError = hold->notice;
        scheduleComposerCheck();
    }
    // A new message is told apart from the threads Sent holds already.
    if (!m_replyThreadID) spawn(readSentBefore());
    emit composerChanged();
    emit askChanged();
}

QCoro::Task<void> PlazaMailboxModel::readSentBefore() {
    QPointer<PlazaMailboxModel> self(this);
    const quint64 composition = m_composition;
    const auto [ids, error] = co_await plazaSettle(plaza::mailbox::sentThreadIDs(m_api));
    if (!self || composition != m_composition || m_sendBefore) co_return;
    if (ids) m_sendBefore = *ids;
    else failureText(error, m_signedOut);  // a lost session; else the send reads Sent itself
}

void PlazaMailboxModel::reply(const PlazaMailThread& thread, const PlazaMailMessage* message,
                              const std::optional<QString>& body) {
    const PlazaMailMessage* answered = message ? message : (thread.messages.isEmpty() ? nullptr : &thread.messages.back());
    QString recipient;
    if (answered) {
        // A reply to one's own message goes to the people it was sent to.
        const QString own = m_status ? m_status->email : QString();
        const QString sessionEmail = m_api.session() ? m_api.session()->email : QString();
        const QString from = answered->from.email;
        const bool mine = !from.isEmpty() && (from.compare(own, Qt::CaseInsensitive) == 0 ||
                                              from.compare(sessionEmail, Qt::CaseInsensitive) == 0);
        if (mine && !answered->to.isEmpty()) {
            QStringList to;
            for (const PlazaMailPerson& p : answered->to) to.append(p.email);
            recipient = to.join(QStringLiteral(", "));
        } else {
            recipient = from;
        }
    }
    qsizetype a = 0, e = thread.subject.size();
    while (a < e && (thread.subject[a] == u' ' || thread.subject[a] == u'\t')) ++a;
    while (e > a && (thread.subject[e - 1] == u' ' || thread.subject[e - 1] == u'\t')) --e;
    const QString trimmed = thread.subject.mid(a, e - a);
    const QString subject = trimmed.toLower().startsWith(u"re:") ? trimmed : QStringLiteral("Re: ") + trimmed;
    QStringList messages;
    for (const PlazaMailMessage& m : thread.messages) messages.append(m.id);
    openComposition(recipient, subject, body ? *body : signatureBlock(), thread.id,
                    answered ? std::optional<QString>(answered->id) : std::nullopt, messages);
}

void PlazaMailboxModel::forward(const PlazaMailMessage& message, const PlazaMailThread& thread) {
    PlazaMailMessage source = message;
    if (source.text.trimmed().isEmpty()) {
        // An HTML-only message is forwarded with the reader's plain-text rendering of it.
        PlazaMailDocument parsed;
        const PlazaMailDocument* doc = document(message.id);
        if (!doc) {
            parsed = plaza::mailreader::parseBody(message.html, message.text, false, message.snippet);
            doc = &parsed;
        }
        QString text = plaza::mailtext::plainText(doc->blocks);
        const QString quoted = plaza::mailtext::plainText(doc->quoted);
        if (!quoted.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + quoted;
        source.text = text;
    }
    const PlazaMailForward f = plazaMailForward(source, thread, m_api.session() ? m_api.session()->name : QString());
    openComposition(QString(), f.subject, f.draft, std::nullopt, std::nullopt, std::nullopt);
}

void PlazaMailboxModel::newMessage() {
    if (!canCompose()) return;
    openComposition(QString(), QString(), signatureBlock(), std::nullopt, std::nullopt, std::nullopt);
}

void PlazaMailboxModel::openInGmail(const QString& threadID) {
    const QStringList pieces = threadID.split(u'~', Qt::SkipEmptyParts);
    const QString gmailID = pieces.isEmpty() ? threadID : pieces.back();
    QUrl page = gmailAddress();
    if (m_status && !m_status->email.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("authuser"),
                           QString::fromLatin1(QUrl::toPercentEncoding(m_status->email)));
        page.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    const QUrl url = QUrl::fromEncoded(
        (page.toString(QUrl::FullyEncoded) + QStringLiteral("#all/") + QString::fromLatin1(QUrl::toPercentEncoding(gmailID)))
            .toLatin1(),
        QUrl::StrictMode);
    if (url.isValid() && m_services.urls) m_services.urls->open(url);
}

// ---------------------------------------------------------------------------------------
// Pictures and attachments

QCoro::Task<void> PlazaMailboxModel::showImages(PlazaMailMessage message, QString threadID) {
    QPointer<PlazaMailboxModel> self(this);
    const PlazaMailDocument* doc = document(message.id);
    if (!doc || !m_parseCancel || m_parseThreadID != threadID) co_return;
    // Leaving the thread sets this flag: the downloads still land, but nothing more is decoded
    // and nothing of it is kept.
    const plaza::mailreader::CancelFlag cancel = m_parseCancel;
    const auto left = [&] { return !self || cancel->load(); };
    const QList<QString> cids = doc->cidReferences();
    const QList<QUrl> allRemote = doc->remoteImageURLs();
    const QList<QUrl> remote = allRemote.mid(0, kPlazaMailRemoteImageBatch);
    m_imageLoads.insert(message.id, {PlazaMailImageLoad::State::loading, {}});
    emit readerChanged();

    PlazaMailLoadedImages images = m_loadedImages.value(message.id);
    // The fetched pictures, decoded together on a worker thread at the end.
    QList<plaza::mailpicture::Job> jobs;
    // Pictures past the first batch are neither requested nor shown: they count as not loaded,
    // so the bar never claims every picture is shown.
    qsizetype missed = allRemote.size() - remote.size();

    QList<QPair<QString, QString>> pairs;
    for (const PlazaMailAttachment& a : message.attachments) pairs.append({a.id, a.name});
    for (const QString& cid : cids) {
        const std::optional<QString> attachmentID = PlazaMailHTML::attachmentID(cid, pairs);
        const auto attachment = attachmentID ? std::find_if(message.attachments.cbegin(), message.attachments.cend(),
                                                            [&](const PlazaMailAttachment& a) { return a.id == *attachmentID; })
                                             : message.attachments.cend();
        if (attachment == message.attachments.cend() || attachment->size > kPlazaMailInlineImageMaxBytes) {
            ++missed;
            continue;
        }
        QByteArray bytes;
        std::exception_ptr error;
        try {
            bytes = co_await mailAttachment(m_api, threadID, message.id, attachment->id);
        } catch (...) {
            error = std::current_exception();
        }
        if (left()) co_return;
        if (error) {
            if (lostSession(error)) {
                if (m_signedOut) m_signedOut();
                co_return;
            }
            ++missed;
            continue;
        }
        jobs.append({message.id, QStringLiteral("cid:") + cid, bytes});
    }

    if (!remote.isEmpty()) {
        QMap<QUrl, QString> signedPaths;
        std::exception_ptr error;
        try {
            signedPaths = co_await signMailImages(m_api, remote);
        } catch (...) {
            error = std::current_exception();
        }
        if (left()) co_return;
        if (error) {
            if (lostSession(error)) {
                if (m_signedOut) m_signedOut();
                co_return;
            }
            missed += remote.size();
        } else {
            missed += remote.size() - signedPaths.size();
            // All proxied downloads at once.
            struct Fetch {
                QString key;
                std::optional<QByteArray> bytes;
            };
            auto fetch = [](PlazaAPI& api, QString key, QString path) -> QCoro::Task<Fetch> {
                Fetch out{key, std::nullopt};
                try {
                    QByteArray bytes = co_await mailProxyImage(api, path);
                    out.bytes = std::move(bytes);
                } catch (...) {
                }
                co_return out;
            };
            std::vector<QCoro::Task<Fetch>> tasks;
            for (auto it = signedPaths.constBegin(); it != signedPaths.constEnd(); ++it)
                tasks.push_back(fetch(m_api, it.key().toString(QUrl::FullyEncoded), it.value()));
            QList<Fetch> results;
            for (QCoro::Task<Fetch>& t : tasks) {
                Fetch f = co_await std::move(t);
                results.append(std::move(f));
            }
            if (left()) co_return;
            for (const Fetch& f : results) {
                if (f.bytes) jobs.append({message.id, f.key, *f.bytes});
                else ++missed;
            }
        }
    }

    if (!jobs.isEmpty()) {
        const qint64 others = pixelsHeld(m_loadedImages, message.id);
        const plaza::mailpicture::Decoded decoded = co_await plaza::mailpicture::decodeLater(
            jobs, plaza::mailpicture::kMessagePixels - plaza::mailpicture::pixels(images),
            plaza::mailpicture::kTotalPixels - others, cancel);
        if (left()) co_return;
        const PlazaMailLoadedImages fresh = decoded.value(message.id);
        missed += jobs.size() - fresh.size();
        for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it) images.insert(it.key(), it.value());
    }

    m_loadedImages.insert(message.id, images);
    if (missed == 0)
        m_imageLoads.insert(message.id, {PlazaMailImageLoad::State::shown, {}});
    else
        m_imageLoads.insert(message.id, {PlazaMailImageLoad::State::failed,
                                         missed == 1 ? QStringLiteral("1 image could not be loaded.")
                                                     : QString::number(missed) + QStringLiteral(" images could not be loaded.")});
    emit readerChanged();
}

QCoro::Task<void> PlazaMailboxModel::saveAttachment(PlazaMailAttachment attachment, QString messageID, QString threadID,
                                                    QWidget* dialogParent) {
    if (m_savingAttachment) co_return;
    QPointer<PlazaMailboxModel> self(this);
    QPointer<QWidget> parent(dialogParent);
    m_savingAttachment = attachment.id;
    m_actionError.clear();
    emit readerChanged();
    std::exception_ptr error;
    QByteArray bytes;
    try {
        // Larger than a download may be: refused as the download refuses it, without asking.
        if (attachment.size > kPlazaMailMaxAttachmentBytes) throw PlazaAPIError::invalidResponse();
        bytes = co_await mailAttachment(m_api, threadID, messageID, attachment.id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // Nothing is written unless the bytes arrived: a lost session or a cancellation shows no
    // text, and still writes nothing.
    if (error) {
        if (const auto text = failureText(error, m_signedOut)) m_actionError = *text;
    } else if (m_services.files) {
        PlazaFileDialogs* files = m_services.files;
        const std::optional<QString> path =
            co_await files->chooseSaveLocation(parent, QStringLiteral("Save Attachment"), saveName(attachment));
        if (!self) co_return;
        if (path) m_actionError = PlazaFileDialogs::writeFile(*path, bytes);
    }
    m_savingAttachment.reset();
    emit readerChanged();
}

// ---------------------------------------------------------------------------------------
// The composer

void PlazaMailboxModel::setRecipient(const QString& text) {
    if (text == m_recipient) return;
    m_recipient = text;
    emit composerFieldsChanged();
}

void PlazaMailboxModel::setSubject(const QString& text) {
    if (text == m_subject) return;
    m_subject = text;
    emit composerFieldsChanged();
}

void PlazaMailboxModel::setDraft(const QString& text) {
    if (text == m_draft) return;
    m_draft = text;
    emit composerFieldsChanged();
}

void PlazaMailboxModel::setComposerMinimized(bool minimized) {
    m_composerMinimized = minimized;
    emit composerChanged();
}

void PlazaMailboxModel::setComposerExpanded(bool expanded) {
    m_composerExpanded = expanded;
    emit composerChanged();
}

void PlazaMailboxModel::closeComposer() {
    ++m_composition;  // what runs for the closed composition no longer reaches it
    m_showingCompose = false;
    m_checkTimer.stop();
    m_generating = false;
    emit composerChanged();
    emit askChanged();
}

PlazaMailFileRead plazaMailReadFile(const QString& path, qsizetype count, qint64 total) {
    PlazaMailFileRead out;
    const QFileInfo info(path);
    if (count >= kPlazaMailComposerMaxFiles || total + info.size() > kPlazaMailComposerMaxBytes) {
        out.outcome = PlazaMailFileRead::Outcome::overLimit;
        return out;
    }
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.read(kPlazaMailComposerMaxBytes - total + 1) : QByteArray();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        out.reason = file.errorString();
        return out;
    }
    if (total + data.size() > kPlazaMailComposerMaxBytes) {
        out.outcome = PlazaMailFileRead::Outcome::grewPastLimit;
        return out;
    }
    out.outcome = PlazaMailFileRead::Outcome::attached;
    out.file = {QUuid::createUuid(), info.fileName(), data};
    return out;
}

void PlazaMailboxModel::pickFiles(QWidget* dialogParent) {
    if (!m_services.files) return;
    QPointer<PlazaMailboxModel> self(this);
    PlazaFileDialogs::chooseFilesThen(*m_services.files, dialogParent, QStringLiteral("Attach Files"), QString(), true,
                                      [self](const QStringList& paths) {
                                          if (self) self->attachPaths(paths);
                                      });
}

void PlazaMailboxModel::attachPaths(const QStringList& paths) {
    QList<PlazaMailDraftFile> working = m_attachedFiles;
    qint64 total = 0;
    for (const PlazaMailDraftFile& f : working) total += f.data.size();
    auto fail = [this](const QString& text) {
        m_composeError = text;
        emit composerChanged();
    };
    for (const QString& path : paths) {
        const PlazaMailFileRead read = plazaMailReadFile(path, working.size(), total);
        if (read.outcome == PlazaMailFileRead::Outcome::unreadable) return fail(read.reason);
        if (read.outcome != PlazaMailFileRead::Outcome::attached) return fail(plaza::mailbox::filesLimitText());
        working.append(read.file);
        total += read.file.data.size();
    }
    m_attachedFiles = working;
    m_composeError.clear();
    emit composerChanged();
}

void PlazaMailboxModel::removeFile(const QUuid& id) {
    m_attachedFiles.removeIf([&](const PlazaMailDraftFile& f) { return f.id == id; });
    emit composerChanged();
}

plaza::mailbox::OutgoingMail PlazaMailboxModel::outgoing() const {
    plaza::mailbox::OutgoingMail mail{recipients(m_recipient), m_subject, m_draft, m_replyThreadID, m_replyMessageID, {}};
    for (const PlazaMailDraftFile& f : m_attachedFiles) mail.files.append({f.name, f.data});
    return mail;
}

QString PlazaMailboxModel::composerHoldKey() const { return plaza::mailbox::composerHoldKey(m_replyThreadID); }

QCoro::Task<void> PlazaMailboxModel::send(bool trimBody) { co_await sendComposition(trimBody, std::nullopt); }

QCoro::Task<void> PlazaMailboxModel::sendComposition(bool trimBody, std::optional<PlazaMailReplyDraft> card) {
    if (!canSend(trimBody)) co_return;
    // A recipient that is not an address is refused, with the reason, before anything goes: the
    // queue would take a message to "bob@" that can never be delivered.
    if (const std::optional<QString> problem = plaza::mailbox::recipientsProblem(recipients(m_recipient))) {
        m_composeError = *problem;
        emit composerChanged();
        co_return;
    }
    QPointer<PlazaMailboxModel> self(this);
    PlazaAPI& api = m_api;
    PlazaWriteHolds& holds = api.holds();
    const quint64 composition = m_composition;
    const plaza::mailbox::OutgoingMail mail = outgoing();
    const QByteArray fingerprint = mail.fingerprint();
    const QString key = composerHoldKey();
    const QString cardKey = card ? plaza::mailbox::draftSendKey(card->id) : QString();
    // A held send: the same message goes again under its own key (the service answers with the
    // first send's receipt when it took it); a changed one waits until a read tells whether the
    // first went out.
    std::optional<QString> retryKey;
    qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    for (const QString& held : {key, cardKey}) {
        if (held.isEmpty()) continue;
        const std::optional<QString> requestKey = plaza::mailbox::heldRequestKey(holds, held, mail);
        if (!requestKey) continue;
        if (requestKey->isEmpty() || (retryKey && *retryKey != *requestKey)) {
            m_composeError = plaza::mailbox::changedWhileHeldNotice();
            emit composerChanged();
            spawn(checkComposerHold());
            co_return;
        }
        retryKey = requestKey;
        startedMs = std::min(startedMs, plaza::mailbox::heldSince(holds, held).value_or(startedMs));
    }
    // A key once sent with other content is never used for this content: the service would
    // answer with the earlier message.
    if (retryKey) m_sendKey = *retryKey;
    else if (!m_sentWith.isEmpty() && m_sentWith != fingerprint) m_sendKey = newSendKey();
    const QString requestKey = m_sendKey;
    m_sending = true;
    m_composeError.clear();
    emit composerChanged();
    // What this message is told apart from: the thread as the composition saw it, or Sent.
    if (!m_sendBefore) {
        const auto [ids, failure] = co_await plazaSettle(plaza::mailbox::sentThreadIDs(api));
        if (!self) co_return;
        if (composition != m_composition) co_return;
        if (!ids) {
            m_sending = false;
            if (const auto text = failureText(failure, m_signedOut))
                m_composeError = QStringLiteral("Not sent: Sent could not be read to tell this message apart. ") + *text;
            emit composerChanged();
            co_return;
        }
        m_sendBefore = *ids;
    }
    // The same message goes again under its first key, beside its hold: the hold goes only when
    // the service answers this send (its receipt or its refusal); another unclear answer, or
    // none, leaves it.
    PlazaWrite write = plaza::mailbox::sendWrite(key, mail, requestKey, *m_sendBefore, startedMs);
    write.retryUnderKey = retryKey.has_value();
    PlazaWriteFlight flight(holds, write);
    std::optional<PlazaWriteFlight> cardFlight;
    if (flight && card) cardFlight.emplace(holds, plaza::mailbox::draftCardWrite(write, card->id));
    if (!flight || (cardFlight && !*cardFlight)) {
        m_sending = false;
        m_composeError = flight ? cardFlight->refusal() : flight.refusal();
        emit composerChanged();
        co_return;
    }
    const auto [queued, error] =
        co_await plazaSettle(sendMail(api, mail.to, mail.subject, mail.text, requestKey, mail.replyThread, mail.replyMessage, mail.files));
    // What the service may hold is recorded whatever became of the composer meanwhile.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (cardFlight) cardFlight->land(error);
    if (!self) co_return;
    if (composition != m_composition) co_return;  // another composition replaced this one
    m_sending = false;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        m_queued = *queued;
        m_queuedDraft = card ? std::optional<QString>(card->id) : std::nullopt;
        m_queuedRecipients = mail.to;
        m_sentWith = fingerprint;
        break;
    case PlazaWriteFlight::Landing::unclear:
        m_sentWith = fingerprint;
        m_composeError = write.notice;
        scheduleComposerCheck();
        break;
    case PlazaWriteFlight::Landing::refused: m_composeError = errorDescription(error); break;
    case PlazaWriteFlight::Landing::signedOut:
        if (m_signedOut) m_signedOut();
        break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    emit composerChanged();
}

void PlazaMailboxModel::scheduleComposerCheck(bool again) {
    const std::optional<qint64> at = plaza::mailbox::conclusiveAt(m_api.holds(), composerHoldKey(), m_sendSettleMs);
    if (!at || !m_showingCompose) return;
    // The queue releases a message about ten seconds after it took it: the thread or Sent is read
    // once a missing message tells that it did not go; a read that could not tell is tried
    // again a little later, never in a tight loop.
    const qint64 wait = std::max<qint64>(again ? 3000 : 0, *at - QDateTime::currentMSecsSinceEpoch());
    m_checkTimer.start(int(std::min<qint64>(wait, 60000)));
}

QCoro::Task<void> PlazaMailboxModel::checkComposerHold() {
    if (m_checking) co_return;
    QPointer<PlazaMailboxModel> self(this);
    const QString key = composerHoldKey();
    m_checking = true;
    // What the read tells comes through the holds' settled signal (applySendReading).
    const std::exception_ptr error = co_await plazaSettle(plaza::mailbox::readHeldSend(m_api, key, m_sendSettleMs));
    if (!self) co_return;
    m_checking = false;
    if (error) {
        failureText(error, m_signedOut);
        co_return;
    }
    // Still held (too early to tell, or the read failed): read again later.
    if (m_showingCompose && composerHoldKey() == key && m_api.holds().isHeld(key)) scheduleComposerCheck(true);
}

void PlazaMailboxModel::applySendReading(const PlazaWriteReading& reading) {
    if (reading.key.startsWith(QLatin1String("mail.draft.send/"))) {
        if (reading.happened) {
            m_sentDrafts.insert(reading.key.mid(int(QStringLiteral("mail.draft.send/").size())));
            emit draftsChanged();
        }
        return;
    }
    // Told on the composition that shows this message's hold; another one learns it when it opens.
    if (!m_showingCompose || reading.key != composerHoldKey()) return;
    m_composeError = reading.text;
    if (reading.happened) {
        // It went: the composition lets go of the message it sent (its body, when unchanged),
        // and its next send is a new message with a key of its own.
        if (reading.write.detail.value(QStringLiteral("fingerprint")).toString() == QString::fromLatin1(outgoing().fingerprint())) {
            m_draft.clear();
            emit composerFieldsChanged();
        }
        m_sendKey = newSendKey();
        m_sentWith.clear();
    }
    emit composerChanged();
}

QCoro::Task<void> PlazaMailboxModel::undoSend(PlazaMailQueued queued) {
    // One cancel at a time: a second press cannot report a cancelled message as sent.
    if (m_undoing) co_return;
    // The same undo goes one at a time from every screen that offers it.
    PlazaWriteFlight flight(m_api.holds(), plaza::mailbox::cancelSendWrite(queued.sendId));
    if (!flight) co_return;
    QPointer<PlazaMailboxModel> self(this);
    const quint64 composition = m_composition;
    PlazaAPI& api = m_api;
    // The agent draft this send took from its card: taken back, it was not sent.
    const std::optional<QString> draftID =
        m_queued && m_queued->sendId == queued.sendId ? m_queuedDraft : std::optional<QString>();
    m_undoing = true;
    emit composerChanged();
    const auto [answer, error] = co_await plazaSettle(cancelMailSend(m_api, queued.sendId));
    flight.land(error);
    // The card may send its draft again (once, under a new key), whatever became of the screen.
    if (draftID && !error && answer.value_or(false)) plaza::mailbox::draftSendUndone(api.holds(), *draftID);
    if (!self) co_return;
    if (draftID && !error && answer.value_or(false)) {
        m_sentDrafts.remove(*draftID);
        emit draftsChanged();  // the card's Send is on again
    }
    if (composition != m_composition) co_return;
    const bool cancelled = answer.value_or(false);
    m_undoing = false;
    const bool afterUnclear = m_undoUnclear == queued.sendId;
    if (error && plazaMayHaveHappened(error)) {
        // The cancel may have been done: another press asks again, and its "too late" then may
        // also mean this one took it back.
        m_undoUnclear = queued.sendId;
        m_composeError = QStringLiteral("The undo may have worked: the answer from Quill Plaza was lost. Press Undo send "
                                        "again to find out.");
    } else if (const auto text = failureText(error, m_signedOut)) m_composeError = *text; else if (cancelled) {
        m_undoUnclear.clear();
        // The edited message goes out as a new send, never merged into the cancelled one.
        m_queued.reset();
        m_queuedDraft.reset();
        m_queuedRecipients.clear();
        m_sendKey = newSendKey();
        m_sentWith.clear();
        m_composeError.clear();
    } else if (afterUnclear) {
        m_composeError = QStringLiteral("Either the earlier undo took the message back or it was already sent. Check Sent to "
                                        "see whether it went out.");
    } else {
        m_composeError = QStringLiteral("The undo period ended. Check Sent to confirm delivery.");
    }
    emit composerChanged();
}

// ---------------------------------------------------------------------------------------
// Agent drafts and questions

QCoro::Task<void> PlazaMailboxModel::loadDrafts() {
    QPointer<PlazaMailboxModel> self(this);
    std::exception_ptr error;
    PlazaMailReplyDrafts reply;
    try {
        reply = co_await mailReplyDrafts(m_api);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        if (lostSession(error)) {
            if (m_signedOut) m_signedOut();
            co_return;
        }
        m_draftsEnabled = false;
    } else {
        m_draftsEnabled = reply.enabled;
        m_replyDrafts = reply.drafts;
    }
    emit draftsChanged();
}

QCoro::Task<void> PlazaMailboxModel::skipDraft(PlazaMailReplyDraft draft) {
    // A second Skip while the first is on its way sends nothing.
    PlazaWriteFlight flight(m_api.holds(), plaza::mailbox::draftActionWrite(draft.id, true));
    if (!flight) co_return;
    QPointer<PlazaMailboxModel> self(this);
    m_actionError.clear();
    emit readerChanged();
    const std::exception_ptr error = co_await plazaSettle(actOnMailDraft(m_api, draft.id, true, QString()));
    flight.land(error);
    if (!self) co_return;
    if (error) {
        // A delete whose answer was lost may have been done: the list of drafts shows it.
        if (plazaMayHaveHappened(error)) spawn(loadDrafts());
        if (const auto text = failureText(error, m_signedOut); text && m_selectedID == draft.threadId) {
            m_actionError = *text;
            emit readerChanged();
        }
        co_return;
    }
    m_replyDrafts.removeIf([&](const PlazaMailReplyDraft& d) { return d.id == draft.id; });
    emit draftsChanged();
}

void PlazaMailboxModel::editDraft(const PlazaMailReplyDraft& draft, const PlazaMailThread& thread) {
    // The draft answers its own message and sender, not necessarily the thread's last message.
    for (const PlazaMailMessage& m : thread.messages)
        if (m.id == draft.messageId) return reply(thread, &m, draft.draft);
    PlazaMailMessage answered;
    answered.id = draft.messageId;
    answered.from = draft.from;
    reply(thread, &answered, draft.draft);
}

bool PlazaMailboxModel::draftSent(const PlazaMailReplyDraft& draft) const {
    return m_sentDrafts.contains(draft.id) || m_api.holds().isDone(plaza::mailbox::draftSendKey(draft.id));
}

bool PlazaMailboxModel::maySendDraft(const PlazaMailReplyDraft& draft) const {
    // Held, the card may send the same draft again: it goes under the same key.
    return !draftSent(draft) && !m_api.holds().inFlight(plaza::mailbox::draftSendKey(draft.id));
}

QCoro::Task<void> PlazaMailboxModel::sendDraft(PlazaMailReplyDraft draft, PlazaMailThread thread) {
    // A second press while it goes out, or after it went, opens nothing and sends nothing.
    if (!maySendDraft(draft)) {
        m_actionError = draftSent(draft) ? QStringLiteral("This draft was sent already.")
                                         : m_api.holds().refusal(plaza::mailbox::draftSendKey(draft.id));
        emit readerChanged();
        co_return;
    }
    // A reply of this thread on its way (from the composer): the card would take the composer's
    // place and the reply going out would lose its Undo; it waits until that one has landed.
    if (const QString reply = plaza::mailbox::composerHoldKey(thread.id); m_api.holds().inFlight(reply)) {
        m_actionError = QStringLiteral("A reply to this conversation is on its way. Send the draft once it has gone.");
        emit readerChanged();
        co_return;
    }
    editDraft(draft, thread);
    // Every send of this draft from its card carries one key: the service queues it once.
    m_sendKey = plaza::mailbox::draftRequestKey(m_api.holds(), draft);
    co_await sendComposition(true, draft);
}

QCoro::Task<void> PlazaMailboxModel::generateReply() {
    if (!m_replyThreadID || m_generating || !m_showingCompose) co_return;
    QPointer<PlazaMailboxModel> self(this);
    const QString threadID = *m_replyThreadID;
    // The reply is made for this composition only: once it is closed or replaced (another
    // thread's reply, a new message), the run ends and nothing of it reaches the composer.
    const quint64 composition = m_composition;
    const auto gone = [this, composition] { return composition != m_composition; };
    m_generating = true;
    m_composeError.clear();
    emit composerChanged();
    auto finish = [this](const QString& notice) {
        m_generating = false;
        if (!notice.isNull()) m_composeError = notice;
        emit composerChanged();
    };
    // What the user types while Quill writes stays: the draft takes the body's place only while
    // the body still holds what it held when Generate was pressed, and says so otherwise.
    const QString before = m_draft;
    auto useReady = [this, &threadID, &before](QString& notice) -> bool {
        const std::optional<PlazaMailReplyDraft> d = replyDraft(threadID);
        if (!d || !isReady(*d)) return false;
        if (m_draft == before) {
            m_draft = d->draft;
            emit composerFieldsChanged();
        } else {
            notice = QStringLiteral("Your newer edits were preserved. Ask Quill again when ready.");
        }
        return true;
    };
    std::exception_ptr error;
    try {
        co_await loadDrafts();
        if (!self || gone()) co_return;
        if (QString notice; useReady(notice)) co_return finish(notice);
        const std::optional<PlazaMailReplyDraft> existing = replyDraft(threadID);
        if (existing) {
            // An instruction whose answer was lost may have been taken: the polls below show the
            // draft either way, and asking once more would do no harm. One already on its way
            // (another screen's) is waited for the same way.
            if (PlazaWriteFlight flight(m_api.holds(), plaza::mailbox::draftActionWrite(existing->id, false)); flight) {
                const std::exception_ptr instructed =
                    co_await plazaSettle(actOnMailDraft(m_api, existing->id, false, QStringLiteral("Write the reply.")));
                flight.land(instructed);
                if (instructed && !plazaMayHaveHappened(instructed)) std::rethrow_exception(instructed);
            }
            if (!self || gone()) co_return;
        } else if (m_thread && m_thread->id == threadID && !m_thread->messages.isEmpty()) {
            const PlazaMailMessage& last = m_thread->messages.back();
            const QString name = last.from.name.isEmpty() ? last.from.email : last.from.name;
            const QString prompt = QStringLiteral("Draft a reply I could send to this email from ") + name +
                                   QStringLiteral(" <") + last.from.email + QStringLiteral(">, subject \"") +
                                   m_thread->subject + QStringLiteral("\". Reply text only; don't send anything.");
            const QString drafting = QStringLiteral("Quill is drafting this in the Email conversation with Quill.");
            const QString lost = QStringLiteral("Quill may already be drafting this: the answer was lost. Check the Email "
                                                "conversation with Quill; Generate waits until it can be read.");
            PlazaAPI& api = m_api;
            const QString key = plaza::mailbox::generateHoldKey(threadID);
            // Quill has the request for this reply already: asking again would draft it twice.
            if (m_generatedFor == composition) co_return finish(drafting);
            const auto reached = [this, composition, &drafting, &finish] {
                m_generatedFor = composition;
                finish(drafting);
            };
            // An earlier request whose answer was lost goes again only once the conversation with
            // Quill shows it did not arrive.
            if (api.holds().isHeld(key)) {
                const plaza::mailbox::SendCheck check = co_await plaza::mailbox::checkHeldAgentRequest(api, key);
                if (!self || gone()) co_return;
                if (check == plaza::mailbox::SendCheck::sent) co_return reached();
                if (check == plaza::mailbox::SendCheck::unknown) co_return finish(lost);
            }
            const QString notReached = QStringLiteral("The request did not reach Quill. Try Generate again.");
            PlazaWriteFlight flight(api.holds(), plaza::mailbox::agentRequestWrite(key, prompt, notReached));
            if (!flight) co_return finish(flight.refusal());
            const std::exception_ptr asked =
                co_await plazaSettle(askAgent(api, prompt, QStringLiteral("Email"), PlazaQuillRun::stored()));
            // Held (when it may have reached Quill) whatever became of the composer.
            if (flight.land(asked) != PlazaWriteFlight::Landing::unclear && asked) std::rethrow_exception(asked);
            if (asked) {
                if (!self || gone()) co_return;
                auto told = std::make_shared<QString>();
                const plaza::mailbox::SendCheck check = co_await plaza::mailbox::checkHeldAgentRequest(api, key, told);
                if (!self || gone()) co_return;
                if (check == plaza::mailbox::SendCheck::notSent) co_return finish(told->isEmpty() ? notReached : *told);
                if (check == plaza::mailbox::SendCheck::sent) co_return reached();
                co_return finish(lost);
            }
            if (!self || gone()) co_return;
            co_return reached();
        }
        for (int poll = 0; poll < 20; ++poll) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_pollMs));
            if (!self || gone()) co_return;
            co_await loadDrafts();
            if (!self || gone()) co_return;
            if (QString notice; useReady(notice)) co_return finish(notice);
        }
        co_return finish(QStringLiteral("Quill is still writing. Try Generate again in a moment."));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || gone()) co_return;
    finish(failureText(error, m_signedOut).value_or(QString()));
}

void PlazaMailboxModel::setAskText(const QString& text) { m_askText = text; }

void PlazaMailboxModel::clearAskNote() {
    m_askNote.clear();
    emit askChanged();
}

QCoro::Task<void> PlazaMailboxModel::ask(PlazaMailThread thread) {
    const QString question = m_askText;
    const std::optional<QString> text = plazaMailAskText(thread, question);
    if (!text || m_asking) co_return;
    QPointer<PlazaMailboxModel> self(this);
    PlazaAPI& api = m_api;
    const QString key = plaza::mailbox::askHoldKey(thread.id);
    // The outcome belongs to the thread the question was about: shown only while it is the
    // one open, and the ask box cleared only of the question that was asked.
    const auto apply = [this, threadID = thread.id](const QString& note, const std::optional<QString>& asked) {
        if (m_selectedID != threadID) return;
        if (asked && m_askText == *asked) m_askText.clear();
        m_askNote = note;
    };
    const QString sentNote = QString::fromLatin1(kPlazaMailAskSentNote);
    const QString unclearNote = QStringLiteral("The question may have reached Quill: the answer was lost. Check Quill chat; "
                                               "asking again waits until it can be read.");
    const QString notReached = QStringLiteral("The question did not reach Quill. Ask again when ready.");
    m_asking = true;
    emit askChanged();
    std::exception_ptr error;
    try {
        // An earlier question whose answer was lost: the conversation with Quill tells first
        // whether it arrived, and only a question that did not arrive lets another one go.
        if (api.holds().isHeld(key)) {
            const std::optional<QString> earlier = plaza::mailbox::heldAgentRequest(api, key);
            const plaza::mailbox::SendCheck check = co_await plaza::mailbox::checkHeldAgentRequest(api, key);
            if (!self) co_return;
            if (check == plaza::mailbox::SendCheck::unknown) {
                apply(unclearNote, std::nullopt);
                m_asking = false;
                emit askChanged();
                co_return;
            }
            if (check == plaza::mailbox::SendCheck::sent) {
                apply(earlier == *text ? sentNote
                                       : QStringLiteral("Your earlier question reached Quill. Press Return to ask this one too."),
                      earlier == *text ? std::optional<QString>(question) : std::nullopt);
                m_asking = false;
                emit askChanged();
                co_return;
            }
        }
        PlazaWriteFlight flight(api.holds(), plaza::mailbox::agentRequestWrite(key, *text, notReached));
        if (!flight) {
            apply(flight.refusal(), std::nullopt);
            m_asking = false;
            emit askChanged();
            co_return;
        }
        error = co_await plazaSettle(askAgent(api, *text, QStringLiteral("Email"), PlazaQuillRun::stored()));
        // Held (when it may have reached Quill) whatever became of the screen.
        flight.land(error);
    } catch (...) {
        error = std::current_exception();
    }
    const bool unclear = error && plazaMayHaveHappened(error);
    if (!self) co_return;
    if (!error) {
        apply(sentNote, question);
    } else if (unclear) {
        // Read the conversation with Quill at once: it shows whether the question arrived.
        plaza::mailbox::SendCheck check = plaza::mailbox::SendCheck::unknown;
        auto told = std::make_shared<QString>();
        try {
            check = co_await plaza::mailbox::checkHeldAgentRequest(api, key, told);
        } catch (...) {
            if (!self) co_return;
            failureText(std::current_exception(), m_signedOut);
        }
        if (!self) co_return;
        if (check == plaza::mailbox::SendCheck::sent) apply(sentNote, question);
        else if (check == plaza::mailbox::SendCheck::notSent)
            apply(told->isEmpty() ? notReached : *told, std::nullopt);
        else apply(unclearNote, std::nullopt);
    } else if (const auto text = failureText(error, m_signedOut)) {
        apply(*text, std::nullopt);
    }
    m_asking = false;
    emit askChanged();
}
