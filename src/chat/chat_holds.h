// The chat writes whose answer may have been lost, held on the client (PlazaAPI::holds()) until
// a read that started after the failure shows whether they happened.
//
// Room creations (a channel or a direct message from the new-room sheets, a quick meeting's
// room) are settled by a room list: the channel is listed under the name that was sent, or it
// is not. Posts (a message, a thread reply, a GIF) are settled by a page of the room or of the
// thread: the user's own message with what was sent, newer than the room's newest message when
// it went out, is there or not.
#pragma once

#include "records/chat.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class PlazaWriteHolds;

namespace ChatHolds {

// One room creation at a time from the new-room sheets, one quick meeting at a time.
QString newRoom();
QString meeting();
// A post in a room, or a reply under a message of it.
QString post(const QString& room, const std::optional<QString>& parent = std::nullopt);

// What a room creation sent: a channel by name, or a direct message with a person.
struct RoomCreation {
    QString kind;  // "channel" or "dm"
    QString name;
    QString person;
};
void holdRoom(PlazaWriteHolds& holds, const QString& key, const QString& notice, const RoomCreation& sent);
std::optional<RoomCreation> heldRoom(const PlazaWriteHolds& holds, const QString& key);
// What a room list read at `stamp` shows of the held creation under `key`: none while nothing
// is held or the read started before the failure; else the hold is lifted and the answer is the
// id of the room the creation made, empty when it did not make one.
std::optional<QString> settleRoom(PlazaWriteHolds& holds, const QString& key, const QList<PlazaRoom>& rooms,
                                  quint64 stamp);

// What a post sent: its trimmed body and file names, by whom, and the newest message of the
// room (or thread) it was sent to when it went out.
struct Post {
    QString body;
    QStringList files;
    QString author;
    qint64 afterSeq = 0;
    QString nonce;
};
void holdPost(PlazaWriteHolds& holds, const QString& key, const QString& notice, const Post& sent);
std::optional<Post> heldPost(const PlazaWriteHolds& holds, const QString& key);
// What a page read at `stamp` shows of the held post under `key`: none while nothing is held or
// the read started before the failure; else the hold is lifted and the answer is whether the
// post is on the page.
std::optional<bool> settlePost(PlazaWriteHolds& holds, const QString& key, const QList<PlazaMessage>& page,
                               quint64 stamp);

}  // namespace ChatHolds
