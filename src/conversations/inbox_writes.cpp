/*
 * States each inbox write as a PlazaWrite: a key for the record written, the list in which a later
 * read can show the result, the fields to match there and the ids already seen. readConversation
 * closes the loop by handing a freshly read thread to the holds under those list names, and heldOn
 * looks up the holds that belong to one conversation. The two sides meet through strings alone, so
 * a list name has to come from the same small function on both. Nothing is sent from here and no
 * state is kept.
 */
#include "conversations/inbox_writes.h"

#include "api/write_seen.h"
#include "records/text_rules.h"

namespace {

// Uses the same filter as the list readConversation hands over, so ids taken before a send and ids
// read after it are comparable.
QStringList sentIDs(const PlazaInboxThread& thread) {
    QStringList ids;
    for (const PlazaSeen& s : plaza::inbox::sentReplies(thread)) ids.append(s.id);
    return ids;
}

}  // namespace

// The thread id ends the name, so a read of one conversation does not touch holds stated on
// another. The conversation rows have one name without an id, shared by all customers.
QString plaza::inbox::entriesList(const QString& threadID) { return QStringLiteral("inbox.entries/") + threadID; }
QString plaza::inbox::sentList(const QString& threadID) { return QStringLiteral("inbox.sent/") + threadID; }
QString plaza::inbox::customerList(const QString& threadID) { return QStringLiteral("inbox.customer/") + threadID; }
QString plaza::inbox::conversationsList() { return QStringLiteral("inbox.conversations"); }

QList<PlazaSeen> plaza::inbox::sentReplies(const PlazaInboxThread& thread) {
    QList<PlazaSeen> out;
    // Inbound entries, notes, drafts and entries without a message are left out. A reply therefore
    // enters this list at the moment it stops being a draft, which is the change sendWrite waits
    // for.
    for (const PlazaInboxEntry& e : thread.entries)
        if (e.direction == QLatin1String("outbound") && e.message_id && !e.isDraft()) out.append(plazaSeen(e));
    return out;
}

// The row carries client_name because createCustomerWrite matches on that field. An unlinked
// thread gives an empty list, not a row with an empty id.
QList<PlazaSeen> plaza::inbox::linkedCustomer(const PlazaInboxThread& thread) {
    if (!thread.client_id) return {};
    return {PlazaSeen{*thread.client_id, QJsonObject{{QStringLiteral("client_name"), thread.client_name}}}};
}

QString plaza::inbox::sendKey(const QString& messageID) { return QStringLiteral("inbox.send/") + messageID; }
// The text is no part of the key: saving a different text in the same box of the same thread gets
// the same key, while a note and a reply draft get separate ones.
QString plaza::inbox::saveKey(const QString& threadID, bool note) {
    return (note ? QStringLiteral("inbox.note/") : QStringLiteral("inbox.reply/")) + threadID;
}
QString plaza::inbox::createCustomerKey(const QString& threadID) { return QStringLiteral("inbox.create-customer/") + threadID; }
QString plaza::inbox::newConversationKey(const QString& clientID) { return QStringLiteral("inbox.new/") + clientID; }

// The entry id is appended only when given: thread "t1" with "assign" gives
// "inbox.action/t1/assign", and "discard" of entry "e9" gives "inbox.action/t1/discard/e9", so
// discards of two drafts do not share a key.
PlazaWrite plaza::inbox::actionWrite(const QString& threadID, const QString& action, const QString& entryID) {
    QString key = QStringLiteral("inbox.action/") + threadID + u'/' + action;
    if (!entryID.isEmpty()) key += u'/' + entryID;
    return PlazaWrite::harmless(std::move(key));
}

PlazaWrite plaza::inbox::assistWrite(const QString& threadID) { return PlazaWrite::harmless(QStringLiteral("inbox.assist/") + threadID); }

PlazaWrite plaza::inbox::dismissWrite(const QString& entryID) {
    return PlazaWrite::harmless(QStringLiteral("inbox.alert.dismiss/") + entryID);
}

PlazaWrite plaza::inbox::sendWrite(const PlazaInboxThread& thread, const PlazaInboxEntry& entry) {
    // The sent reply itself: the entry of this message, shown as no draft any more.
    PlazaWrite w;
    // The entry must have a message id. The fallback merely avoids reading an empty optional; the
    // key would then end at the slash and be the same for all such entries.
    w.key = sendKey(entry.message_id.value_or(QString()));
    w.list = sentList(thread.id);
    w.match = QJsonObject{{QStringLiteral("message_id"), entry.message_id.value_or(QString())}};
    // The draft being sent is not among these ids, since sentReplies skips drafts. Its later
    // appearance in the list therefore counts as new.
    w.before = sentIDs(thread);
    w.readsTellMissed = false;  // a reply still shown as a draft may yet go out
    w.notice = (thread.isEmail() ? QStringLiteral("The email may have been sent") : QStringLiteral("The text may have been sent")) +
               QStringLiteral(": the answer from Quill Plaza was lost. The conversation is being read again. While the reply "
                              "still shows as a draft nothing here can tell whether it went: \u201CReview and send\u201D "
                              "stays off until the conversation shows it sent, or until you have checked with the "
                              "customer and press \u201CI checked\u201D.");
    w.happened = QStringLiteral("The conversation was read again: the reply was sent.");
    return w;
}

PlazaWrite plaza::inbox::saveWrite(const QString& threadID, bool note, const QString& text,
                                   const std::optional<QList<PlazaInboxEntry>>& entries) {
    // A new entry of the box holding the text as the service stores it.
    PlazaWrite w;
    w.key = saveKey(threadID, note);
    w.list = entriesList(threadID);
    // The body is compared in its stored form because the entry read back holds that form, not the
    // typed one. A reply is also described by its Draft status, so an outbound entry with the same
    // body that already went out does not fit.
    w.match = note ? QJsonObject{{QStringLiteral("direction"), QStringLiteral("note")}, {QStringLiteral("body"), plazaStoredText(text)}}
                   : QJsonObject{{QStringLiteral("direction"), QStringLiteral("outbound")},
                                 {QStringLiteral("status"), QStringLiteral("Draft")},
                                 {QStringLiteral("body"), plazaStoredText(text)}};
    // An empty list and no list differ: a conversation read with no entries gives an empty
    // `before`, so a matching entry is new, while an unread one gives nothing to compare with.
    if (entries) w.before = plazaIdsOf(*entries);
    else w.shows = PlazaWrite::Shows::nothing;  // the conversation was never read here
    const QString what = note ? QStringLiteral("The internal note") : QStringLiteral("The reply draft");
    w.notice = what + QStringLiteral(" may have been saved: the answer from Quill Plaza was lost. The conversation is being read "
                                     "again; it can be saved again once that shows it is not there.");
    w.happened = note ? QStringLiteral("Internal note saved. Not sent to the customer.")
                      : QStringLiteral("Reply draft saved. Nothing sent; Unreplied is unchanged.");
    w.missed = note ? QStringLiteral("The conversation was read again: the note is not in it, so it was not saved. Save it again "
                                     "when ready.")
                    : QStringLiteral("The conversation was read again: the reply draft is not in it, so it was not saved. Save it "
                                     "again when ready.");
    // Keeps the text exactly as typed, which the stored form in `match` may no longer be.
    w.detail = QJsonObject{{QStringLiteral("typed"), text}};
    return w;
}

PlazaWrite plaza::inbox::createCustomerWrite(const QString& threadID, const QString& name,
                                             const std::optional<PlazaInboxThread>& thread) {
    // A customer record of this name, linked to the conversation, that was not linked before.
    PlazaWrite w;
    w.key = createCustomerKey(threadID);
    w.list = customerList(threadID);
    w.match = QJsonObject{{QStringLiteral("client_name"), name}};
    // For an unlinked thread this is empty. If a customer is already linked, its id is recorded,
    // so that old link is not taken for the one being created, even under the same name.
    if (thread) w.before = plazaIdsOf(linkedCustomer(*thread));
    else w.shows = PlazaWrite::Shows::nothing;
    w.notice = QStringLiteral("The customer may have been created: the answer from Quill Plaza was lost. The conversation is being "
                              "read again before it can be created again.");
    w.happened = QStringLiteral("Customer created and linked; thread history preserved.");
    w.missed = QStringLiteral("The conversation was read again and is still not linked: no customer was created. Create it again "
                              "when ready.");
    return w;
}

PlazaWrite plaza::inbox::newConversationWrite(const QString& clientID, const QString& number,
                                              const QList<PlazaInboxThreadSummary>& rows) {
    // A new row of this customer record at this number.
    PlazaWrite w;
    w.key = newConversationKey(clientID);
    w.list = conversationsList();
    // Both fields are needed: the same customer may have a conversation at another number. The
    // number has to be in the form the rows carry.
    w.match = QJsonObject{{QStringLiteral("client_id"), clientID}, {QStringLiteral("customer_address"), number}};
    // The rows must come from a read made before the write goes out; a row already showing the new
    // conversation would be counted as an old one.
    w.before = plazaIdsOf(rows);
    w.notice = QStringLiteral("The conversation may have been created: the answer from Quill Plaza was lost, and the conversation "
                              "list could not be read yet. Check it; Create reads it again first.");
    w.happened = QStringLiteral("The conversation list was read again: the conversation was created.");
    w.missed = QStringLiteral("The conversation list was read again: the conversation is not in it, so it was not created. "
                              "Create it when ready.");
    return w;
}

// All three lists are views of one read, so they carry the same stamp.
QList<PlazaWriteReading> plaza::inbox::readConversation(PlazaWriteHolds& holds, const PlazaInboxThread& thread, quint64 stamp) {
    QList<PlazaWriteReading> out = plazaReadList(holds, entriesList(thread.id), stamp, thread.entries);
    // Marked partial because a missing reply proves nothing: it may still show as a draft while on
    // its way out. This goes together with readsTellMissed being false in sendWrite. The holdsOn
    // test spares building the list when no hold waits on it.
    if (holds.holdsOn(sentList(thread.id))) out += holds.read(sentList(thread.id), stamp, sentReplies(thread), /*complete=*/false);
    if (holds.holdsOn(customerList(thread.id))) out += holds.read(customerList(thread.id), stamp, linkedCustomer(thread));
    return out;
}

// Selects by the list a write is stated on, not by its key, because a send key carries the message
// id and not the thread id. A held new conversation is left out, as its list is the conversation
// rows.
QStringList plaza::inbox::heldOn(const PlazaWriteHolds& holds, const QString& threadID) {
    const QStringList lists{entriesList(threadID), sentList(threadID), customerList(threadID)};
    QStringList keys;
    for (const QString& key : holds.heldUnder(QStringLiteral("inbox.")))
        if (const auto h = holds.held(key); h && lists.contains(h->write.list)) keys.append(key);
    return keys;
}
