// The customer conversations' writes as each is stated once (PlazaWrite), for every screen
// that sends it, and the lists a read of a conversation or of the conversation rows hands to
// the holds. Keys name the record written:
//   inbox.send/<message id>          a reviewed reply draft sent to the customer
//   inbox.reply/<conversation id>    a reply draft saved (by its box: any text)
//   inbox.note/<conversation id>     an internal note saved (by its box)
//   inbox.create-customer/<conv. id> a customer record made from the conversation and linked
//   inbox.new/<customer record id>   a new text conversation with the customer
// Writes a repeat does no harm to go one at a time under their own keys and hold nothing:
//   inbox.action/<conv. id>/<action> a state set (assign, clear, snooze, link)
//   inbox.action/<conv. id>/discard/<entry id>  a draft discarded
//   inbox.assist/<conversation id>   Quill asked for a draft (the service stores nothing)
//   inbox.alert.dismiss/<entry id>   an alert dismissed for the user
// A changed text in a held box is a new write only once a read shows the first was not saved.
#pragma once

#include "api/write_holds.h"
#include "records/inbox.h"

#include <QList>
#include <QString>
#include <optional>

namespace plaza::inbox {

// The conversation's entries (drafts and notes show here once saved).
QString entriesList(const QString& threadID);
// The replies of the conversation that went out: outbound entries with a message that are no
// longer drafts. A reply still shown as a draft tells nothing about a send of it (the service
// may still be handing it on), so this list is always read as partial.
QString sentList(const QString& threadID);
// The customer record the conversation is linked to (none or one).
QString customerList(const QString& threadID);
// The rows of the conversation list (the team's, every view, is the whole list).
QString conversationsList();

QList<PlazaSeen> sentReplies(const PlazaInboxThread& thread);
QList<PlazaSeen> linkedCustomer(const PlazaInboxThread& thread);

QString sendKey(const QString& messageID);
QString saveKey(const QString& threadID, bool note);
QString createCustomerKey(const QString& threadID);
QString newConversationKey(const QString& clientID);

// The conversation's `action` (assign, clear, snooze, link; discard names its entry): it sets a
// state, so a repeat does no harm.
PlazaWrite actionWrite(const QString& threadID, const QString& action, const QString& entryID = QString());
// Quill asked for a reply draft of the conversation.
PlazaWrite assistWrite(const QString& threadID);
// The alert of `entryID` dismissed.
PlazaWrite dismissWrite(const QString& entryID);

// Sending the reviewed draft `entry` (it has a message id) of `thread` as the press saw it.
PlazaWrite sendWrite(const PlazaInboxThread& thread, const PlazaInboxEntry& entry);
// Saving `text` as a reply draft or a note; `entries`: the conversation's entries as the press
// saw them (none: not read, so no read can tell).
PlazaWrite saveWrite(const QString& threadID, bool note, const QString& text,
                     const std::optional<QList<PlazaInboxEntry>>& entries);
// Creating the customer `name` from the conversation; `thread`: as the press saw it.
PlazaWrite createCustomerWrite(const QString& threadID, const QString& name, const std::optional<PlazaInboxThread>& thread);
// A new text conversation with the customer record `clientID` at `number` (as sent);
// `rows`: the conversation rows read just before it.
PlazaWrite newConversationWrite(const QString& clientID, const QString& number, const QList<PlazaInboxThreadSummary>& rows);

// Hands a read of one conversation (started at `stamp`) to the holds stated on it.
QList<PlazaWriteReading> readConversation(PlazaWriteHolds& holds, const PlazaInboxThread& thread, quint64 stamp);
// The keys of the holds on the conversation's writes (its send, saves and customer creation).
QStringList heldOn(const PlazaWriteHolds& holds, const QString& threadID);

}  // namespace plaza::inbox
