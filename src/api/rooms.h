// Team chat operations: rooms, pages of messages, sending, editing, reacting, saving, search,
// settings and attached files.
#pragma once

#include "api/outgoing_file.h"
#include "api/plaza_api.h"
#include "records/chat.h"
#include "records/common.h"

// GET /api/rooms: the conversation list.
QCoro::Task<QList<PlazaRoom>> rooms(PlazaAPI& api);
// GET /api/team read as the people the chat screens offer.
QCoro::Task<QList<PlazaChatPerson>> chatPeople(PlazaAPI& api);

// GET /api/rooms/<room>/messages[?before=<n>].
QCoro::Task<PlazaMessagePage> messages(PlazaAPI& api, QString room, std::optional<qint64> before = std::nullopt);
// GET /api/rooms/<room>/messages?parent=<id>: a thread's replies.
QCoro::Task<PlazaMessagePage> replies(PlazaAPI& api, QString parentID, QString room);
// GET /api/rooms/<room>/messages/<id>.
QCoro::Task<PlazaMessage> message(PlazaAPI& api, QString id, QString room);
// POST /api/rooms/<room>/read {seq}.
QCoro::Task<void> markRead(PlazaAPI& api, qint64 seq, QString room);
// POST /api/rooms/<room>/messages {body, nonce}.
QCoro::Task<PlazaMessage> send(PlazaAPI& api, QString text, QString room, QString nonce);
// POST /api/rooms/<room>/messages {body, nonce, attachments[, parent_id]}.
QCoro::Task<PlazaMessage> send(PlazaAPI& api, QString text, QString room, QString nonce,
                               std::optional<QString> parentID, QList<PlazaOutgoingFile> files);
// PATCH /api/rooms/<room>/messages/<id> {body, version}.
QCoro::Task<PlazaMessage> editMessage(PlazaAPI& api, QString id, QString room, QString body, qint64 version);
// DELETE /api/rooms/<room>/messages/<id> {version}.
QCoro::Task<PlazaMessage> deleteMessage(PlazaAPI& api, QString id, QString room, qint64 version);
// POST /api/rooms/<room>/messages/<id>/reactions {emoji, active}.
QCoro::Task<PlazaMessage> reactToMessage(PlazaAPI& api, QString id, QString room, QString emoji, bool active);
// POST (saved) or DELETE (not saved) /api/rooms/<room>/messages/<id>/save {}.
QCoro::Task<PlazaMessage> saveMessage(PlazaAPI& api, QString id, QString room, bool saved);
// GET /api/rooms?search=<text>: the hits.
QCoro::Task<QList<PlazaMessageSearchHit>> searchMessages(PlazaAPI& api, QString text);
// GET /api/rooms/<room>.
QCoro::Task<PlazaRoomSettings> roomSettings(PlazaAPI& api, QString room);
// GET /api/rooms/<room>/files/<file id> as raw bytes, at most 5 MiB.
QCoro::Task<QByteArray> downloadMessageFile(PlazaAPI& api, QString fileID, QString room);

// POST /api/rooms {kind "dm", user_id}: finds or creates the direct message with a person
// (oneself included: one's own notes).
QCoro::Task<PlazaCreatedID> createDirectRoom(PlazaAPI& api, QString userID);
// POST /api/rooms {kind "channel", name, private, members}.
QCoro::Task<PlazaCreatedID> createChannel(PlazaAPI& api, QString name, bool isPrivate, QList<QString> members);
// PATCH /api/rooms/<room> {name, private, archived, members}.
QCoro::Task<void> saveRoomSettings(PlazaAPI& api, QString room, QString name, bool isPrivate, bool archived,
                                   QList<QString> members);
// GET /api/gifs?q=<query>: the text as given (callers trim).
QCoro::Task<PlazaGifSearch> gifs(PlazaAPI& api, QString query);
// GET /api/gifs/<id>/preview or /file as raw bytes, at most 5 MiB.
QCoro::Task<QByteArray> gifData(PlazaAPI& api, QString id, bool preview);

constexpr qint64 kPlazaMessageFileLimit = 5 * 1024 * 1024;
