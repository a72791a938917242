// The chat writes as the client states them (api/write_holds.h): what each writes, under which
// hold, and how a later read recognises it. Every screen that sends one of them builds it here,
// so the chat page, its sheets and the workspace's new-conversation sheet ask the same hold.
//
// The lists the reads show them in:
//   chat.rooms                     the room list (GET /api/rooms): channels and meeting rooms
//   chat.messages/<room>           a room's messages (its pages): posts, edits, deletions
//   chat.replies/<room>/<parent>   a thread's replies: thread replies
// A message is seen by its user_id, body (as stored: trimmed), parent_id, the names of its
// files in order (file_names) and whether it is deleted (deleted).
#pragma once

#include "api/write_holds.h"
#include "records/chat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ChatWrites {

QString roomsList();
QString messagesList(const QString& room);
QString repliesList(const QString& room, const QString& parent);

QList<PlazaSeen> seenMessages(const QList<PlazaMessage>& messages);
QList<PlazaSeen> seenRooms(const QList<PlazaRoom>& rooms);

// What kind of chat write a hold is (PlazaWrite::detail "kind").
enum class Kind { post, channel, direct, meeting, edit, deletion, other };
Kind kindOf(const PlazaWrite& write);

// A message, GIF or thread reply: one post at a time in a room (or thread) until a read shows
// whether the last one arrived. `before`: the ids of the room's (thread's) messages as the press
// saw them. The nonce goes with it as its request key.
QString postKey(const QString& room, const std::optional<QString>& parent = std::nullopt);
struct Post {
    QString room;
    std::optional<QString> parent;
    QString author;
    QString body;
    QStringList files;
    QStringList before;
    QString nonce;
    bool gif = false;
};
PlazaWrite post(const Post& post);
// The post a hold states.
Post postOf(const PlazaWrite& write);
QString postUnclearText();
QString postMissedText();

// A channel from the chat page's new-room sheet or the workspace's new-conversation sheet: one
// creation at a time, whatever its name (a corrected name is a new write only once the list
// shows the first was not made). `before`: the ids of the room list as the press saw it.
QString channelKey();
PlazaWrite channel(const QString& name, const QStringList& before);
QString channelUnclearText();
QString channelMissedText();

// The direct message with `person` (named `personName` in the room list), from the new-room
// sheet, the team list or the workspace's new-conversation sheet: one at a time per person, and
// held after a lost answer until the room list shows a direct room with them that was not there
// when it was pressed (`before`). Whether the service finds an earlier one again is its own
// affair.
QString directKey(const QString& person);
PlazaWrite direct(const QString& person, const QString& personName, const QStringList& before);
QString personOf(const PlazaWrite& write);

// The room of a quick meeting with the people `picks` (sorted ids joined by new lines): a
// channel by its name, or the direct message with one person, each made when the list shows one
// whose id was not there when the start was pressed (`before`).
QString meetingKey(const QString& picks);
PlazaWrite meetingChannel(const QString& picks, const QString& name, const QStringList& before);
PlazaWrite meetingDirect(const QString& picks, const QString& personName, const QStringList& before);
QString meetingUnclearText();
QString meetingMadeText();
QString meetingMissedText();

// An edit or a deletion of one message (each carries the message's version, so the service
// refuses a repeat once it was done; the hold tells the page whether it was).
PlazaWrite edit(const QString& room, const QString& message, const QString& body);
PlazaWrite deletion(const QString& room, const QString& message);

}  // namespace ChatWrites
