/*
 * Turns chat operations into HTTP calls, one call for each function, and keeps no state between
 * them. A function builds its path, puts its arguments into a query or a JSON body, and awaits
 * PlazaAPI::request, which reads the reply as the named record type; file contents come through
 * PlazaAPI::downloadFile as raw bytes instead. Text parameters are taken by value because the
 * coroutine frame must own them while the request is pending, whereas the PlazaAPI is held by
 * reference and has to outlive the task. Nothing is caught here, so a failed request surfaces
 * where the caller awaits.
 */
#include "api/rooms.h"

#include "api/verbs.h"

namespace {

// The room id is passed through urlPiece here, so callers append their suffix to the result and
// must not escape the room again.
QString roomPath(const QString& room) { return QStringLiteral("/api/rooms/") + PlazaAPI::urlPiece(room); }
QString messagePath(const QString& room, const QString& id) {
    return roomPath(room) + QStringLiteral("/messages/") + PlazaAPI::urlPiece(id);
}

}  // namespace

QCoro::Task<QList<PlazaRoom>> rooms(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/rooms");
    co_return co_await api.request<QList<PlazaRoom>>(path, plaza::verb::get);
}

QCoro::Task<QList<PlazaChatPerson>> chatPeople(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team");
    co_return co_await api.request<QList<PlazaChatPerson>>(path, plaza::verb::get);
}

QCoro::Task<PlazaMessagePage> messages(PlazaAPI& api, QString room, std::optional<qint64> before) {
    QString path = roomPath(room) + QStringLiteral("/messages");
    // Without a cursor the key is left out entirely, while a cursor of 0 is a value like any other
    // and gives "?before=0".
    if (before) path += QStringLiteral("?before=") + QString::number(*before);
    co_return co_await api.request<PlazaMessagePage>(path, plaza::verb::get);
}

QCoro::Task<PlazaMessagePage> replies(PlazaAPI& api, QString parentID, QString room) {
    // Shares the endpoint of messages(); the parent key is what selects a thread. No cursor is
    // sent, so the caller gets the one page the service answers with.
    const QString path = roomPath(room) + QStringLiteral("/messages?parent=") + PlazaAPI::urlPiece(parentID);
    co_return co_await api.request<PlazaMessagePage>(path, plaza::verb::get);
}

QCoro::Task<PlazaMessage> message(PlazaAPI& api, QString id, QString room) {
    const QString path = messagePath(room, id);
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::get);
}

QCoro::Task<void> markRead(PlazaAPI& api, qint64 seq, QString room) {
    const QString path = roomPath(room) + QStringLiteral("/read");
    // The explicit QJsonValue keeps the 64-bit number a JSON integer. The reply is decoded and
    // dropped, but a failure still reaches the awaiting caller.
    const QJsonObject body{{QStringLiteral("seq"), QJsonValue(seq)}};
    co_await api.request<QMap<QString, bool>>(path, plaza::verb::post, body);
}

// The nonce is the caller's and goes out unchanged; whether a repeated send carries the same one
// is therefore decided by the caller.
QCoro::Task<PlazaMessage> send(PlazaAPI& api, QString text, QString room, QString nonce) {
    const QString path = roomPath(room) + QStringLiteral("/messages");
    const QJsonObject body{{QStringLiteral("body"), text}, {QStringLiteral("nonce"), nonce}};
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaMessage> send(PlazaAPI& api, QString text, QString room, QString nonce, std::optional<QString> parentID,
                               QList<PlazaOutgoingFile> files) {
    QJsonArray attachments;
    // JSON cannot hold raw bytes, so file data travels as Base64, which turns 3 bytes into 4
    // characters: a file of 5242880 bytes becomes 6990508 characters of body. An empty list still
    // sends "attachments" as an empty array.
    for (const PlazaOutgoingFile& f : files)
        attachments.append(QJsonObject{{QStringLiteral("name"), f.name},
                                       {QStringLiteral("data"), QString::fromLatin1(f.data.toBase64())}});
    QJsonObject body{{QStringLiteral("body"), text}, {QStringLiteral("nonce"), nonce},
                     {QStringLiteral("attachments"), attachments}};
    // A message outside a thread has no parent_id key at all, rather than a null or an empty one.
    if (parentID) body.insert(QStringLiteral("parent_id"), *parentID);
    const QString path = roomPath(room) + QStringLiteral("/messages");
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaMessage> editMessage(PlazaAPI& api, QString id, QString room, QString body, qint64 version) {
    const QString path = messagePath(room, id);
    const QJsonObject json{{QStringLiteral("body"), body}, {QStringLiteral("version"), QJsonValue(version)}};
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::patch, json);
}

QCoro::Task<PlazaMessage> deleteMessage(PlazaAPI& api, QString id, QString room, qint64 version) {
    const QString path = messagePath(room, id);
    // The version travels in a body even though the verb is DELETE, and the reply is read as a
    // message, not as a bare confirmation.
    const QJsonObject body{{QStringLiteral("version"), QJsonValue(version)}};
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::del, body);
}

QCoro::Task<PlazaMessage> reactToMessage(PlazaAPI& api, QString id, QString room, QString emoji, bool active) {
    const QString path = messagePath(room, id) + QStringLiteral("/reactions");
    // The body names the wanted state, so adding and removing a reaction are the same POST with
    // active true or false; nothing is toggled here.
    const QJsonObject body{{QStringLiteral("emoji"), emoji}, {QStringLiteral("active"), active}};
    co_return co_await api.request<PlazaMessage>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaMessage> saveMessage(PlazaAPI& api, QString id, QString room, bool saved) {
    const QString path = messagePath(room, id) + QStringLiteral("/save");
    // Unlike reactions, the wanted state is carried by the verb, and the body is an empty object
    // in both cases.
    const QByteArray verb = saved ? plaza::verb::post : plaza::verb::del;
    co_return co_await api.request<PlazaMessage>(path, verb, QJsonObject());
}

QCoro::Task<QList<PlazaMessageSearchHit>> searchMessages(PlazaAPI& api, QString text) {
    // The same endpoint as rooms(), but with the search key the reply is read as a
    // PlazaMessageSearch, of which just the results are handed on.
    const QString path = QStringLiteral("/api/rooms?search=") + PlazaAPI::urlPiece(text);
    const PlazaMessageSearch reply = co_await api.request<PlazaMessageSearch>(path, plaza::verb::get);
    co_return reply.results;
}

QCoro::Task<PlazaRoomSettings> roomSettings(PlazaAPI& api, QString room) {
    const QString path = roomPath(room);
    co_return co_await api.request<PlazaRoomSettings>(path, plaza::verb::get);
}

QCoro::Task<QByteArray> downloadMessageFile(PlazaAPI& api, QString fileID, QString room) {
    const QString path = roomPath(room) + QStringLiteral("/files/") + PlazaAPI::urlPiece(fileID);
    co_return co_await api.downloadFile(path, kPlazaMessageFileLimit);
}

QCoro::Task<PlazaCreatedID> createDirectRoom(PlazaAPI& api, QString userID) {
    // Direct rooms and channels are created at the same endpoint; "kind" tells them apart and
    // decides which other keys go along.
    const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("dm")}, {QStringLiteral("user_id"), userID}};
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/rooms"), plaza::verb::post, body);
}

QCoro::Task<PlazaCreatedID> createChannel(PlazaAPI& api, QString name, bool isPrivate, QList<QString> members) {
    const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("channel")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("private"), isPrivate},
                           {QStringLiteral("members"), QJsonArray::fromStringList(members)}};
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/rooms"), plaza::verb::post, body);
}

QCoro::Task<void> saveRoomSettings(PlazaAPI& api, QString room, QString name, bool isPrivate, bool archived,
                                   QList<QString> members) {
    // All four settings are sent on each call, so a caller that changes one must pass the current
    // values of the other three. An empty member list goes out as an empty array, not as a missing
    // key.
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("private"), isPrivate},
                           {QStringLiteral("archived"), archived},
                           {QStringLiteral("members"), QJsonArray::fromStringList(members)}};
    co_await api.request<PlazaOK>(roomPath(room), plaza::verb::patch, body);
}

QCoro::Task<PlazaGifSearch> gifs(PlazaAPI& api, QString query) {
    const QString path = QStringLiteral("/api/gifs?q=") + PlazaAPI::urlPiece(query);
    co_return co_await api.request<PlazaGifSearch>(path, plaza::verb::get);
}

QCoro::Task<QByteArray> gifData(PlazaAPI& api, QString id, bool preview) {
    const QString path = QStringLiteral("/api/gifs/") + PlazaAPI::urlPiece(id) +
                         (preview ? QStringLiteral("/preview") : QStringLiteral("/file"));
    // Preview and full file share the size limit used for message files.
    co_return co_await api.downloadFile(path, kPlazaMessageFileLimit);
}
