/*
 * Runs the composer for a new email: a model holds the draft, files and send state, and a widget
 * draws it and passes typing and clicks back. The model reports through three signals: changed()
 * rebuilds the widget, fieldsChanged() refreshes field values, and savedChanged() touches just the
 * badge. Edits go through the setters to draftChanged(), whose timer ends in store(). send() moves
 * through a write flight to a queued message that undo() can take back, or to a held send that
 * checkHold() and applyReading() settle later. Coroutines here can outlive the composer, so after
 * a wait they test a QPointer before using members.
 */
#include "records/text_rules.h"
#include "mailbox/email_composer.h"

#include "api/errors.h"
#include "api/mail.h"
#include "api/plaza_api.h"
#include "design/components.h"
#include "design/plain_text.h"
#include "mail/reader/mail_document.h"
#include "mailbox/mail_address.h"
#include "mailbox/mail_failure.h"
#include "mailbox/mail_send_hold.h"
#include "api/write_holds.h"
#include "screenkit/settle.h"
#include "mailbox/mailbox_parts.h"
#include "platform/desktop_seams.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace {

using plaza::mailbox::failureText;
// One text serves both the check before a send and a file refused while attaching, so the two
// cannot drift apart.
const QString kLimitText = plaza::mailbox::filesLimitText();
const QString kConnectText = QStringLiteral("Connect Google Mail in Email to send from Plaza.");

// Spaces and tabs only.
QString trimBlanks(const QString& text) {
    // a and e bound a half-open range. For two spaces, "Hi" and a tab, a stops at 2 and e at 4, so
    // mid(2, 2) gives "Hi". Text of blanks alone ends with a equal to e and gives an empty string.
    // Line breaks stay, which lets problem() refuse a subject that contains one.
    qsizetype a = 0, e = text.size();
    while (a < e && (text[a] == u' ' || text[a] == u'\t')) ++a;
    while (e > a && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    return text.mid(a, e - a);
}

// A failure becomes nullopt, so start() can await this without a catch and still open the composer
// when the account list cannot be read.
QCoro::Task<std::optional<QList<PlazaMailAccount>>> accountsOrNone(PlazaAPI& api) {
    try {
        QList<PlazaMailAccount> accounts = co_await mailAccounts(api);
        co_return accounts;
    } catch (...) {
        co_return std::nullopt;
    }
}

// nullopt and an empty list mean different things here: an empty list says Sent was read and gave
// no threads, while nullopt says nothing is known, and send() then reads Sent itself before
// sending.
QCoro::Task<std::optional<QStringList>> sentOrNone(PlazaAPI& api) {
    try {
        QStringList ids = co_await plaza::mailbox::sentThreadIDs(api);
        co_return ids;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

// The request key is made here, before anything is sent, so a first send has one ready. start()
// replaces it when an earlier send of this draft is still held.
PlazaEmailComposerModel::PlazaEmailComposerModel(PlazaAPI& api, Context context, std::function<void()> signedOut,
                                                 PlazaFileDialogs* files, QObject* parent)
    : QObject(parent), m_api(api), m_context(std::move(context)), m_signedOut(std::move(signedOut)), m_dialogs(files),
      m_key(plaza::mailbox::newSendKey()) {
    m_checkTimer.setSingleShot(true);
    // The timer fires once per arming. A check that leaves the send held arms it again through
    // scheduleCheck(), so the checks end by themselves when the hold goes.
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, [this] { PlazaMailboxModel::spawn(checkHold()); });
    // What any read told about this draft's held send.
    QObject::connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaEmailComposerModel::applyReading);
    // Starting a running timer restarts it, so a burst of typing leads to one write, autosaveMs
    // after the last edit, and not one per keystroke.
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(autosaveMs);
    QObject::connect(&m_autosave, &QTimer::timeout, this, &PlazaEmailComposerModel::store);
}

// Both the user and the client are in the key, so two users of one machine, or two clients of one
// user, keep separate drafts. User "u1" and client "c9" give "profile.emailDraft.u1.c9".
QString PlazaEmailComposerModel::draftKey(const QString& userID, const QString& clientKey) {
    return QStringLiteral("profile.emailDraft.") + userID + u'.' + clientKey;
}

QList<QString> PlazaEmailComposerModel::recipients() const {
    // Commas, semicolons and every kind of white space separate; each piece is a recipient.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"), QRegularExpression::UseUnicodePropertiesOption);
    return m_draft.to.split(separators, Qt::SkipEmptyParts);
}

// Gives the first reason the message cannot go, or nullopt when it can. send() returns at once on
// a reason, and updateFields() shows the same one as the Send button's tooltip, so button and
// action follow one rule. The order matters: the reason shown is the earliest unmet one.
std::optional<QString> PlazaEmailComposerModel::problem() const {
    if (!m_sendingOn) return kConnectText;
    const QList<QString> to = recipients();
    if (to.isEmpty()) return QStringLiteral("Add who it's to.");
    // A piece that is no address is refused with its reason, never dropped unsaid.
    if (const std::optional<QString> notOne = plaza::mailbox::recipientsProblem(to)) return notOne;
    const QString subject = trimBlanks(m_draft.subject);
    if (subject.isEmpty()) return QStringLiteral("Add a subject.");
    // Length is counted in graphemes, so an emoji built from several code points counts once, as
    // the user sees it.
    if (plazaGraphemeCount(subject) > subjectLimit || subject.contains(u'\n'))
        return QStringLiteral("Use a one-line subject.");
    if (plazaGraphemeCount(m_draft.body) > bodyLimit) return QStringLiteral("The message is too long.");
    // The sum is 64-bit and counts the files' raw bytes. The limits are inclusive: a total of
    // exactly kPlazaMailComposerMaxBytes passes and one byte more is refused.
    qint64 total = 0;
    for (const PlazaMailDraftFile& f : m_files) total += f.data.size();
    if (m_files.size() > kPlazaMailComposerMaxFiles || total > kPlazaMailComposerMaxBytes) return kLimitText;
    return std::nullopt;
}

// Falls back step by step: the account whose address matches the connected mailbox, then the first
// account, then the bare mailbox address, then a fixed phrase. There is always something to show,
// even before start() has read anything.
QString PlazaEmailComposerModel::fromLine() const {
    // The service sends from the connected mailbox and takes no other address, so the composer
    // names that mailbox instead of offering a choice it could not honour.
    const PlazaMailAccount* account = nullptr;
    for (const PlazaMailAccount& a : m_accounts)
        if (m_mailbox && a.address.compare(*m_mailbox, Qt::CaseInsensitive) == 0) account = &a;
    if (!account && !m_accounts.isEmpty()) account = &m_accounts.front();
    if (account) return account->name + QStringLiteral(" <") + account->address + u'>';
    if (m_mailbox && !m_mailbox->isEmpty()) return *m_mailbox;
    return QStringLiteral("Your Plaza mailbox");
}

// Fills the form from local data first, then asks the service for status, accounts and Sent, and
// last picks up a send that is still held. Run it once per composer, because it overwrites the
// draft with the stored or prefilled one.
QCoro::Task<void> PlazaEmailComposerModel::start() {
    QPointer<PlazaEmailComposerModel> self(this);
    const QByteArray stored = QSettings().value(m_context.draftKey).toByteArray();
    // A stored draft wins over the recipients and subject the composer was opened with; those are
    // used when nothing readable is stored.
    if (const auto restored = PlazaCustomerRecord::Draft::read(stored)) {
        m_draft = *restored;
        m_saved = true;
    } else {
        m_draft.to = QStringList(m_context.to).join(QStringLiteral(", "));
        m_draft.subject = m_context.subject;
    }
    // Announced before the first wait, so the restored text is on screen while the service is
    // still being asked.
    emit fieldsChanged();
    emit changed();

    // A QCoro task starts running when it is created, not when it is awaited, so the accounts and
    // Sent requests are already under way while the status is awaited below.
    QCoro::Task<std::optional<QList<PlazaMailAccount>>> accountsTask = accountsOrNone(m_api);
    // Sent as it is before anything is sent from here: a message found there later that was not
    // there now is this composer's.
    QCoro::Task<std::optional<QStringList>> sentTask = sentOrNone(m_api);
    // The error is kept in a variable because co_await is not allowed inside a catch block, and
    // both other tasks still have to be awaited before the outcome is handled.
    std::exception_ptr error;
    PlazaMailStatus status;
    try {
        status = co_await mailStatus(m_api);
    } catch (...) {
        error = std::current_exception();
    }
    const std::optional<QList<PlazaMailAccount>> accounts = co_await std::move(accountsTask);
    const std::optional<QStringList> sent = co_await std::move(sentTask);
    // The composer may have been closed during the waits. Everything above uses locals after the
    // first wait; everything below uses members.
    if (!self) co_return;
    // A list already held is kept: a later one could include this composer's own message, which
    // would then look as if it had been there before the send.
    if (!m_sendBefore) m_sendBefore = sent;
    if (error) {
        if (const auto text = failureText(error, m_signedOut)) m_error = *text;
    } else {
        m_sendingOn = status.sending;
        m_mailbox = status.email;
        m_accounts = accounts.value_or(QList<PlazaMailAccount>());
        // A stored draft may name an account that is no longer connected. Its sender is kept only
        // while it is in the list just read; otherwise the first account takes its place, or an
        // empty string when there are none.
        bool known = false;
        for (const PlazaMailAccount& a : m_accounts) known = known || a.address == m_draft.from;
        if (m_draft.from.isEmpty() || !known) m_draft.from = m_accounts.isEmpty() ? QString() : m_accounts.front().address;
        if (!m_sendingOn) m_error = kConnectText;
    }
    // A send of this draft whose answer was lost, in this composer or an earlier one for the
    // same client: the same message goes again under its key; a changed one waits for Sent.
    if (const auto hold = m_api.holds().held(holdKey())) {
        // The held send's key replaces the fresh one from the constructor, so sending the same
        // message again repeats the earlier request under the same key.
        m_key = hold->write.requestKey;
        if (m_error.isEmpty()) m_error = hold->notice;
        scheduleCheck();
    }
    // Set last: until then draftChanged() announces edits but does not arm the autosave.
    m_ready = true;
    emit changed();
}

// Emits fieldsChanged() and not changed(), because a full rebuild on each keystroke would replace
// the very field being typed in.
void PlazaEmailComposerModel::draftChanged() {
    emit fieldsChanged();
    if (!m_ready) return;
    // The badge signal goes out only when the state turns from saved to unsaved, so further typing
    // before the next autosave does not repeat it.
    if (m_saved) {
        m_saved = false;
        emit savedChanged();
    }
    m_autosave.start();
}

void PlazaEmailComposerModel::setTo(const QString& text) {
    if (text == m_draft.to) return;
    m_draft.to = text;
    draftChanged();
}

void PlazaEmailComposerModel::setSubject(const QString& text) {
    if (text == m_draft.subject) return;
    m_draft.subject = text;
    draftChanged();
}

void PlazaEmailComposerModel::setBody(const QString& text) {
    // This test also ends a loop: updateFields() writes the body into the editor, the editor
    // reports textChanged, and that calls back here with the same text.
    if (text == m_draft.body) return;
    m_draft.body = text;
    draftChanged();
}

// Goes through changed() because the widget takes its fixed size from expanded() while rebuilding.
void PlazaEmailComposerModel::setExpanded(bool expanded) {
    m_expanded = expanded;
    emit changed();
}

// Appends at the end of the body, wherever the cursor is. Going through setBody() gives the
// insertion the same refresh and autosave as typed text.
void PlazaEmailComposerModel::insertToday(const QDate& today) {
    setBody(m_draft.body + QLocale().toString(today, QLocale::LongFormat));
}

void PlazaEmailComposerModel::insertName() {
    if (!m_accounts.isEmpty()) setBody(m_draft.body + m_accounts.front().name);
}

void PlazaEmailComposerModel::insertAssociation() {
    if (m_context.association) setBody(m_draft.body + *m_context.association);
}

// Writes the draft now, whether called by the timer or directly after a send or an undo. Attached
// files are held in m_files, outside the draft, so they are not stored and do not come back when
// the composer is reopened.
void PlazaEmailComposerModel::store() {
    // Direct calls can come while the timer is running; stopping it avoids a second write of the
    // same text.
    m_autosave.stop();
    QSettings settings;
    // A blank draft removes the entry and does not store an empty one, so the next composer for
    // this key starts from its prefilled recipients and subject.
    if (m_draft.isBlank()) {
        settings.remove(m_context.draftKey);
        m_saved = false;
    } else {
        settings.setValue(m_context.draftKey, QJsonDocument(m_draft.toJson()).toJson(QJsonDocument::Compact));
        m_saved = true;
    }
    emit savedChanged();
}

// Returns to the recipients and subject the composer was opened with, not to empty fields, and
// drops the files too.
void PlazaEmailComposerModel::discard() {
    QSettings().remove(m_context.draftKey);
    m_draft.to = QStringList(m_context.to).join(QStringLiteral(", "));
    m_draft.subject = m_context.subject;
    m_draft.body.clear();
    m_files.clear();
    // Cleared before the signals: changed() then rebuilds the badge as hidden, and draftChanged()
    // finds nothing saved and skips its own savedChanged().
    m_saved = false;
    emit changed();
    draftChanged();
}

// The choice arrives in a callback, possibly after the composer has closed, so the callback holds
// a QPointer and not a bare this. Without a dialog provider the call does nothing.
void PlazaEmailComposerModel::pickFiles(QWidget* dialogParent) {
    if (!m_dialogs) return;
    QPointer<PlazaEmailComposerModel> self(this);
    PlazaFileDialogs::chooseFilesThen(*m_dialogs, dialogParent, QStringLiteral("Attach Files"), QString(), true,
                                      [self](const QStringList& paths) {
                                          if (self) self->attachPaths(paths);
                                      });
}

void PlazaEmailComposerModel::attachPaths(const QStringList& paths) {
    // Files before the one that stops the batch stay attached.
    QList<PlazaMailDraftFile> list = m_files;
    // The running count and total go into each read, so the limits cover files attached earlier as
    // well as this batch. With two files attached and three picked, the reads are given counts of
    // 2, 3 and 4.
    qint64 total = 0;
    for (const PlazaMailDraftFile& f : list) total += f.data.size();
    for (const QString& path : paths) {
        const PlazaMailFileRead read = plazaMailReadFile(path, list.size(), total);
        // The first failure ends the batch. If A is read, B is over the limit and C follows, A
        // stays attached, the limit text is shown and C is not read.
        if (read.outcome != PlazaMailFileRead::Outcome::attached) {
            m_error = read.outcome == PlazaMailFileRead::Outcome::overLimit
                          ? kLimitText
                          : QStringLiteral("Couldn't attach ") + QFileInfo(path).fileName() + u'.';
            m_files = list;
            emit changed();
            return;
        }
        list.append(read.file);
        total += read.file.data.size();
    }
    m_files = list;
    // Reached only when the whole batch went through, so an older message, such as the limit text,
    // does not linger beside files that fitted.
    m_error.clear();
    emit changed();
}

// Files are matched by id because two attachments may share a name. An id that is already gone
// removes nothing.
void PlazaEmailComposerModel::removeFile(const QUuid& id) {
    m_files.removeIf([&](const PlazaMailDraftFile& f) { return f.id == id; });
    emit changed();
}

// Built from the current fields on each call. send() takes one copy and uses it to the end, while
// applyReading() builds a new one to see whether the form still matches what was sent.
plaza::mailbox::OutgoingMail PlazaEmailComposerModel::outgoing() const {
    plaza::mailbox::OutgoingMail mail{recipients(), m_draft.subject, m_draft.body, std::nullopt, std::nullopt, {}};
    for (const PlazaMailDraftFile& f : m_files) mail.files.append({f.name, f.data});
    return mail;
}

// Derived from the draft key and not from this object, so a composer opened later for the same
// draft finds the hold an earlier one left.
QString PlazaEmailComposerModel::holdKey() const { return plaza::mailbox::customerHoldKey(m_context.draftKey); }

// Works in a fixed order: choose the request key, make sure there is a list of Sent from before
// the send, register the write, send, land the result, and only then update the form. Further
// presses are ignored while a send is running or a queued message is still shown.
QCoro::Task<void> PlazaEmailComposerModel::send() {
    if (problem() || m_sending || m_queued) co_return;
    QPointer<PlazaEmailComposerModel> self(this);
    // From here on, what is needed after the last wait is kept in locals. The landing and the
    // clean-up of the stored draft must work even when the composer has been deleted meanwhile.
    PlazaAPI& api = m_api;
    PlazaWriteHolds& holds = api.holds();
    const QString draftKey = m_context.draftKey;
    const QString holdKey = this->holdKey();
    const plaza::mailbox::OutgoingMail mail = outgoing();
    const QByteArray fingerprint = mail.fingerprint();
    // A held send of this draft: the same message goes again under its key; a changed one waits
    // until Sent shows whether the first went out.
    const std::optional<QString> retryKey = plaza::mailbox::heldRequestKey(holds, holdKey, mail);
    // heldRequestKey() has three answers: nullopt when there is no hold to follow, an empty key
    // when the held message differs from this one, and a real key when the same message may go
    // again.
    if (retryKey && retryKey->isEmpty()) {
        m_error = plaza::mailbox::changedWhileHeldNotice();
        emit changed();
        PlazaMailboxModel::spawn(checkHold());
        co_return;
    }
    // A repeated send keeps the time of the first one, so the held send does not look newer than
    // it is.
    const qint64 startedMs = plaza::mailbox::heldSince(holds, holdKey).value_or(QDateTime::currentMSecsSinceEpoch());
    // A key once sent with other content is never used for this content.
    if (retryKey) m_key = *retryKey;
    else if (!m_sentWith.isEmpty() && m_sentWith != fingerprint) m_key = plaza::mailbox::newSendKey();
    // Copied because m_key can change while the send is out, for instance when applyReading()
    // makes a new one.
    const QString key = m_key;
    // Kept for comparison after the send: the fields stay editable meanwhile, and m_draft may by
    // then hold newer text.
    const PlazaCustomerRecord::Draft sentDraft = m_draft;
    // Set before the first wait, so a second press cannot start another send. Each path below that
    // stays in the composer has to clear it, or the button would remain disabled.
    m_sending = true;
    emit changed();
    if (!m_sendBefore) {
        // Sent could not be read when the composer opened: it is read now.
        const auto [ids, failure] = co_await plazaSettle(plaza::mailbox::sentThreadIDs(api));
        if (!self) co_return;
        // Without a list from before the send, a lost answer could not be settled by looking in
        // Sent, so the message is not sent at all.
        if (!ids) {
            m_sending = false;
            if (const auto text = failureText(failure, m_signedOut))
                m_error = QStringLiteral("Not sent: Sent could not be read to tell this message apart. ") + *text;
            emit changed();
            co_return;
        }
        m_sendBefore = *ids;
    }
    // The same message goes again under its first key, beside its hold: the hold goes only when
    // the service answers this send (its receipt or its refusal); another unclear answer, or
    // none, leaves it.
    PlazaWrite write = plaza::mailbox::sendWrite(holdKey, mail, key, *m_sendBefore, startedMs);
    // Tells the flight that this write repeats the held one under its own key and is not a second
    // message competing with it.
    write.retryUnderKey = retryKey.has_value();
    PlazaWriteFlight flight(holds, write);
    // The write is registered before the request is made, so a refusal here means that nothing has
    // gone out from this call.
    if (!flight) {
        m_sending = false;
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    // plazaSettle() hands back a value and an error and does not throw, so the landing below runs
    // for a failure as well as a success.
    const auto [queued, error] =
        co_await plazaSettle(sendMail(api, mail.to, mail.subject, mail.text, key, std::nullopt, std::nullopt, mail.files));
    // What the service may hold is recorded whatever became of the composer meanwhile.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (landing == PlazaWriteFlight::Landing::done) {
        // A message the service took is no draft any more, even when its composer was closed
        // while it went out; what was typed after it went stays stored.
        QSettings settings;
        const auto stored = PlazaCustomerRecord::Draft::read(settings.value(draftKey).toByteArray());
        if (!stored || *stored == sentDraft) settings.remove(draftKey);
    }
    // The hold and the stored draft are dealt with by now; the rest only updates a composer that
    // is still open.
    if (!self) co_return;
    m_sending = false;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        // An autosave armed just before the send would otherwise fire now and store the sent
        // message as a draft again.
        m_autosave.stop();
        // Setting m_queued switches the widget to the page with Undo send, and it also makes
        // send() return early until an undo clears it.
        m_queued = *queued;
        m_queuedRecipients = mail.to;
        m_sentWith = fingerprint;
        if (m_draft == sentDraft) m_saved = false;
        else store();
        m_error.clear();
        break;
    // The form stays open with its text, since nobody knows yet whether the message went. The
    // fingerprint is remembered so that edited content gets a new key, and the timer is armed to
    // look in Sent.
    case PlazaWriteFlight::Landing::unclear:
        m_sentWith = fingerprint;
        m_error = write.notice;
        scheduleCheck();
        break;
    // The service gave a definite no, so no fingerprint is recorded and the form stays as it is
    // for a corrected attempt.
    case PlazaWriteFlight::Landing::refused: m_error = errorDescription(error); break;
    case PlazaWriteFlight::Landing::signedOut:
        if (m_signedOut) m_signedOut();
        break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    emit changed();
}

// Arms the timer for the moment a read of Sent can be conclusive. Without such a moment there is
// nothing to wait for and the timer is left alone.
void PlazaEmailComposerModel::scheduleCheck(bool again) {
    const std::optional<qint64> at = plaza::mailbox::conclusiveAt(m_api.holds(), holdKey(), m_sendSettleMs);
    if (!at) return;
    // A read that could not tell is tried again a little later, never in a tight loop.
    const qint64 wait = std::max<qint64>(again ? 3000 : 0, *at - QDateTime::currentMSecsSinceEpoch());
    // One wait is capped at a minute. If the conclusive moment is 90 seconds away, the timer fires
    // after 60; if the send is still held after that check, the next wait is the remaining 30. For
    // a moment already past, the wait is 0, or 3000 ms after a read that could not tell.
    m_checkTimer.start(int(std::min<qint64>(wait, 60000)));
}

// Reads Sent for the held send, one read at a time. Both the timer and a press of Send on a
// changed message can ask for it, and m_checking drops the second request.
QCoro::Task<void> PlazaEmailComposerModel::checkHold() {
    if (m_checking) co_return;
    QPointer<PlazaEmailComposerModel> self(this);
    const QString key = holdKey();
    m_checking = true;
    // What the read tells comes through the holds' settled signal (applyReading).
    // This composer's sends are new messages: they show in Sent, read whether or not one is held
    // yet (a send that fails while the read is on its way learns nothing from it).
    const std::exception_ptr error =
        co_await plazaSettle(plaza::mailbox::readHeldSend(m_api, key, m_sendSettleMs, plaza::mailbox::sentList()));
    if (!self) co_return;
    m_checking = false;
    // The returned text is dropped on purpose: this read runs in the background, so its failure
    // does not replace the message already shown in the form.
    if (error) {
        failureText(error, m_signedOut);
        co_return;
    }
    // A hold that is still there means the read settled nothing, so another check is planned with
    // the minimum pause.
    if (m_api.holds().isHeld(key)) scheduleCheck(true);
}

// The holds are shared through the API object, so a reading may concern some other write; the key
// picks out those of this draft. It may also come from a read this composer did not start.
void PlazaEmailComposerModel::applyReading(const PlazaWriteReading& reading) {
    if (reading.key != holdKey()) return;
    m_error = reading.text;
    if (reading.happened) {
        // It went: a message unchanged since is no draft any more (the form lets go of what was
        // sent); the next send is a new message.
        if (reading.write.detail.value(QStringLiteral("fingerprint")).toString() == QString::fromLatin1(outgoing().fingerprint())) {
            // Resets the form as discard() does but without draftChanged(), so no autosave is
            // armed and the prefilled text is not stored as a new draft.
            m_autosave.stop();
            QSettings().remove(m_context.draftKey);
            m_draft.to = QStringList(m_context.to).join(QStringLiteral(", "));
            m_draft.subject = m_context.subject;
            m_draft.body.clear();
            m_files.clear();
            m_saved = false;
            emit fieldsChanged();
            emit savedChanged();
        }
        // Done whether or not the form was reset, since the old key belongs to a message that went
        // out. When the reading says it did not happen, the key stays and the same message can go
        // again under it.
        m_key = plaza::mailbox::newSendKey();
        m_sentWith.clear();
    }
    emit changed();
}

// Takes the queued message by value, so it stays valid through the wait even if m_queued is reset
// or the button that passed it is deleted.
QCoro::Task<void> PlazaEmailComposerModel::undo(PlazaMailQueued queued) {
    // One cancel at a time: a second press cannot report a cancelled message as sent.
    if (m_undoing) co_return;
    // The same undo goes one at a time from every screen that offers it.
    PlazaWriteFlight flight(m_api.holds(), plaza::mailbox::cancelSendWrite(queued.sendId));
    if (!flight) co_return;
    QPointer<PlazaEmailComposerModel> self(this);
    m_undoing = true;
    emit changed();
    const auto [answer, error] = co_await plazaSettle(cancelMailSend(m_api, queued.sendId));
    // Landed before the composer is tested, so the outcome is recorded even when the window was
    // closed during the cancel.
    flight.land(error);
    if (!self) co_return;
    const bool cancelled = answer.value_or(false);
    m_undoing = false;
    // Read before the branches below change it. It is true when an earlier undo of this same send
    // lost its answer, and a plain "no" is then worded less firmly.
    const bool afterUnclear = m_undoUnclear == queued.sendId;
    if (error && plazaMayHaveHappened(error)) {
        // The cancel may have been done: another press asks again, and its "too late" then may
        // also mean this one took it back.
        m_undoUnclear = queued.sendId;
        m_error = QStringLiteral("The undo may have worked: the answer from Quill Plaza was lost. Press Undo send again to "
                                 "find out.");
    } else if (error) {
        if (const auto text = failureText(error, m_signedOut)) m_error = *text;
    } else if (cancelled) {
        // Clearing m_queued brings the form back with the draft still in m_draft. The cancelled
        // send used up its key, so a new one is made, and store() puts back the draft that the
        // successful send had removed from the settings.
        m_undoUnclear.clear();
        m_queued.reset();
        m_queuedRecipients.clear();
        m_key = plaza::mailbox::newSendKey();
        m_sentWith.clear();
        store();
    } else if (afterUnclear) {
        m_error = QStringLiteral("Either the earlier undo took the message back or it was already sent. Check Sent to see "
                                 "whether it went out.");
    } else {
        // m_queued is left set, so this text appears on the queued page and the form does not come
        // back for a message that has gone.
        m_error = QStringLiteral("Too late to undo: the message was sent.");
    }
    emit changed();
}

// ---------------------------------------------------------------------------------------

namespace {

QFont composerFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

// File names, addresses and service errors pass through here. The explicit plain format shows any
// markup in them as typed and does not render it.
PlazaLabel* plainLabel(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    auto* l = new PlazaLabel(text, font, color, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A one-point line in a colour token, read when painted.
class Rule : public QWidget {
public:
    Rule(QWidget* parent, PlazaColor color) : QWidget(parent), m_color(color) {
        setFixedHeight(1);
        // The line is decoration, so screen readers are told to skip it.
        plaza::ui::setAccessibleHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color.current()); }

private:
    PlazaColor m_color;
};

QWidget* rule(QWidget* parent, const PlazaColor& color = PlazaTokens::border) { return new Rule(parent, color); }

// Every item of a row centred vertically (labels otherwise sit at the top of a taller row).
void centre(QBoxLayout* row) {
    // Covers only the widgets in the row when it is called; stretches and nested layouts are left
    // alone. Call it after the row is filled, and again if something is added.
    for (int i = 0; i < row->count(); ++i)
        if (QLayoutItem* item = row->itemAt(i); item->widget()) item->setAlignment(Qt::AlignVCenter);
}

}  // namespace

// The model is a child of this widget and is deleted with it. The signals are connected before the
// first rebuild(), which draws the form from the model's initial state; loading waits for the
// first show.
NativeEmailComposer::NativeEmailComposer(PlazaAPI& api, PlazaEmailComposerModel::Context context,
                                         std::function<void()> signedOut, std::function<void()> close,
                                         PlazaFileDialogs* files, QWidget* parent)
    : QWidget(parent), m_model(new PlazaEmailComposerModel(api, std::move(context), std::move(signedOut), files, this)),
      m_close(std::move(close)) {
    setAccessibleName(QStringLiteral("Email composer"));
    m_layout = new QVBoxLayout(this);
    // The one-pixel margin keeps the child widgets off the border that paintEvent() draws.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    connect(m_model, &PlazaEmailComposerModel::changed, this, &NativeEmailComposer::rebuild);
    connect(m_model, &PlazaEmailComposerModel::fieldsChanged, this, &NativeEmailComposer::updateFields);
    connect(m_model, &PlazaEmailComposerModel::savedChanged, this, [this] {
        if (m_savedBadge) m_savedBadge->setVisible(m_model->saved() && !m_model->queued());
    });
    plaza::ui::onThemeChange(this, [this] { update(); });
    rebuild();
}

QSize NativeEmailComposer::sizeHint() const { return m_model->expanded() ? QSize(720, 640) : QSize(520, 500); }

void NativeEmailComposer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears. Starting again would put the stored draft
    // over newer text, so the flag lets start() run once.
    if (!m_started) {
        m_started = true;
        PlazaMailboxModel::spawn(m_model->start());
    }
}

void NativeEmailComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 14, PlazaTokens::popover.current(), PlazaTokens::border.current(), 1);
}

// Removes all the content and builds it again from the model, as either the queued page or the
// form. It reads the model and does not change it, so it can run on each changed().
void NativeEmailComposer::rebuild() {
    QWidget* focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->accessibleName() : QString();
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // Deletion is deferred because a rebuild can start inside the click of a button being
        // removed: the resize button calls setExpanded(), which emits changed() and lands here
        // before the click handler has returned.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // The queued page returns early without making the fields, so the pointers must be null by
    // then: updateFields() tests them before use and would otherwise reach widgets about to be
    // deleted.
    m_send = nullptr;
    m_to = nullptr;
    m_subject = nullptr;
    m_body = nullptr;
    m_savedBadge = nullptr;
    m_discard = nullptr;
    setFixedSize(sizeHint());
    const PlazaEmailComposerModel& m = *m_model;

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 0, 10, 0);
    h->setSpacing(8);
    h->addWidget(new PlazaSymbolView(QStringLiteral("envelope"), 15, PlazaTokens::primary, header));
    h->addWidget(plainLabel(QStringLiteral("Email"), composerFont(14, QFont::DemiBold), PlazaTokens::foreground, header));
    m_savedBadge = new PlazaStatusPill(QStringLiteral("Draft saved"), PlazaStatusPill::Tone::neutral, header);
    m_savedBadge->setVisible(m.saved() && !m.queued());
    h->addWidget(m_savedBadge);
    h->addStretch(1);
    auto* resize = new PlazaMailIconButton(m.expanded() ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                                        : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                           m.expanded() ? QStringLiteral("Make smaller") : QStringLiteral("Make bigger"),
                                           QSize(26, 26), 13, header);
    connect(resize, &QToolButton::clicked, this, [this] { m_model->setExpanded(!m_model->expanded()); });
    h->addWidget(resize);
    auto* close = new PlazaMailIconButton(QStringLiteral("xmark"), QStringLiteral("Close"), QSize(26, 26), 13, header);
    close->setToolTip(QStringLiteral("Close (keeps the draft)"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_close) m_close();
    });
    h->addWidget(close);
    centre(h);
    m_layout->addWidget(header);
    m_layout->addWidget(rule(this));

    // While a message is queued this page takes the place of the whole form, so the fields cannot
    // be edited until the undo succeeds.
    if (m.queued()) {
        auto* queued = new QWidget(this);
        auto* v = new QVBoxLayout(queued);
        v->setContentsMargins(24, 24, 24, 24);
        v->setSpacing(12);
        auto* line = new QHBoxLayout;
        line->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 16, PlazaTokens::success, queued));
        auto* to = plainLabel(QStringLiteral("Sending to ") + m.queuedRecipients().join(QStringLiteral(", ")),
                              composerFont(14, QFont::Medium), PlazaTokens::success, queued);
        to->setWordWrap(true);
        line->addWidget(to, 1);
        v->addLayout(line);
        v->addWidget(plainLabel(QStringLiteral("You can undo for ten seconds."), PlazaTokens::Typeface::small(),
                                PlazaTokens::mutedForeground, queued));
        if (!m.error().isEmpty()) {
            auto* err = plainLabel(m.error(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, queued);
            err->setWordWrap(true);
            v->addWidget(err);
        }
        auto* row = new QHBoxLayout;
        auto* undo = new PlazaButton(m.undoing() ? QStringLiteral("Undoing…") : QStringLiteral("Undo send"),
                                     PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, queued);
        undo->setEnabled(!m.undoing());
        // Copied into the click handler, so the button keeps naming the message it was drawn for
        // even if the model's value changes.
        const PlazaMailQueued q = *m.queued();
        connect(undo, &QAbstractButton::clicked, this, [this, q] { PlazaMailboxModel::spawn(m_model->undo(q)); });
        auto* done = new PlazaButton(QStringLiteral("Done"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small},
                                     queued);
        connect(done, &QAbstractButton::clicked, this, [this] {
            if (m_close) m_close();
        });
        row->addWidget(undo);
        row->addStretch(1);
        row->addWidget(done);
        v->addLayout(row);
        v->addStretch(1);
        m_layout->addWidget(queued, 1);
        return;
    }

    // Adds one labelled line with a divider below it. Content is created without a parent and
    // adopted here, and the layout is returned so that a caller can add more to the line, as the
    // subject does.
    auto row = [this](const QString& title, QWidget* content) {
        auto* w = new QWidget(this);
        w->setFixedHeight(40);
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(16, 0, 16, 0);
        r->setSpacing(12);
        auto* t = plainLabel(title, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, w);
        t->setFixedWidth(60);
        r->addWidget(t);
        content->setParent(w);
        r->addWidget(content, 1);
        centre(r);
        m_layout->addWidget(w);
        m_layout->addWidget(rule(this, PlazaTokens::borderSubtle));
        return r;
    };
    row(QStringLiteral("From"), plainLabel(m.fromLine(), PlazaTokens::Typeface::body(), PlazaTokens::foreground, nullptr));
    auto* to = new QLineEdit;
    to->setFrame(false);
    to->setFont(PlazaTokens::Typeface::body());
    to->setPlaceholderText(QStringLiteral("name@example.com"));
    to->setAccessibleName(QStringLiteral("To"));
    to->setText(m.draft().to);
    plazaMailTintField(to);
    m_to = to;
    // textEdited reports typing only, so the setText() calls in updateFields() do not come back to
    // the model as edits.
    connect(to, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setTo(t); });
    row(QStringLiteral("To"), to);
    auto* subject = new QLineEdit;
    subject->setFrame(false);
    subject->setFont(PlazaTokens::Typeface::body());
    subject->setPlaceholderText(QStringLiteral("Subject"));
    subject->setAccessibleName(QStringLiteral("Subject"));
    subject->setText(m.draft().subject);
    plazaMailTintField(subject);
    m_subject = subject;
    connect(subject, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setSubject(t); });
    QHBoxLayout* subjectRow = row(QStringLiteral("Subject"), subject);
    auto* templates = plainLabel(QStringLiteral("{}"), composerFont(13, QFont::DemiBold), PlazaTokens::faint, nullptr);
    templates->setToolTip(QStringLiteral("Email templates aren't set up in Plaza yet"));
    subjectRow->addWidget(templates);
    // Centred a second time because row() did it before the extra label was added.
    centre(subjectRow);

    auto* body = new QPlainTextEdit(this);
    body->setFrameShape(QFrame::NoFrame);
    body->setFont(PlazaTokens::Typeface::body());
    body->setAccessibleName(QStringLiteral("Message"));
    body->setPlainText(m.draft().body);
    plazaMailTintField(body);
    m_body = body;
    // Tab moves on to the next control and does not type a tab, so the keyboard can leave the
    // message.
    body->setTabChangesFocus(true);
    body->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent}"));
    // Connected after the first setPlainText(), so filling the editor is not reported as an edit.
    // Later fills do emit textChanged, and the comparison in setBody() absorbs them.
    connect(body, &QPlainTextEdit::textChanged, this, [this, body] { m_model->setBody(body->toPlainText()); });
    auto* bodyHolder = new QWidget(this);
    auto* bh = new QVBoxLayout(bodyHolder);
    bh->setContentsMargins(12, 12, 12, 0);
    bh->addWidget(body);
    m_layout->addWidget(bodyHolder, 1);

    if (!m.files().isEmpty()) {
        auto* strip = new QScrollArea(this);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(34);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setWidgetResizable(true);
        auto* chips = new QWidget;
        auto* ch = new QHBoxLayout(chips);
        ch->setContentsMargins(16, 2, 16, 2);
        ch->setSpacing(6);
        for (const PlazaMailDraftFile& f : m.files()) {
            auto* chip = new QWidget(chips);
            auto* c = new QHBoxLayout(chip);
            c->setContentsMargins(8, 3, 8, 3);
            c->setSpacing(4);
            c->addWidget(new PlazaSymbolView(QStringLiteral("paperclip"), 12, PlazaTokens::mutedForeground, chip));
            c->addWidget(plainLabel(f.name, PlazaTokens::Typeface::small(), PlazaTokens::foreground, chip));
            auto* remove = new PlazaMailIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove ") + f.name,
                                                   QSize(20, 20), 12, chip);
            // The id is copied because f refers to an element of the model's list, which may have
            // changed by the time the button is clicked.
            const QUuid id = f.id;
            connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeFile(id); });
            c->addWidget(remove);
            ch->addWidget(chip);
        }
        ch->addStretch(1);
        strip->setWidget(chips);
        m_layout->addWidget(strip);
    }
    if (!m.error().isEmpty()) {
        auto* err = plainLabel(m.error(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, this);
        err->setWordWrap(true);
        err->setContentsMargins(16, 0, 16, 4);
        m_layout->addWidget(err);
    }
    m_layout->addWidget(rule(this));

    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(52);
    auto* t = new QHBoxLayout(toolbar);
    t->setContentsMargins(16, 0, 16, 0);
    t->setSpacing(12);
    auto* discard = new PlazaMailIconButton(QStringLiteral("trash"), QStringLiteral("Discard draft"), QSize(28, 28), 14, toolbar);
    connect(discard, &QToolButton::clicked, this, [this] { m_model->discard(); });
    m_discard = discard;
    t->addWidget(discard);
    auto* insert = new PlazaMailIconButton(QStringLiteral("plus.square"), QStringLiteral("Insert"), QSize(28, 28), 14, toolbar);
    auto* menu = new QMenu(insert);
    connect(menu->addAction(QStringLiteral("Today's date")), &QAction::triggered, this, [this] { m_model->insertToday(); });
    // Offered only when there is an account to take the name from; insertName() would do nothing
    // without one.
    if (!m.accounts().isEmpty())
        connect(menu->addAction(QStringLiteral("Your name")), &QAction::triggered, this, [this] { m_model->insertName(); });
    if (m.context().association)
        connect(menu->addAction(*m.context().association), &QAction::triggered, this, [this] { m_model->insertAssociation(); });
    insert->setPopupMenu(menu);
    t->addWidget(insert);
    auto* formatting = new PlazaSymbolView(QStringLiteral("textformat"), 14, PlazaTokens::faint, toolbar);
    formatting->setToolTip(QStringLiteral("Plaza Mail sends plain text; formatting isn't available yet"));
    t->addWidget(formatting);
    auto* templatesMarker = plainLabel(QStringLiteral("{}"), composerFont(13, QFont::DemiBold), PlazaTokens::faint, toolbar);
    templatesMarker->setToolTip(QStringLiteral("Email templates aren't set up in Plaza yet"));
    t->addWidget(templatesMarker);
    auto* attach = new PlazaMailIconButton(QStringLiteral("paperclip"), QStringLiteral("Attach files"), QSize(28, 28), 14, toolbar);
    // window() is asked at the click and not while building, so the dialog gets the window the
    // composer is in at that time.
    connect(attach, &QToolButton::clicked, this, [this] { m_model->pickFiles(window()); });
    t->addWidget(attach);
    if (m.context().association) {
        auto* chip = new PlazaStatusPill(*m.context().association, PlazaStatusPill::Tone::info, toolbar);
        chip->setToolTip(plaza::ui::plainToolTip(QStringLiteral("This email belongs to ") + *m.context().association));
        t->addWidget(chip);
    }
    t->addStretch(1);
    auto* tracking = new QCheckBox(QStringLiteral("Email tracking"), toolbar);
    tracking->setFont(PlazaTokens::Typeface::small());
    // Disabled and connected to nothing: the box shows that the feature is absent and has no part
    // in what is sent.
    tracking->setEnabled(false);
    plazaMailTintField(tracking);
    tracking->setToolTip(QStringLiteral("Plaza Mail doesn't add open tracking to sent email yet."));
    t->addWidget(tracking);
    auto* send = new PlazaButton(m.sending() ? QStringLiteral("Sending…") : QStringLiteral("Send"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, toolbar);
    connect(send, &QAbstractButton::clicked, this, [this] { PlazaMailboxModel::spawn(m_model->send()); });
    m_send = send;
    t->addWidget(send);
    centre(t);
    m_layout->addWidget(toolbar);
    // Sets the enabled state of Send and Discard, which the code above leaves at its default.
    updateFields();
    if (!focusName.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if (w->accessibleName() == focusName) {
                w->setFocus();
                break;
            }
}

// Brings existing fields in line with the draft without rebuilding them. Each is written only when
// it differs, because setting text moves the cursor; while the user types, field and draft already
// agree and the cursor stays put.
void NativeEmailComposer::updateFields() {
    const PlazaEmailComposerModel& m = *m_model;
    if (m_to && m_to->text() != m.draft().to) m_to->setText(m.draft().to);
    if (m_subject && m_subject->text() != m.draft().subject) m_subject->setText(m.draft().subject);
    if (m_body && m_body->toPlainText() != m.draft().body) m_body->setPlainText(m.draft().body);
    if (m_send) {
        const std::optional<QString> problem = m.problem();
        // Checked again on each edit, so Send becomes available as soon as the last problem is
        // gone, and the tooltip names the one still in the way.
        m_send->setEnabled(!m.sending() && !problem);
        m_send->setToolTip(plaza::ui::plainToolTip(problem.value_or(QStringLiteral("Sends in ten seconds; you can undo until then"))));
    }
    // Files are not part of the draft, so they are tested separately; a composer with attachments
    // and no text can still be cleared.
    if (m_discard) m_discard->setEnabled(!m.draft().isBlank() || !m.files().isEmpty());
}
