/*
 * Builds the holds for chat writes whose answer may be lost, and turns messages and rooms that
 * were read into the records such holds are compared with. Each builder sets a key, the list to
 * watch, the fields to match there and the texts for the user; `detail` keeps what is needed to
 * recognise or rebuild the write later. Builders and readers must agree on list names and JSON
 * field names, since a mismatch in either is not a compile error. The functions keep no state
 * between calls.
 */
#include "chat/chat_writes.h"

#include "api/write_seen.h"

#include <QJsonArray>

namespace ChatWrites {

namespace {

// The key inside `detail` that names the kind of write. The "kind" in a room's `match` is a
// separate value: a direct message has "direct" here but "dm" there.
const QString kKind = QStringLiteral("kind");

// These words are stored in a hold by the builders and read back by kindOf, so both directions
// share this one table. `other` has no word and gives a null string.
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::post: return QStringLiteral("post");
    case Kind::channel: return QStringLiteral("channel");
    case Kind::direct: return QStringLiteral("direct");
    case Kind::meeting: return QStringLiteral("meeting");
    case Kind::edit: return QStringLiteral("edit");
    case Kind::deletion: return QStringLiteral("deletion");
    case Kind::other: break;
    }
    return QString();
}

}  // namespace

QString roomsList() { return QStringLiteral("chat.rooms"); }
QString messagesList(const QString& room) { return QStringLiteral("chat.messages/") + room; }
// Room r1 and parent m5 give "chat.replies/r1/m5", while the room's own messages are under
// "chat.messages/r1".
QString repliesList(const QString& room, const QString& parent) {
    return QStringLiteral("chat.replies/") + room + u'/' + parent;
}

QList<PlazaSeen> seenMessages(const QList<PlazaMessage>& messages) {
    QList<PlazaSeen> out;
    out.reserve(messages.size());
    for (const PlazaMessage& m : messages) {
        // The array keeps attachment order, and JSON arrays compare element by element, so the
        // same names in another order do not equal the list a post states.
        QJsonArray files;
        for (const PlazaAttachment& a : m.attachments) files.append(a.name);
        // post matches on user_id, body and file_names, edit on body, deletion on deleted.
        // Renaming a field here means renaming it in those builders too. The deletion time is
        // reduced to a boolean because deletion states a plain true.
        QJsonObject fields{{QStringLiteral("user_id"), m.user_id},
                           {QStringLiteral("body"), m.body},
                           {QStringLiteral("file_names"), files},
                           {QStringLiteral("deleted"), m.deleted_at.has_value()}};
        // A message outside a thread gets an explicit null, so the field is present in each
        // record.
        fields.insert(QStringLiteral("parent_id"), m.parent_id ? QJsonValue(*m.parent_id) : QJsonValue(QJsonValue::Null));
        out.append(PlazaSeen{m.id, fields});
    }
    return out;
}

// The channel, direct and meeting holds match on "kind" and "name", so the records made here have
// to carry both.
QList<PlazaSeen> seenRooms(const QList<PlazaRoom>& rooms) { return plazaSeenAll(rooms); }

Kind kindOf(const PlazaWrite& write) {
    const QString kind = write.detail.value(kKind).toString();
    // Finds the kind by comparing words. A new kind has to be added to this list as well as to
    // kindName, or its holds come back as `other`, as does a hold with a missing or unknown word.
    for (Kind k : {Kind::post, Kind::channel, Kind::direct, Kind::meeting, Kind::edit, Kind::deletion})
        if (kind == kindName(k)) return k;
    return Kind::other;
}

// ---- posts

QString postKey(const QString& room, const std::optional<QString>& parent) {
    // Room r1 alone gives "chat.post/r1"; with parent m5 it is "chat.post/r1/m5". A pending post
    // in the room and one in a thread therefore have different keys.
    return QStringLiteral("chat.post/") + room + (parent ? QLatin1Char('/') + *parent : QString());
}

QString postUnclearText() {
    return QStringLiteral("Your message may have been posted: Plaza's answer was lost. It can be sent again once the "
                          "room shows whether it arrived.");
}
QString postMissedText() { return QStringLiteral("Your message was not posted. You can send it again."); }

// Splits a post between `match`, `before`, `requestKey` and `detail`; postOf reads the same
// places, so change the two together. The body is taken as given, so the caller passes it already
// trimmed, as it will be stored.
PlazaWrite post(const Post& p) {
    PlazaWrite w;
    w.key = postKey(p.room, p.parent);
    w.shows = PlazaWrite::Shows::made;
    w.list = p.parent ? repliesList(p.room, *p.parent) : messagesList(p.room);
    w.match = QJsonObject{{QStringLiteral("user_id"), p.author},
                          {QStringLiteral("body"), p.body},
                          {QStringLiteral("file_names"), QJsonArray::fromStringList(p.files)}};
    w.before = p.before;
    w.requestKey = p.nonce;
    w.notice = postUnclearText();
    w.missed = postMissedText();
    // Room and gif are not among the matched fields, so they are kept here for postOf.
    w.detail = QJsonObject{{kKind, kindName(Kind::post)},
                           {QStringLiteral("room"), p.room},
                           {QStringLiteral("gif"), p.gif}};
    // Inserted only for a reply: postOf takes the presence of the key, not its value, as the sign
    // of a thread.
    if (p.parent) w.detail.insert(QStringLiteral("parent"), *p.parent);
    return w;
}

// Meant for holds whose kindOf is `post`. Fields absent from the JSON become empty strings, an
// empty file list or false, without an error.
Post postOf(const PlazaWrite& w) {
    Post p;
    p.room = w.detail.value(QStringLiteral("room")).toString();
    if (w.detail.contains(QStringLiteral("parent"))) p.parent = w.detail.value(QStringLiteral("parent")).toString();
    p.author = w.match.value(QStringLiteral("user_id")).toString();
    p.body = w.match.value(QStringLiteral("body")).toString();
    for (const QJsonValue& f : w.match.value(QStringLiteral("file_names")).toArray()) p.files << f.toString();
    p.before = w.before;
    p.nonce = w.requestKey;
    p.gif = w.detail.value(QStringLiteral("gif")).toBool();
    return p;
}

// ---- channels

QString channelKey() { return QStringLiteral("chat.channel.create"); }

QString channelUnclearText() {
    return QStringLiteral("The conversation may have been created: Plaza's answer was lost. Check your conversations "
                          "before trying again.");
}
QString channelMissedText() { return QStringLiteral("The conversation was not created. You can create it again."); }

PlazaWrite channel(const QString& name, const QStringList& before) {
    PlazaWrite w;
    // The key leaves out the name, so creating "news" and then "news-2" asks for the same hold.
    w.key = channelKey();
    w.shows = PlazaWrite::Shows::made;
    w.list = roomsList();
    w.match = QJsonObject{{QStringLiteral("kind"), QStringLiteral("channel")}, {QStringLiteral("name"), name}};
    w.before = before;
    w.notice = channelUnclearText();
    w.missed = channelMissedText();
    w.detail = QJsonObject{{kKind, kindName(Kind::channel)}};
    return w;
}

// ---- direct messages

QString directKey(const QString& person) { return QStringLiteral("chat.direct/") + person; }

PlazaWrite direct(const QString& person, const QString& personName, const QStringList& before) {
    const QString who = personName.isEmpty() ? QStringLiteral("them") : personName;
    PlazaWrite w;
    w.key = directKey(person);
    w.shows = PlazaWrite::Shows::made;
    w.list = roomsList();
    w.match = QJsonObject{{QStringLiteral("kind"), QStringLiteral("dm")}, {QStringLiteral("name"), personName}};
    w.before = before;
    w.notice = QStringLiteral("The direct message with ") + who +
               QStringLiteral(" may have been started: Plaza's answer was lost. It is not started again until the "
                              "conversation list shows whether it was.");
    w.happened = QStringLiteral("The direct message with ") + who +
                 QStringLiteral(" was started before Plaza's answer was lost: it is in your conversations.");
    w.missed = QStringLiteral("The direct message with ") + who + QStringLiteral(" was not started. You can start it again.");
    // The match knows the person by name alone, so the id is kept here for personOf.
    w.detail = QJsonObject{{kKind, kindName(Kind::direct)}, {QStringLiteral("person"), person}};
    return w;
}

QString personOf(const PlazaWrite& w) { return w.detail.value(QStringLiteral("person")).toString(); }

// ---- quick meetings

QString meetingKey(const QString& picks) { return QStringLiteral("chat.meeting/") + picks; }

QString meetingUnclearText() {
    return QStringLiteral("The meeting room may have been created: Plaza's answer was lost. Check the conversation list "
                          "before starting it again.");
}
QString meetingMadeText() {
    return QStringLiteral("The meeting room was made before Plaza's answer was lost. Start the meeting to join it.");
}
QString meetingMissedText() { return QStringLiteral("The meeting room was not made. You can start the meeting again."); }

namespace {
// Fills what both meeting forms share. The result is not complete until the caller sets `match`,
// `before` and `happened`.
PlazaWrite meeting(const QString& picks) {
    PlazaWrite w;
    w.key = meetingKey(picks);
    w.shows = PlazaWrite::Shows::made;
    w.list = roomsList();
    w.notice = meetingUnclearText();
    w.missed = meetingMissedText();
    w.detail = QJsonObject{{kKind, kindName(Kind::meeting)}, {QStringLiteral("picks"), picks}};
    return w;
}
}  // namespace

PlazaWrite meetingChannel(const QString& picks, const QString& name, const QStringList& before) {
    // The key comes from the picks alone, so a channel and a direct room for the same picks share
    // one hold.
    PlazaWrite w = meeting(picks);
    w.match = QJsonObject{{QStringLiteral("kind"), QStringLiteral("channel")}, {QStringLiteral("name"), name}};
    w.before = before;
    w.happened = meetingMadeText();
    return w;
}

PlazaWrite meetingDirect(const QString& picks, const QString& personName, const QStringList& before) {
    PlazaWrite w = meeting(picks);
    // A direct room with the person that was not listed when the start was pressed. One listed
    // before is not this write: whether a repeat finds it again is the service's own affair.
    w.match = QJsonObject{{QStringLiteral("kind"), QStringLiteral("dm")}, {QStringLiteral("name"), personName}};
    w.before = before;
    w.happened = meetingMadeText();
    return w;
}

// ---- edits and deletions

PlazaWrite edit(const QString& room, const QString& message, const QString& body) {
    PlazaWrite w;
    w.key = QStringLiteral("chat.message.edit/") + room + u'/' + message;
    // The message already exists, so it is found by its id in `record` and judged by its new
    // value; no `before` list is needed, unlike for the writes that make something.
    w.shows = PlazaWrite::Shows::set;
    w.list = messagesList(room);
    w.record = message;
    w.match = QJsonObject{{QStringLiteral("body"), body}};
    w.notice = QStringLiteral("Your edit may have been saved: Plaza's answer was lost. The room shows it once it is read "
                              "again.");
    w.missed = QStringLiteral("Your edit was not saved. You can save it again.");
    w.detail = QJsonObject{{kKind, kindName(Kind::edit)}, {QStringLiteral("room"), room}};
    return w;
}

PlazaWrite deletion(const QString& room, const QString& message) {
    PlazaWrite w;
    // The prefix differs from that of an edit, so for message m5 in room r1
    // "chat.message.delete/r1/m5" and "chat.message.edit/r1/m5" are separate holds.
    w.key = QStringLiteral("chat.message.delete/") + room + u'/' + message;
    w.shows = PlazaWrite::Shows::set;
    w.list = messagesList(room);
    w.record = message;
    // Compared with the boolean that seenMessages derives from deleted_at.
    w.match = QJsonObject{{QStringLiteral("deleted"), true}};
    w.notice = QStringLiteral("The message may have been deleted: Plaza's answer was lost. The room shows it once it is "
                              "read again.");
    w.missed = QStringLiteral("The message was not deleted. You can delete it again.");
    w.detail = QJsonObject{{kKind, kindName(Kind::deletion)}, {QStringLiteral("room"), room}};
    return w;
}

}  // namespace ChatWrites
