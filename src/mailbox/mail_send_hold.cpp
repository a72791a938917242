/*
 * States mail sends and requests to Quill as writes that can be held when their answer is lost,
 * and later finds out from the mailbox or the conversation what became of them. sendWrite records
 * where the message would appear, what it would look like there, when it started and a fingerprint
 * of its content. On a retry heldRequestKey compares that fingerprint, and the reading functions
 * hand what they saw to the holds on the API client. A read must take its stamp before it asks the
 * service, and may report a send as missing only once the settle time has passed.
 */
#include "mailbox/mail_send_hold.h"

#include "records/text_rules.h"

#include "api/agent.h"
#include "api/errors.h"
#include "api/mail.h"
#include "api/plaza_api.h"

#include <QCryptographicHash>
#include <QHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

// How far a request's time may stand before the send that made it (clocks of the client and
// the service differ a little).
constexpr qint64 kClockSlackMs = 5 * 60 * 1000;
// How many new Sent threads of the subject sent are opened to find the message.
constexpr int kCandidates = 5;

QJsonArray texts(const QList<QString>& list) {
    QJsonArray out;
    for (const QString& s : list) out.append(s);
    return out;
}

// A missing or non-numeric field reads as 0.
qint64 detailMs(const QJsonObject& detail, const char* name) { return detail.value(QLatin1String(name)).toInteger(); }

// Both sides of a text comparison go through this, so that they meet in the form the holds keep.
QString storedText(const QString& text) { return PlazaWriteHolds::stored(text).toString(); }

// The sends held on `list`, as they were stated.
QList<PlazaWrite> sendsOn(const PlazaWriteHolds& holds, const QString& list) {
    // One message list can have several holds, for example a composer's reply and a draft card's
    // send in the same thread, so a read has to be judged against them together. Requests to Quill
    // share the "mail." prefix but carry a list of their own and drop out here.
    QList<PlazaWrite> out;
    for (const QString& key : holds.heldUnder(QStringLiteral("mail.")))
        if (const auto h = holds.held(key); h && h->write.list == list) out.append(h->write);
    return out;
}

// A message's text as the holds compare it: a message that begins with a held send's text is
// that text (the mailbox may add the quoted history after it).
QString seenText(const QString& text, const QList<PlazaWrite>& sends) {
    // With "Hello" held, a message "Hello" followed by quoted history is reported as just "Hello"
    // and so equals the held text. The first held send that fits wins.
    const QString stored = storedText(text);
    for (const PlazaWrite& w : sends) {
        const QString sent = storedText(w.match.value(QStringLiteral("text")).toString());
        // An empty sent text is passed over because every message begins with it.
        if (!sent.isEmpty() && stored.startsWith(sent)) return sent;
    }
    return stored;
}

// Whether a read now can tell that every send held on the list did not go out: the queue has
// had its time with each.
bool conclusiveNow(const QList<PlazaWrite>& sends, qint64 settleMs) {
    // One recent send makes the whole read inconclusive. With startedMs 1,000,000 and a settle
    // time of 60,000, a read at 1,059,999 cannot prove absence, while one at 1,060,000 can.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const PlazaWrite& w : sends)
        if (now < detailMs(w.detail, "startedMs") + settleMs) return false;
    return true;
}

}  // namespace

// Covers what makes two messages the same send. A field left out here could change without
// heldRequestKey noticing, and the changed message would then go under the old request key. The
// order of recipients and files counts too. Files enter by name and SHA-256 of their data, which
// keeps the JSON small, and an absent reply id is written as null, distinct from an empty one.
QByteArray plaza::mailbox::OutgoingMail::fingerprint() const {
    QJsonArray attached;
    for (const PlazaOutgoingFile& f : files)
        attached.append(QJsonArray{f.name, QString::fromLatin1(QCryptographicHash::hash(f.data, QCryptographicHash::Sha256).toHex())});
    const QJsonObject body{{QStringLiteral("to"), texts(to)},
                           {QStringLiteral("subject"), subject},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("replyThread"), replyThread ? QJsonValue(*replyThread) : QJsonValue()},
                           {QStringLiteral("replyMessage"), replyMessage ? QJsonValue(*replyMessage) : QJsonValue()},
                           {QStringLiteral("files"), attached}};
    return PlazaWriteHolds::fingerprint(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Replies have one hold per thread, whereas new messages share a single one.
QString plaza::mailbox::composerHoldKey(const std::optional<QString>& replyThread) {
    return replyThread ? QStringLiteral("mail.reply/") + *replyThread : QStringLiteral("mail.send/new");
}

QString plaza::mailbox::customerHoldKey(const QString& draftKey) { return QStringLiteral("mail.customer/") + draftKey; }

QString plaza::mailbox::draftSendKey(const QString& draftID) { return QStringLiteral("mail.draft.send/") + draftID; }

namespace {

// How many sends of each draft from its card were taken back, kept beside the holds (on the API
// client, so every Email screen builds the same key).
class DraftSendsUndone : public QObject {
public:
    // The parent is the holds object, which owns the counter and deletes it with itself.
    explicit DraftSendsUndone(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("mail.draftSendsUndone")); }
    // Searches by type with dynamic_cast, since the class has no Q_OBJECT for qobject_cast to work
    // with. Null means that no send was taken back yet.
    static DraftSendsUndone* find(const PlazaWriteHolds& holds) {
        for (QObject* child : holds.children())
            if (auto* undone = dynamic_cast<DraftSendsUndone*>(child)) return undone;
        return nullptr;
    }
    QHash<QString, int> undone;
};

}  // namespace

// A version 5 UUID depends on nothing but its namespace and name, so repeating the send of a card
// gives the same request key without storing it. For draft d1 and message m1 the name is
// "mail.draft.send/d1/m1"; after one undo it becomes "mail.draft.send/d1/m1/1", which makes the
// next send a new request.
QString plaza::mailbox::draftRequestKey(const PlazaWriteHolds& holds, const PlazaMailReplyDraft& draft) {
    // Must stay fixed: another namespace would give the same draft a different key, and a repeat
    // would no longer look like one.
    static const QUuid space = QUuid::fromString(QStringLiteral("{5d3c1f0e-7b52-4c4e-9a35-2f6b0c8d9e71}"));
    QString name = QStringLiteral("mail.draft.send/") + draft.id + u'/' + draft.messageId;
    if (const DraftSendsUndone* undone = DraftSendsUndone::find(holds); undone && undone->undone.value(draft.id) > 0)
        name += u'/' + QString::number(undone->undone.value(draft.id));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces).toUpper();
}

// Call once per send taken back, as each call moves the draft on to another request key. The
// finished mark goes as well, because draftCardWrite states these sends as once.
void plaza::mailbox::draftSendUndone(PlazaWriteHolds& holds, const QString& draftID) {
    DraftSendsUndone* undone = DraftSendsUndone::find(holds);
    if (!undone) undone = new DraftSendsUndone(&holds);
    ++undone->undone[draftID];
    holds.forgetDone(draftSendKey(draftID));
}

// readHeldSend recognises this prefix and cuts it off to get the thread id back, so the two must
// change together.
QString plaza::mailbox::threadList(const QString& threadID) { return QStringLiteral("mail.thread/") + threadID; }
QString plaza::mailbox::sentList() { return QStringLiteral("mail.sent"); }

QString plaza::mailbox::heldSendNotice() {
    // The promise rests on heldRequestKey, which gives an unchanged message its first request key
    // again.
    return QStringLiteral("The message may already be queued: the answer from Quill Plaza was lost. Sending it unchanged "
                          "cannot send it twice. A changed message can go once Sent shows whether the first went out.");
}

QString plaza::mailbox::changedWhileHeldNotice() {
    return QStringLiteral("Not sent: the earlier message may already be queued, and this one differs from it. It can go "
                          "once Sent shows whether the earlier one went out (checking now), or send the earlier one unchanged.");
}

// `key` names the place the send is held under, while requestKey identifies the request itself.
// `before` lists the threads that were there earlier, which readHeldSend uses to rule out an older
// message with the same subject.
PlazaWrite plaza::mailbox::sendWrite(const QString& key, const OutgoingMail& mail, const QString& requestKey,
                                     const QStringList& before, qint64 startedMs) {
    PlazaWrite w;
    w.key = key;
    w.requestKey = requestKey;
    w.before = before;
    if (mail.replyThread) {
        // A new message of the thread with the text sent.
        w.list = threadList(*mail.replyThread);
        // The subject is left out because the list already names the thread.
        w.match = QJsonObject{{QStringLiteral("text"), mail.text}};
        w.happened = QStringLiteral("The earlier message went out: it is in the conversation.");
        w.missed = QStringLiteral("The conversation shows the earlier message did not go out. Nothing was sent; send it when ready.");
    } else {
        // A new thread of Sent with the subject and the text sent.
        w.list = sentList();
        w.match = QJsonObject{{QStringLiteral("subject"), mail.subject}, {QStringLiteral("text"), mail.text}};
        w.happened = QStringLiteral("The earlier message went out: it is in Sent.");
        w.missed = QStringLiteral("Sent shows the earlier message did not go out. Nothing was sent; send it when ready.");
    }
    w.notice = heldSendNotice();
    // heldRequestKey reads the fingerprint; heldSince and conclusiveNow read the start time.
    w.detail = QJsonObject{{QStringLiteral("fingerprint"), QString::fromLatin1(mail.fingerprint())},
                           {QStringLiteral("startedMs"), startedMs}};
    return w;
}

// The list and match stay those of the send, so a read of the thread settles the card's hold in
// the same way as a composer's.
PlazaWrite plaza::mailbox::draftCardWrite(const PlazaWrite& send, const QString& draftID) {
    PlazaWrite w = send;
    w.key = draftSendKey(draftID);
    w.once = true;
    return w;
}

// Three answers that callers must tell apart: none when nothing is held, an empty string when the
// held message differs from this one, and otherwise the request key to send again with.
std::optional<QString> plaza::mailbox::heldRequestKey(const PlazaWriteHolds& holds, const QString& key, const OutgoingMail& mail) {
    const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
    if (!hold) return std::nullopt;
    if (hold->write.detail.value(QStringLiteral("fingerprint")).toString() != QString::fromLatin1(mail.fingerprint())) return QString();
    return hold->write.requestKey;
}

std::optional<qint64> plaza::mailbox::heldSince(const PlazaWriteHolds& holds, const QString& key) {
    const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
    if (!hold) return std::nullopt;
    return detailMs(hold->write.detail, "startedMs");
}

// The same limit as conclusiveNow, as a time to schedule a read for: a send started at 1,000,000
// with a settle time of 60,000 gives 1,060,000.
std::optional<qint64> plaza::mailbox::conclusiveAt(const PlazaWriteHolds& holds, const QString& key, qint64 settleMs) {
    const std::optional<qint64> since = heldSince(holds, key);
    if (!since) return std::nullopt;
    return *since + settleMs;
}

// `stamp` must come from readStarted before the thread was requested, so that the holds can tell
// which sends the read is too old to speak for.
void plaza::mailbox::readThread(PlazaWriteHolds& holds, const PlazaMailThread& thread, quint64 stamp, qint64 settleMs) {
    const QString list = threadList(thread.id);
    const QList<PlazaWrite> sends = sendsOn(holds, list);
    if (sends.isEmpty()) return;
    QList<PlazaSeen> seen;
    for (const PlazaMailMessage& m : thread.messages)
        seen.append(PlazaSeen{m.id, QJsonObject{{QStringLiteral("text"), seenText(m.text, sends)}}});
    // The last argument says whether absence counts. Before the settle time a missing message may
    // still be in the queue.
    holds.read(list, stamp, seen, conclusiveNow(sends, settleMs));
}

// The key is taken by value because the coroutine outlives the caller's expression once it
// suspends.
QCoro::Task<void> plaza::mailbox::readHeldSend(PlazaAPI& api, QString key, qint64 settleMs) {
    PlazaWriteHolds& holds = api.holds();
    const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
    if (!hold || hold->write.key.isEmpty()) co_return;
    const QString list = hold->write.list;
    // Taken before the first co_await; a later stamp would make the read look newer than it is.
    const quint64 stamp = holds.readStarted();
    try {
        if (list.startsWith(QLatin1String("mail.thread/"))) {
            const PlazaMailThread thread = co_await mailThread(api, list.mid(int(QStringLiteral("mail.thread/").size())));
            readThread(holds, thread, stamp, settleMs);
            co_return;
        }
        if (list != sentList()) co_return;
        const PlazaMailInbox sent = co_await mailInbox(api, QStringLiteral("sent"));
        // Collected after the wait, since holds may have been settled or added while the inbox was
        // loading.
        const QList<PlazaWrite> sends = sendsOn(holds, list);
        if (sends.isEmpty()) co_return;
        // Every thread of Sent by its subject; the new ones of a subject sent are opened for
        // their text.
        QList<PlazaSeen> seen;
        bool complete = conclusiveNow(sends, settleMs);
        int opened = 0;
        for (const PlazaMailSection& s : sent.sections)
            for (const PlazaMailCard& c : s.threads) {
                PlazaSeen record{c.id, QJsonObject{{QStringLiteral("subject"), c.subject}}};
                // A thread is worth opening when some held send has its subject and did not list
                // it as already present.
                const bool candidate = std::any_of(sends.cbegin(), sends.cend(), [&c](const PlazaWrite& w) {
                    return !w.before.contains(c.id) && PlazaWriteHolds::holdsFields(
                                                           QJsonObject{{QStringLiteral("subject"), c.subject}},
                                                           QJsonObject{{QStringLiteral("subject"), w.match.value(QStringLiteral("subject"))}});
                });
                // Opening costs one request per thread, hence the limit. With six candidates the
                // sixth stays unopened and the read is marked incomplete, so it can no longer show
                // that a send did not go out.
                if (candidate && opened < kCandidates) {
                    ++opened;
                    const PlazaMailThread t = co_await mailThread(api, c.id);
                    QString text;
                    // Stops at the first message whose text is that of a held send. Without one,
                    // the record gets the last message's text, or an empty one for a thread
                    // without messages.
                    for (const PlazaMailMessage& m : t.messages) {
                        text = seenText(m.text, sends);
                        if (std::any_of(sends.cbegin(), sends.cend(), [&text](const PlazaWrite& w) {
                                return storedText(w.match.value(QStringLiteral("text")).toString()) == text;
                            }))
                            break;
                    }
                    record.fields.insert(QStringLiteral("text"), text);
                } else if (candidate) {
                    complete = false;  // not opened: it may be the message
                }
                seen.append(record);
            }
        holds.read(list, stamp, seen, complete);
    } catch (...) {
        // A lost session goes on to the caller. Other failures, even of a single candidate thread,
        // end the read before anything is reported, so the hold stays for a later one.
        if (PlazaAPIError::isSignedOut(std::current_exception())) throw;
    }
}

// Gives the ids in the form sendWrite takes as `before`, so it has to run before the send.
// Failures pass to the caller, unlike in readHeldSend.
QCoro::Task<QStringList> plaza::mailbox::sentThreadIDs(PlazaAPI& api) {
    const PlazaMailInbox sent = co_await mailInbox(api, QStringLiteral("sent"));
    QStringList ids;
    for (const PlazaMailSection& s : sent.sections)
        for (const PlazaMailCard& c : s.threads) ids.append(c.id);
    co_return ids;
}

QString plaza::mailbox::askHoldKey(const QString& threadID) { return QStringLiteral("mail.ask/") + threadID; }
QString plaza::mailbox::generateHoldKey(const QString& threadID) { return QStringLiteral("mail.generate/") + threadID; }

PlazaWrite plaza::mailbox::agentRequestWrite(const QString& key, const QString& content, const QString& missed) {
    // A request of the conversation with Quill with these words, made since it was sent (an
    // older one with the same words, the same thread's reply asked for before, is not it).
    PlazaWrite w;
    w.key = key;
    // The list contains the hold's own key, so a reading for one request cannot settle another,
    // though both are looked up in the same conversation.
    w.list = QStringLiteral("mail.agent/") + key;
    w.match = QJsonObject{{QStringLiteral("content"), content}};
    w.notice = QStringLiteral("The request may have reached Quill: the answer from Quill Plaza was lost.");
    w.missed = missed;
    w.detail = QJsonObject{{QStringLiteral("startedMs"), QDateTime::currentMSecsSinceEpoch()}};
    return w;
}

// Returns the words of the held request, so a caller can compare or show them.
std::optional<QString> plaza::mailbox::heldAgentRequest(PlazaAPI& api, const QString& key) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) return std::nullopt;
    return hold->write.match.value(QStringLiteral("content")).toString();
}

QCoro::Task<plaza::mailbox::SendCheck> plaza::mailbox::checkHeldAgentRequest(PlazaAPI& api, QString key,
                                                                             std::shared_ptr<QString> told) {
    PlazaWriteHolds& holds = api.holds();
    const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
    if (!hold || hold->write.key.isEmpty()) co_return SendCheck::none;
    const PlazaWrite write = hold->write;
    const quint64 stamp = holds.readStarted();
    PlazaAgentConversation conversation;
    try {
        conversation = co_await agentConversation(api);
    } catch (...) {
        if (PlazaAPIError::isSignedOut(std::current_exception())) throw;
        // A failed read proves nothing: the request stays held and can be checked again.
        co_return SendCheck::unknown;
    }
    // The conversation's requests made since this one was sent (a time that cannot be read
    // counts as since).
    const qint64 since = detailMs(write.detail, "startedMs") - kClockSlackMs;
    QList<PlazaSeen> seen;
    for (const PlazaAgentRequest& r : conversation.requests) {
        const QDateTime at = QDateTime::fromString(r.created_at, Qt::ISODateWithMs);
        if (!at.isValid() || at.toMSecsSinceEpoch() >= since)
            seen.append(PlazaSeen{r.id, QJsonObject{{QStringLiteral("content"), r.content}}});
    }
    // The read can settle several holds, but the answer is for this key alone.
    for (const PlazaWriteReading& r : holds.read(write.list, stamp, seen))
        if (r.key == key) {
            // The text is written just when a reading was found; in the other outcomes `told`
            // keeps what it had.
            if (told) *told = r.text;
            co_return r.happened ? SendCheck::sent : SendCheck::notSent;
        }
    // No reading for this key: either it is still held and undecided, or it was settled elsewhere
    // during the wait.
    co_return holds.isHeld(key) ? SendCheck::unknown : SendCheck::none;
}

PlazaWrite plaza::mailbox::cancelSendWrite(const QString& sendID) {
    return PlazaWrite::harmless(QStringLiteral("mail.cancel/") + sendID);
}

// Skip and instruct get separate keys, so one does not stand in for the other on the same draft.
PlazaWrite plaza::mailbox::draftActionWrite(const QString& draftID, bool skip) {
    return PlazaWrite::harmless(QStringLiteral("mail.draft/") + draftID +
                                (skip ? QStringLiteral("/skip") : QStringLiteral("/instruct")));
}

// Keyed by thread and action together, which keeps two different actions on one thread apart.
PlazaWrite plaza::mailbox::threadActionWrite(const QString& threadID, const QString& action) {
    return PlazaWrite::harmless(QStringLiteral("mail.action/") + threadID + u'/' + action);
}
