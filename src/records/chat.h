// Team chat records: rooms, messages with reactions and attachments, pages, search, the people
// the chat screens offer and a room's settings.
#pragma once

#include "records/decode.h"

struct PlazaRoom {
    QString id;
    QString name;
    QString kind;
    qint64 unread = 0;
    std::optional<qint64> list_rank;
    std::optional<bool> listed;
    PLAZA_FIELDS(PlazaRoom, id, name, kind, unread, list_rank, listed)
    bool operator==(const PlazaRoom&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaRoom)

struct PlazaReaction {
    QString emoji;
    qint64 count = 0;
    bool mine = false;
    PLAZA_FIELDS(PlazaReaction, emoji, count, mine)
    bool operator==(const PlazaReaction&) const = default;
};
PLAZA_HASHABLE(PlazaReaction)

struct PlazaAttachment {
    QString id;
    QString name;
    std::optional<qint64> size;
    std::optional<QString> media_type;
    PLAZA_FIELDS(PlazaAttachment, id, name, size, media_type)
    bool operator==(const PlazaAttachment&) const = default;
};
PLAZA_HASHABLE(PlazaAttachment)

struct PlazaMessage {
    QString id;
    QString user_id;
    QString author;
    QString body;
    QString created_at;
    qint64 seq = 0;
    std::optional<QString> deleted_at;
    qint64 reply_count = 0;
    QList<PlazaAttachment> attachments;
    std::optional<QString> parent_id;
    std::optional<qint64> version;
    std::optional<QList<PlazaReaction>> reactions;
    std::optional<bool> saved;
    PLAZA_FIELDS(PlazaMessage, id, user_id, author, body, created_at, seq, deleted_at, reply_count, attachments,
                 parent_id, version, reactions, saved)
    bool operator==(const PlazaMessage&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaMessage)

struct PlazaMessagePage {
    QList<PlazaMessage> messages;
    qint64 last_seq = 0;
    bool has_more = false;
    PLAZA_FIELDS(PlazaMessagePage, messages, last_seq, has_more)
};

struct PlazaMessageSearchHit {
    QString id;
    QString room_id;
    std::optional<QString> parent_id;
    QString body;
    QString author;
    QString room_name;
    QString created_at;
    PLAZA_FIELDS(PlazaMessageSearchHit, id, room_id, parent_id, body, author, room_name, created_at)
    const QString& listID() const { return id; }
};

struct PlazaMessageSearch {
    QList<PlazaMessageSearchHit> results;
    PLAZA_FIELDS(PlazaMessageSearch, results)
};

// One person the chat screens offer, read from the entries of GET /api/team (other keys of
// those entries are ignored).
struct PlazaChatPerson {
    QString id;
    QString name;
    bool active = false;
    PLAZA_FIELDS(PlazaChatPerson, id, name, active)
    const QString& listID() const { return id; }
};

struct PlazaRoomSettings {
    QString id;
    QString name;
    QString kind;
    QString created_by;
    bool private_ = false;  // JSON key "private"
    bool archived = false;
    QList<QString> members;
    PLAZA_FIELDS(PlazaRoomSettings, id, name, kind, created_by, PLAZA_KEY(private_, "private"), archived, members)
};

// One GIF of a search: the service's id, its title and size.
struct PlazaGif {
    QString id;
    QString title;
    qint64 width = 0;
    qint64 height = 0;
    PLAZA_FIELDS(PlazaGif, id, title, width, height)
    bool operator==(const PlazaGif&) const = default;
};

// The reply of a GIF search; `configured` false when the service has no GIF provider.
struct PlazaGifSearch {
    bool configured = false;
    QList<PlazaGif> results;
    std::optional<QString> message;
    PLAZA_FIELDS(PlazaGifSearch, configured, results, message)
};

PLAZA_EXTERN_DECODERS(PlazaRoomSettings, PlazaRoom, PlazaReaction, PlazaAttachment, PlazaMessage, PlazaMessagePage, PlazaMessageSearchHit, PlazaMessageSearch, PlazaChatPerson, PlazaGif, PlazaGifSearch)
