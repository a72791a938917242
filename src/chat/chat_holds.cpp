/*
 * Stores what a chat write sent as compact JSON inside the general write holds, and judges from a
 * later read whether it happened. holdRoom() and holdPost() write the values under a key built
 * here; settleRoom() and settlePost() read them back, lift the hold and then look for a match in
 * the list they are given. The values have to be read first, because they go with the hold.
 */
#include "chat/chat_holds.h"

#include "api/write_holds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ChatHolds {

QString newRoom() { return QStringLiteral("chat.newRoom"); }
QString meeting() { return QStringLiteral("chat.meeting"); }

// Room "r1" gives "chat.post/r1" and a reply under "m7" gives "chat.post/r1/m7", so a held reply
// does not block the room.
QString post(const QString& room, const std::optional<QString>& parent) {
    return QStringLiteral("chat.post/") + room + (parent ? QLatin1Char('/') + *parent : QString());
}

namespace {

// Nothing held gives an empty object, which looks like empty values; heldRoom() therefore asks
// isHeld() first.
QJsonObject sentOf(const PlazaWriteHolds& holds, const QString& key) {
    const auto hold = holds.held(key);
    if (!hold) return {};
    return QJsonDocument::fromJson(hold->sent).object();
}

}  // namespace

void holdRoom(PlazaWriteHolds& holds, const QString& key, const QString& notice, const RoomCreation& sent) {
    const QJsonObject o{{"kind", sent.kind}, {"name", sent.name}, {"person", sent.person}};
    holds.hold(key, PlazaWriteHolds::Hold{notice, {}, QJsonDocument(o).toJson(QJsonDocument::Compact), 0});
}

std::optional<RoomCreation> heldRoom(const PlazaWriteHolds& holds, const QString& key) {
    if (!holds.isHeld(key)) return std::nullopt;
    const QJsonObject o = sentOf(holds, key);
    return RoomCreation{o.value("kind").toString(), o.value("name").toString(), o.value("person").toString()};
}

std::optional<QString> settleRoom(PlazaWriteHolds& holds, const QString& key, const QList<PlazaRoom>& rooms,
                                  quint64 stamp) {
    const std::optional<RoomCreation> sent = heldRoom(holds, key);
    // When settle() says no, the read is too old to tell and the hold stays.
    if (!sent || !holds.settle(key, stamp)) return std::nullopt;
    // A direct message is found again by the service whenever it is asked for, so only a
    // channel can be made twice; it is known by its name.
    if (sent->kind != QLatin1String("channel")) return QString();
    // The name has to match exactly, upper and lower case included.
    for (const PlazaRoom& r : rooms)
        if (r.kind == QLatin1String("channel") && r.name == sent->name) return r.id;
    return QString();
}

void holdPost(PlazaWriteHolds& holds, const QString& key, const QString& notice, const Post& sent) {
    // The sequence number goes as text, because JSON numbers are read as doubles, exact only up to
    // 2^53. The nonce travels beside the JSON as the hold's request key.
    const QJsonObject o{{"body", sent.body},
                        {"files", QJsonArray::fromStringList(sent.files)},
                        {"author", sent.author},
                        {"after", QString::number(sent.afterSeq)}};
    holds.hold(key, PlazaWriteHolds::Hold{notice, sent.nonce, QJsonDocument(o).toJson(QJsonDocument::Compact), 0});
}

std::optional<Post> heldPost(const PlazaWriteHolds& holds, const QString& key) {
    const auto hold = holds.held(key);
    if (!hold) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(hold->sent).object();
    QStringList files;
    for (const QJsonValue& f : o.value("files").toArray()) files << f.toString();
    return Post{o.value("body").toString(), files, o.value("author").toString(), o.value("after").toString().toLongLong(),
                hold->requestKey};
}

std::optional<bool> settlePost(PlazaWriteHolds& holds, const QString& key, const QList<PlazaMessage>& page,
                               quint64 stamp) {
    const std::optional<Post> sent = heldPost(holds, key);
    if (!sent || !holds.settle(key, stamp)) return std::nullopt;
    for (const PlazaMessage& m : page) {
        // With afterSeq 40, the author's "hi " at 41 matches a sent "hi", while the same text at
        // 40 is older than the post. Only the page's side is trimmed here, so the body must be
        // held trimmed.
        if (m.seq <= sent->afterSeq || m.user_id != sent->author || m.body.trimmed() != sent->body) continue;
        QStringList names;
        for (const PlazaAttachment& a : m.attachments) names << a.name;
        // The file names must agree in number and order.
        if (names == sent->files) return true;
    }
    return false;
}

}  // namespace ChatHolds
