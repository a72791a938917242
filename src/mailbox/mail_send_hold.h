// Mail sends as writes (PlazaWrite), stated once for every screen that sends mail: the Email
// screen's composer and its agent draft card, and the customer e-mail composer.
//
// A send goes to the service's queue under an idempotency key. Its hold names what is written:
//   mail.reply/<thread id>       a reply in that thread (any text: a changed reply waits)
//   mail.send/new                a new message or a forward (one for all: a retyped message waits)
//   mail.customer/<draft key>    the customer composer's message to one client
//   mail.draft.send/<draft id>   the agent draft card's send of that draft (stated once)
// When an answer is lost the message may be queued or not:
// - the same message again goes out under the same key, which the service answers with the
//   first send's receipt when it took it, so it is never queued twice;
// - a changed message (a corrected address, a new sentence) is refused: under the same key the
//   service would fold it into the first and queue the uncorrected one, and under a new key
//   both might go. It goes once a read shows whether the first went out.
// A reply shows as a new message of its thread holding the text sent (the mailbox may add the
// quoted history after it); a new message as a new thread of Sent with its subject and text.
// The queue holds a send about ten seconds before it leaves, so a read says a send did not go
// out only from then on (kSendQueueSettleMs after it was pressed).
#pragma once

#include "api/outgoing_file.h"
#include "api/write_holds.h"
#include "records/mail.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class PlazaAPI;

namespace plaza::mailbox {

// What one send carried.
struct OutgoingMail {
    QList<QString> to;
    QString subject;
    QString text;
    std::optional<QString> replyThread;
    std::optional<QString> replyMessage;
    QList<PlazaOutgoingFile> files;
    // A fingerprint of everything the service receives but the key.
    QByteArray fingerprint() const;
};

QString composerHoldKey(const std::optional<QString>& replyThread);
QString customerHoldKey(const QString& draftKey);
QString draftSendKey(const QString& draftID);
// The idempotency key of the draft card's send of `draft`: the same for every press, so two
// presses can never queue two messages, until a send of it is taken back (Undo send): the next
// send of it is then a new message under a new key (under the old one the service would answer
// with the send it took back).
QString draftRequestKey(const PlazaWriteHolds& holds, const PlazaMailReplyDraft& draft);
// A send of the draft from its card was taken back: it was not sent, so the card may send it
// again (once), under a new key.
void draftSendUndone(PlazaWriteHolds& holds, const QString& draftID);

// The lists a send shows in: a thread's messages, and the threads of Sent.
QString threadList(const QString& threadID);
QString sentList();

// The notice a held send shows while it stands.
QString heldSendNotice();
// The notice when a changed message is refused under a hold.
QString changedWhileHeldNotice();

inline constexpr qint64 kSendQueueSettleMs = 20000;

// The send of `mail` under the hold `key` and the idempotency key `requestKey`. `before`: the
// ids of the reply thread's messages, or of Sent's threads, as the composition saw them.
// `startedMs`: when the first attempt of this message was pressed (a retry keeps it).
PlazaWrite sendWrite(const QString& key, const OutgoingMail& mail, const QString& requestKey, const QStringList& before,
                     qint64 startedMs);
// The draft card's own statement of the same send: stated once.
PlazaWrite draftCardWrite(const PlazaWrite& send, const QString& draftID);

// What the hold on `key` says of sending `mail` now: nothing held (none), the same message
// (its request key: it goes again under it), or a changed one (an empty key: it waits).
std::optional<QString> heldRequestKey(const PlazaWriteHolds& holds, const QString& key, const OutgoingMail& mail);
// When the first attempt of the send held under `key` was pressed; none when nothing is held.
std::optional<qint64> heldSince(const PlazaWriteHolds& holds, const QString& key);
// When a read can first tell that the send held under `key` did not go out; none when nothing is held.
std::optional<qint64> conclusiveAt(const PlazaWriteHolds& holds, const QString& key, qint64 settleMs = kSendQueueSettleMs);

// Hands a read of a thread (started at `stamp`) to the sends held on it.
void readThread(PlazaWriteHolds& holds, const PlazaMailThread& thread, quint64 stamp, qint64 settleMs = kSendQueueSettleMs);
// Reads where the send held under `key` shows (its thread, or Sent and the new threads of the
// subject sent) and hands it to the holds; what it told comes through PlazaWriteHolds::settled.
// A read that fails changes nothing; a lost session is rethrown.
QCoro::Task<void> readHeldSend(PlazaAPI& api, QString key, qint64 settleMs = kSendQueueSettleMs);
// The ids of Sent's threads now (for `before` of a new message).
QCoro::Task<QStringList> sentThreadIDs(PlazaAPI& api);

// Questions to Quill whose answer was lost ("Ask Quill" and "Generate a reply" about a thread).
// The conversation with Quill shows at once whether the request reached it, so a read started
// after the failure settles the hold either way.
enum class SendCheck {
    none,     // nothing is held under the key
    sent,     // the request is in the conversation: the hold is lifted
    notSent,  // the read shows it is not there: lifted
    unknown,  // the read failed: the hold stands
};
QString askHoldKey(const QString& threadID);
QString generateHoldKey(const QString& threadID);
// The request `content` to Quill under the hold `key`; `missed`: what a screen says when a read
// shows it did not reach Quill.
PlazaWrite agentRequestWrite(const QString& key, const QString& content, const QString& missed);
// The content of the held request; none when nothing is held.
std::optional<QString> heldAgentRequest(PlazaAPI& api, const QString& key);
// Reads the conversation with Quill and settles the hold: the request is in it (sent) or not
// (notSent); unknown when the read failed. A lost session is rethrown. `told`, when given,
// receives the reading's words (what a screen shows of it).
QCoro::Task<SendCheck> checkHeldAgentRequest(PlazaAPI& api, QString key, std::shared_ptr<QString> told = nullptr);

// Mail writes a repeat does no harm to: each goes one at a time under its key, from every
// screen that sends it, and an unclear answer holds nothing.
//   mail.cancel/<send id>               Undo send of a queued message
//   mail.draft/<draft id>/skip|instruct  an agent draft removed, or asked to be written
//   mail.action/<thread id>/<action>    a thread's state set (pin, snooze, done, a label...)
PlazaWrite cancelSendWrite(const QString& sendID);
PlazaWrite draftActionWrite(const QString& draftID, bool skip);
PlazaWrite threadActionWrite(const QString& threadID, const QString& action);

}  // namespace plaza::mailbox
