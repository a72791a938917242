// The chat page's small rules, free of widgets and of the service: grouping of timeline rows,
// the order of the conversation list, the people offered for picking, quick-meeting channel
// names, the "/gif" command and GIF file names, the send retry signature and the size of
// inline media.
#pragma once

#include "records/chat.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>
#include <optional>

// One file attached to the composer: its own id (two equal files are two entries), the name
// and the bytes that will be sent.
struct ChatDraftFile {
    QUuid id;
    QString name;
    QByteArray data;
    bool operator==(const ChatDraftFile&) const = default;
};

// What the timeline draws above and beside one message.
struct ChatRowLayout {
    bool showsDay = false;     // a day divider goes above the row
    bool showsNew = false;     // the "New messages" divider goes above the row
    bool showsHeader = false;  // the row starts a group: avatar, author and time

    // For the message at `i` of `messages`, whose times were read once into `times` (same
    // length; none for a time that could not be read).
    static ChatRowLayout compute(const QList<PlazaMessage>& messages, const QList<std::optional<QDateTime>>& times,
                                 qsizetype i, std::optional<qint64> newFrom);
    bool operator==(const ChatRowLayout&) const = default;
};

namespace ChatRules {

// A room of kind "channel" is a channel; any other kind is a direct message.
inline bool isChannel(const PlazaRoom& room) { return room.kind == QLatin1String("channel"); }

// The rooms the conversation list shows, in its order: while searching, every room whose name
// holds the text (case-insensitive); otherwise the listed ones. When every kept room has a
// list rank the service's order stays; otherwise the rooms with the newest last message come
// first (rooms without a preview last, ties in service order).
QList<PlazaRoom> filteredRooms(const QList<PlazaRoom>& rooms, const QString& search,
                               const QHash<QString, PlazaMessage>& previews);

// The teammates offered for picking: active, not the signed-in user (`me`; empty: nobody is
// left out), in the team's order.
QList<PlazaChatPerson> offeredPeople(const QList<PlazaChatPerson>& people, const QString& me);

// The agent row stays while the lower-cased search is part of "quill".
bool showsAgentRow(const QString& search);

// Quick meeting channel names.
QString meetingChannelName(const QString& me, const QList<QString>& invited);
QString meetingFallbackName(const QString& name, qint64 msecsSinceEpoch);

// The words of a "/gif" command (possibly empty), or none when the text is not one.
std::optional<QString> gifQuery(const QString& text);
// The attachment name of a GIF made from its title; never empty, always ends in ".gif".
QString gifFileName(const QString& title);
// The spoken name of an emoji the page offers ("Thumbs up"); the emoji itself for any other.
QString emojiName(const QString& emoji);

// The retry signature of a send: "body|room|" then "name:sha256hex" per file joined by "|".
QString sendSignature(const QString& body, const QString& room, const QList<ChatDraftFile>& files);

// Inline media are at most 280 points on their longest side and never enlarged; a size
// without area gives 280 × 210.
QSize displaySize(QSizeF content);


// True when a file name's extension is one of the picture kinds (chip symbol "photo").
bool looksLikeImage(const QString& name);

}  // namespace ChatRules
