// Sends whose answer was lost. A mail send goes to the service's queue under an idempotency key;
// when its answer is lost (plazaMayHaveHappened) the message may be queued or not. The send is
// then held on the API client's write holds, with its key and what it carried, for as long as
// the client runs (closing a composer or leaving the screen lifts nothing):
// - the same message again goes out under the same key, which the service answers with the
//   first send's receipt when it took it, so it is never queued twice;
// - a changed message (a corrected address, a new sentence) is refused: under the same key the
//   service would fold it into the first and queue the uncorrected one, and under a new key
//   both might go. It goes once a read of the mailbox, started after the failure, shows whether
//   the first went out (checkHeldSend).
#pragma once

#include "api/outgoing_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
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

// The hold of the Email screen's composer: a reply is held by its thread, every new message
// or forward by one key for new messages.
QString composerHoldKey(const std::optional<QString>& replyThread);
// The hold of the customer e-mail composer: by its draft (one per user and client).
QString customerHoldKey(const QString& draftKey);

// The notice a held send shows while it stands.
QString heldSendNotice();
// The notice when a changed message is refused under a hold.
QString changedWhileHeldNotice();

// Holds `key` after an unclear send of `mail` under `requestKey`.
void holdSend(PlazaAPI& api, const QString& key, const QString& requestKey, const OutgoingMail& mail);

// What a send of `mail` may do now under `key`: go out under `ownKey` (nothing held), go out
// again under the held request key (the same message), or nothing (a changed message is held).
struct SendPlan {
    enum Kind { fresh, retry, held };
    Kind kind = fresh;
    QString requestKey;
};
SendPlan planSend(PlazaAPI& api, const QString& key, const QString& ownKey, const OutgoingMail& mail);

// Whether a held send went out, as a read of the mailbox shows it.
enum class SendCheck {
    none,     // nothing is held under the key
    sent,     // the message is in Sent (or its thread): the hold is lifted
    notSent,  // the read came after the queue had released it and it is not there: lifted
    unknown,  // too early to tell, or the read failed: the hold stands
};
// How long after an unclear send a missing message proves it did not go out: the queue holds a
// send for about ten seconds before it leaves, so a read from then on finds one that went.
inline constexpr qint64 kSendQueueSettleMs = 20000;
// Reads the reply thread, or the newest of Sent, for the send held under `key`, and settles the
// hold when that read (started after the failure) shows whether it went out. A read that fails
// leaves it held; a lost session is rethrown for the caller's signed-out handler.
QCoro::Task<SendCheck> checkHeldSend(PlazaAPI& api, QString key, qint64 settleMs = kSendQueueSettleMs);
// When a check can first tell that a held send did not go out (milliseconds since the epoch);
// none when nothing is held.
std::optional<qint64> checkConclusiveAt(PlazaAPI& api, const QString& key, qint64 settleMs = kSendQueueSettleMs);

// Questions to Quill whose answer was lost ("Ask Quill" and "Generate a reply" about a thread).
// The conversation with Quill shows at once whether the request reached it, so a read started
// after the failure settles the hold either way.
QString askHoldKey(const QString& threadID);
QString generateHoldKey(const QString& threadID);
void holdAgentRequest(PlazaAPI& api, const QString& key, const QString& content);
// The content of the held request; none when nothing is held.
std::optional<QString> heldAgentRequest(PlazaAPI& api, const QString& key);
// Reads the conversation with Quill and settles the hold: the request is in it (sent) or not
// (notSent); unknown when the read failed. A lost session is rethrown.
QCoro::Task<SendCheck> checkHeldAgentRequest(PlazaAPI& api, QString key);

}  // namespace plaza::mailbox
