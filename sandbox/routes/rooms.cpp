// Sandbox: team chat rooms and messages. Data: rooms.json {rooms, messages: {room: [...]},
// files, unread}, with the generated room "studio" (rooms_studio.h) added on first read. With
// --generate N the room "general-bench" holds N messages.
#include "core/generate.h"
#include "routes/route_helpers.h"
#include "routes/rooms_studio.h"

#include <QMimeDatabase>

namespace {

// Each store call here writes the complete document under this key. A handler therefore starts
// from roomsData, puts its changed parts back into that object and stores the whole of it.
const QString kRoomsFile = QStringLiteral("rooms");
// Serves as both the id and the name of the generated room, and the id is what tells roomsData
// that the room already exists.
const QString kBench = QStringLiteral("general-bench");
// Limits top-level messages only; the replies of a thread are answered without paging.
constexpr int kMessagePageSize = 50;

// Loads the document and adds the generated rooms that are still absent. The result is a copy, so
// a change a caller makes to it has no effect until the caller stores it.
QJsonObject roomsData(PlazaSandboxState& state) {
    QJsonObject d = sandbox::object(state, kRoomsFile);
    // A negative index means the room is absent, so once the stored document holds it this block
    // is skipped. The second test leaves a document without a "messages" key, such as an empty
    // object, as it is.
    if (sandbox::indexOf(d.value("rooms").toArray(), PlazaSandboxStudio::kRoom) < 0 && d.contains("messages")) {
        // The rich room is made in code (its media are generated) the first time rooms are read.
        QJsonArray rooms = d.value("rooms").toArray();
        rooms.append(PlazaSandboxStudio::room());
        QJsonObject messages = d.value("messages").toObject();
        messages.insert(PlazaSandboxStudio::kRoom, PlazaSandboxStudio::messages());
        QJsonObject files = d.value("files").toObject();
        const QJsonObject made = PlazaSandboxStudio::files();
        // Copied entry by entry so that files already in the document stay; a generated file
        // replaces one with the same id.
        for (auto it = made.begin(); it != made.end(); ++it) files.insert(it.key(), it.value());
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        d.insert("files", files);
        sandbox::store(state, kRoomsFile, d);
    }
    // Reads the rooms from `d` again, after the step above, so both generated rooms can be added
    // in one call. Once the bench room is stored, a different generateRows no longer changes its
    // messages.
    if (state.generateRows > 0 && sandbox::indexOf(d.value("rooms").toArray(), kBench) < 0) {
        QJsonArray rooms = d.value("rooms").toArray();
        // Not private, so visibleTo shows it to every user although "u-1" is its only member.
        rooms.append(QJsonObject{{"id", kBench}, {"name", kBench}, {"kind", "channel"}, {"created_by", "u-1"},
                                 {"private", false}, {"archived", false}, {"members", QJsonArray{"u-1"}}});
        const QJsonArray list = PlazaSandboxGenerate::messages(state.generateRows, kBench);
        QJsonObject messages = d.value("messages").toObject();
        messages.insert(kBench, list);
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        sandbox::store(state, kRoomsFile, d);
    }
    return d;
}

// A room without a "private" field counts as public. A private room with members ["u-1", "u-2"] is
// hidden from "u-3", and an admin role makes no difference here.
bool visibleTo(const QJsonObject& room, const QString& user) {
    return !room.value("private").toBool() || room.value("members").toArray().contains(user);
}

// Answers an empty object for an unknown id, which callers test with isEmpty(). The room is a
// copy, so changing it does not change `d`.
QJsonObject findRoom(const QJsonObject& d, const QString& id) {
    const QJsonArray rooms = d.value("rooms").toArray();
    const qsizetype i = sandbox::indexOf(rooms, id);
    return i < 0 ? QJsonObject() : rooms[i].toObject();
}

// Builds the short form of a room for the room list. The unread count comes from a separate map
// keyed by room id, and a room without an entry there counts as 0.
QJsonObject listEntry(const QJsonObject& room, const QJsonObject& d) {
    QJsonObject out{{"id", room.value("id")}, {"name", room.value("name")}, {"kind", room.value("kind")},
                    {"unread", d.value("unread").toObject().value(room.value("id").toString()).toInt()}};
    // Optional fields are passed on only when the room has them, so the client sees an absent key
    // and not a null.
    if (room.contains("list_rank")) out.insert("list_rank", room.value("list_rank"));
    if (room.contains("listed")) out.insert("listed", room.value("listed"));
    return out;
}

// Scans the whole list, so the result does not depend on its order: 3, 7, 5 gives 7. An empty list
// gives 0, which makes the first posted message number 1.
qint64 lastSeq(const QJsonArray& messages) {
    qint64 last = 0;
    for (const QJsonValue& m : messages) last = std::max<qint64>(last, m.toObject().value("seq").toInteger());
    return last;
}

// Applies `change` to one message and answers it; 404 when the room or message is unknown.
template <class F>
PlazaHttpResponse changeMessage(PlazaSandboxState& state, const PlazaHttpRequest& req, F change) {
    QJsonObject d = roomsData(state);
    const QString room = req.params.value(0);
    QJsonObject all = d.value("messages").toObject();
    // An unknown room gives an empty list here, so the index below is negative as well.
    QJsonArray list = all.value(room).toArray();
    const qsizetype i = sandbox::indexOf(list, req.params.value(1));
    // An unknown room, a room hidden from the user and an unknown message get the same answer, so
    // a caller cannot tell a hidden room from one that does not exist.
    if (findRoom(d, room).isEmpty() || !visibleTo(findRoom(d, room), state.userFor(req)) || i < 0) return sandbox::notFound();
    QJsonObject m = list[i].toObject();
    // `change` edits the copy `m` and returns nothing to go on, or a response to refuse. On a
    // refusal the stored document stays as it was, even if `m` was already partly edited.
    if (std::optional<PlazaHttpResponse> refused = change(m)) return *refused;
    // JSON values are copied at each level, so the change is put back from the inside out: message
    // into list, list into the room map, map into the document. Leaving out one step would lose
    // the change without an error.
    list[i] = m;
    all.insert(room, list);
    d.insert("messages", all);
    sandbox::store(state, kRoomsFile, d);
    return PlazaHttpResponse::json(m);
}

// The sender has to name the version it last saw. If two editors both hold version 3, the first
// edit makes it 4 and the second, still sending 3, gets the 409. A request without a version reads
// as -1 and so does not match a message posted here, whose versions start at 1.
std::optional<PlazaHttpResponse> checkVersion(const QJsonObject& m, const QJsonObject& body) {
    if (body.value("version").toInteger(-1) != m.value("version").toInteger())
        return PlazaHttpResponse::error(409, QStringLiteral("This message changed. Reload and try again."));
    return std::nullopt;
}

QString mediaTypeOf(const QString& name) {
    // Takes what follows the last dot in lower case: "Photo.JPG" gives "jpg". A name without a dot
    // is taken whole, and a suffix outside the table ends as application/octet-stream.
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    static const QHash<QString, QString> types{{"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                               {"gif", "image/gif"},  {"mp4", "video/mp4"},  {"pdf", "application/pdf"},
                                               {"txt", "text/plain"}};
    return types.value(suffix, QStringLiteral("application/octet-stream"));
}

// A direct message between two users has one id whatever the order ("dm-" and both ids).
QString directID(const QString& a, const QString& b) {
    // The ids are ordered as strings, so "u-2" with "u-10" gives "dm-u-10-u-2" from either side. A
    // user alone gets "dm-u-1-notes".
    return a == b ? QStringLiteral("dm-") + a + QStringLiteral("-notes")
                  : QStringLiteral("dm-") + std::min(a, b) + QLatin1Char('-') + std::max(a, b);
}

}  // namespace

// The handlers keep `state` by reference, so it must live as long as the routes can be called.
// Each handler begins with SANDBOX_AUTH, before it reads or changes data.
PLAZA_SANDBOX_ROUTES(rooms) {
    using namespace sandbox;

    // One path has two answer shapes: with a search parameter an object with "results", without
    // one a plain array of rooms.
    server.route("GET", "/api/rooms", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = roomsData(state);
        const QString user = state.userFor(req);
        const QString search = req.queryValue("search").trimmed();
        // The test on the raw query catches a search that is present but blank. It then answers an
        // empty result list, where the trimmed text alone would have led to the room list.
        if (!search.isEmpty() || req.query.contains("search=")) {
            QJsonArray results;
            const QJsonObject all = d.value("messages").toObject();
            for (const QJsonValue& rv : d.value("rooms").toArray()) {
                const QJsonObject room = rv.toObject();
                if (!visibleTo(room, user) || search.isEmpty()) continue;
                for (const QJsonValue& mv : all.value(room.value("id").toString()).toArray()) {
                    const QJsonObject m = mv.toObject();
                    // A deleted message stays in the list with "deleted_at" set, so it has to be
                    // skipped here. The match is any part of the body, ignoring case.
                    if (m.contains("deleted_at") || !m.value("body").toString().contains(search, Qt::CaseInsensitive)) continue;
                    QJsonObject hit{{"id", m.value("id")}, {"room_id", room.value("id")}, {"body", m.value("body")},
                                    {"author", m.value("author")}, {"room_name", room.value("name")},
                                    {"created_at", m.value("created_at")}};
                    // Present only on replies, so the client can tell a hit inside a thread from a
                    // top-level one.
                    if (m.contains("parent_id")) hit.insert("parent_id", m.value("parent_id"));
                    results.append(hit);
                }
            }
            return PlazaHttpResponse::json(QJsonObject{{"results", results}});
        }
        QJsonArray out;
        for (const QJsonValue& rv : d.value("rooms").toArray())
            if (visibleTo(rv.toObject(), user)) out.append(listEntry(rv.toObject(), d));
        return PlazaHttpResponse::json(out);
    });

    // Creates a channel, or finds or creates the direct message with a person (oneself: notes).
    server.route("POST", "/api/rooms", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = roomsData(state);
        const QString user = state.userFor(req);
        const QJsonObject body = req.json();
        QJsonArray rooms = d.value("rooms").toArray();
        QJsonObject messages = d.value("messages").toObject();
        // Every path in this branch returns, so the code after it deals with channels only.
        if (body.value("kind").toString() == QLatin1String("dm")) {
            const QString other = body.value("user_id").toString();
            // Checked before anything is added, so a missing or unknown "user_id" leaves the
            // document unchanged.
            if (member(state, other).isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("That person is not on the team."));
            for (const QJsonValue& rv : rooms) {
                const QJsonObject r = rv.toObject();
                const QJsonArray m = r.value("members").toArray();
                // Existing direct messages are matched by their members and not by id, so one
                // whose id was not built by directID is found too. The size test matters: without
                // it a search for the user's own notes, members ["u-1"], would also match the
                // conversation ["u-1", "u-2"].
                const bool pair = other == user ? (m.size() == 1 && m.contains(user)) : (m.size() == 2 && m.contains(user) && m.contains(other));
                if (r.value("kind").toString() == QLatin1String("dm") && pair) return PlazaHttpResponse::json(QJsonObject{{"id", r.value("id")}});
            }
            const QString id = directID(user, other);
            rooms.append(QJsonObject{{"id", id}, {"name", other == user ? QStringLiteral("Your notes") : memberName(state, other)},
                                     {"kind", "dm"}, {"created_by", user}, {"private", true}, {"archived", false},
                                     {"members", other == user ? QJsonArray{user} : QJsonArray{user, other}}});
            messages.insert(id, QJsonArray());
            d.insert("rooms", rooms);
            d.insert("messages", messages);
            store(state, kRoomsFile, d);
            return PlazaHttpResponse::json(QJsonObject{{"id", id}});
        }
        const QString name = body.value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Name the channel."));
        // The name must match exactly, so "News" and "news" can both exist. Archived channels
        // still hold their names, and direct messages are left out of the comparison.
        for (const QJsonValue& rv : rooms)
            if (rv.toObject().value("kind").toString() == QLatin1String("channel") && rv.toObject().value("name").toString() == name)
                return PlazaHttpResponse::error(409, QStringLiteral("A channel with that name already exists."));
        // The creator comes first and repeats are dropped: "u-1" creating with ["u-2", "u-1",
        // "u-2"] gives ["u-1", "u-2"].
        QJsonArray members{user};
        for (const QJsonValue& m : body.value("members").toArray())
            if (!members.contains(m)) members.append(m);
        const QString id = newId(QStringLiteral("c-"));
        rooms.append(QJsonObject{{"id", id}, {"name", name}, {"kind", "channel"}, {"created_by", user},
                                 {"private", body.value("private").toBool()}, {"archived", false}, {"members", members}});
        messages.insert(id, QJsonArray());
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        store(state, kRoomsFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });

    // Saves a channel's settings: its creator or an admin only.
    server.route("PATCH", "/api/rooms/:room", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = roomsData(state);
        QJsonArray rooms = d.value("rooms").toArray();
        const qsizetype i = indexOf(rooms, req.params.value(0));
        const QString user = state.userFor(req);
        // Comes before the permission check, so a user who cannot see the room gets a 404 and not
        // the 403 that would confirm it exists. This holds for admins too.
        if (i < 0 || !visibleTo(rooms[i].toObject(), user)) return notFound();
        QJsonObject room = rooms[i].toObject();
        if (room.value("created_by").toString() != user && member(state, user).value("role").toString() != QLatin1String("admin"))
            return PlazaHttpResponse::error(403, QStringLiteral("Only the channel's creator or an admin can change it."));
        const QJsonObject body = req.json();
        const QString name = body.value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Name the channel."));
        // The body replaces all four settings, it is not merged: a missing "private" or "archived"
        // becomes false and a missing "members" an empty list. The client has to send the complete
        // set.
        room.insert("name", name);
        room.insert("private", body.value("private").toBool());
        room.insert("archived", body.value("archived").toBool());
        room.insert("members", body.value("members").toArray());
        rooms[i] = room;
        d.insert("rooms", rooms);
        store(state, kRoomsFile, d);
        return ok();
    });

    // GIFs: a small made-up catalogue (sandbox/data/gifs.json) searched by title.
    server.route("GET", "/api/gifs", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject g = object(state, QStringLiteral("gifs"));
        const QString q = req.queryValue("q").trimmed();
        QJsonArray results;
        for (const QJsonValue& v : g.value("gifs").toArray()) {
            const QJsonObject gif = v.toObject();
            // A blank query skips this filter and answers the whole catalogue.
            if (!q.isEmpty() && !gif.value("title").toString().contains(q, Qt::CaseInsensitive)) continue;
            // The image data is left out of the list; the client fetches it by id through the two
            // routes below.
            results.append(QJsonObject{{"id", gif.value("id")}, {"title", gif.value("title")}, {"width", gif.value("width")},
                                       {"height", gif.value("height")}});
        }
        // Counts as configured unless the data says otherwise.
        return PlazaHttpResponse::json(QJsonObject{{"configured", g.value("configured").toBool(true)}, {"results", results}});
    });
    // `kind` is both the last part of the path and the key of the base64 data in the GIF entry.
    // The handler captures it by value because the loop variable is gone by the time a request
    // arrives.
    for (const QString& kind : {QStringLiteral("preview"), QStringLiteral("file")}) {
        server.route("GET", QStringLiteral("/api/gifs/:id/") + kind, [&state, kind](const PlazaHttpRequest& req) {
            SANDBOX_AUTH(state, req);
            const QJsonArray gifs = object(state, QStringLiteral("gifs")).value("gifs").toArray();
            const qsizetype i = indexOf(gifs, req.params.value(0));
            if (i < 0) return notFound();
            return PlazaHttpResponse::raw(200, "image/gif", QByteArray::fromBase64(gifs[i].toObject().value(kind).toString().toLatin1()));
        });
    }

    server.route("GET", "/api/rooms/:room", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject room = findRoom(roomsData(state), req.params.value(0));
        if (room.isEmpty() || !visibleTo(room, state.userFor(req))) return notFound();
        return PlazaHttpResponse::json(QJsonObject{{"id", room.value("id")}, {"name", room.value("name")},
                                                   {"kind", room.value("kind")}, {"created_by", room.value("created_by")},
                                                   {"private", room.value("private")}, {"archived", room.value("archived")},
                                                   {"members", room.value("members")}});
    });

    server.route("GET", "/api/rooms/:room/messages", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = roomsData(state);
        const QString roomID = req.params.value(0);
        const QJsonObject room = findRoom(d, roomID);
        if (room.isEmpty() || !visibleTo(room, state.userFor(req))) return notFound();
        const QJsonArray all = d.value("messages").toObject().value(roomID).toArray();
        const QString parent = req.queryValue("parent");
        bool okBefore = false;
        // A missing or non-numeric "before" leaves okBefore false, and the newest page is
        // answered.
        const qint64 before = req.queryValue("before").toLongLong(&okBefore);
        QJsonArray picked;
        // With "parent" the loop picks every reply of that message and ignores "before". Without
        // it, replies are left out and only top-level messages with a lower seq than "before" are
        // picked.
        for (const QJsonValue& mv : all) {
            const QJsonObject m = mv.toObject();
            if (!parent.isEmpty()) {
                if (m.value("parent_id").toString() == parent) picked.append(m);
            } else if (!m.contains("parent_id") && (!okBefore || m.value("seq").toInteger() < before)) {
                picked.append(m);
            }
        }
        bool hasMore = false;
        if (parent.isEmpty() && picked.size() > kMessagePageSize) {
            hasMore = true;
            QJsonArray page;
            // Keeps the end of the list, where posting appends. With 120 picked it copies indexes
            // 70 to 119 and reports more; with exactly 50 the page is left as it is and has_more
            // stays false.
            for (qsizetype i = picked.size() - kMessagePageSize; i < picked.size(); ++i) page.append(picked[i]);
            picked = page;
        }
        // last_seq covers all messages of the room, including replies and those outside this page,
        // so it can be higher than any seq in the answer.
        return PlazaHttpResponse::json(QJsonObject{{"messages", picked}, {"last_seq", lastSeq(all)}, {"has_more", hasMore}});
    });

    server.route("POST", "/api/rooms/:room/messages", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = roomsData(state);
        const QString roomID = req.params.value(0);
        const QJsonObject room = findRoom(d, roomID);
        const QString user = state.userFor(req);
        if (room.isEmpty() || !visibleTo(room, user)) return notFound();
        // Tested before the nonce, so repeating an earlier post in a channel archived since then
        // is refused too.
        if (room.value("archived").toBool()) return PlazaHttpResponse::error(409, QStringLiteral("This channel is archived."));
        const QJsonObject body = req.json();
        QJsonObject all = d.value("messages").toObject();
        QJsonArray list = all.value(roomID).toArray();
        // The same nonce twice gives the message already posted.
        const QString nonce = body.value("nonce").toString();
        // An empty nonce matches nothing; otherwise any two messages posted without one would
        // count as the same. The search covers this room only, and the message is answered in its
        // present state, with later edits.
        for (const QJsonValue& mv : list)
            if (!nonce.isEmpty() && mv.toObject().value("nonce").toString() == nonce) return PlazaHttpResponse::json(mv);
        QJsonArray attachments;
        QJsonObject files = d.value("files").toObject();
        // The content goes into the document's shared "files" map under a new id, while the
        // message keeps only id, name, size and type. Both are local copies until the final store,
        // so a refusal further down discards them.
        for (const QJsonValue& av : body.value("attachments").toArray()) {
            const QJsonObject a = av.toObject();
            const QString id = newId(QStringLiteral("f-"));
            const QByteArray bytes = QByteArray::fromBase64(a.value("data").toString().toLatin1());
            // The media type comes from the bytes; the name the sender gave only names what the
            // bytes leave open.
            QString type = QMimeDatabase().mimeTypeForData(bytes).name();
            // Qt answers this type when it does not recognise the bytes, and only then does the
            // suffix decide. Unrecognised bytes named "clip.mp4" become video/mp4.
            if (type == QLatin1String("application/octet-stream")) type = mediaTypeOf(a.value("name").toString());
            files.insert(id, QJsonObject{{"name", a.value("name")}, {"media_type", type}, {"data", a.value("data")}});
            // The size is that of the decoded bytes, not of the longer base64 text.
            attachments.append(QJsonObject{{"id", id}, {"name", a.value("name")}, {"size", bytes.size()}, {"media_type", type}});
        }
        // The seq is one above the highest in the room, replies included, so threads and top-level
        // messages share one numbering.
        QJsonObject m{{"id", newId(QStringLiteral("m-"))}, {"user_id", user}, {"author", memberName(state, user)},
                      {"body", body.value("body").toString()}, {"created_at", nowIso()}, {"seq", lastSeq(list) + 1},
                      {"reply_count", 0}, {"attachments", attachments}, {"version", 1}, {"nonce", nonce}};
        // Tests that the key is present, not that it has a value, so an empty "parent_id" is
        // looked up as well and is refused if no message has that id. The parent must be in the
        // same room.
        if (body.contains("parent_id")) {
            const QString parent = body.value("parent_id").toString();
            const qsizetype p = indexOf(list, parent);
            if (p < 0) return PlazaHttpResponse::error(404, QStringLiteral("That thread is gone."));
            QJsonObject pm = list[p].toObject();
            pm.insert("reply_count", pm.value("reply_count").toInt() + 1);
            // The raised reply count and the new reply go into the same list and are stored
            // together, so one is not saved without the other.
            list[p] = pm;
            m.insert("parent_id", parent);
        }
        list.append(m);
        all.insert(roomID, list);
        d.insert("messages", all);
        d.insert("files", files);
        store(state, kRoomsFile, d);
        return PlazaHttpResponse::json(m);
    });

    server.route("GET", "/api/rooms/:room/messages/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // A read is a change that edits nothing, so it gets the same 404 checks. It also stores
        // the unchanged document again.
        return changeMessage(state, req, [](QJsonObject&) { return std::optional<PlazaHttpResponse>(); });
    });
    server.route("PATCH", "/api/rooms/:room/messages/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        return changeMessage(state, req, [&](QJsonObject& m) -> std::optional<PlazaHttpResponse> {
            // Comes before the version check, so another user gets the 403 whatever version was
            // sent.
            if (m.value("user_id").toString() != user) return PlazaHttpResponse::error(403, QStringLiteral("You can edit only your own messages."));
            if (auto refused = checkVersion(m, req.json())) return refused;
            m.insert("body", req.json().value("body").toString());
            // Raising the version is what makes checkVersion refuse an edit or deletion based on
            // the earlier text.
            m.insert("version", m.value("version").toInteger() + 1);
            return std::nullopt;
        });
    });
    server.route("DELETE", "/api/rooms/:room/messages/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        return changeMessage(state, req, [&](QJsonObject& m) -> std::optional<PlazaHttpResponse> {
            if (m.value("user_id").toString() != user) return PlazaHttpResponse::error(403, QStringLiteral("You can delete only your own messages."));
            if (auto refused = checkVersion(m, req.json())) return refused;
            // The message is emptied and marked but stays in the list. Its replies can still find
            // their parent, and its seq still counts in lastSeq, so the number is not given out
            // again.
            m.insert("body", QString());
            m.insert("attachments", QJsonArray());
            m.insert("deleted_at", nowIso());
            m.insert("version", m.value("version").toInteger() + 1);
            return std::nullopt;
        });
    });
    server.route("POST", "/api/rooms/:room/messages/:id/reactions", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Reactions neither check nor raise the version, so a reaction does not cause someone's
        // edit in progress to be refused.
        const QJsonObject body = req.json();
        return changeMessage(state, req, [&](QJsonObject& m) -> std::optional<PlazaHttpResponse> {
            const QString emoji = body.value("emoji").toString();
            if (emoji.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Pick an emoji."));
            const bool active = body.value("active").toBool();
            QJsonArray reactions = m.value("reactions").toArray();
            // Reactions have no id here, so the lookup goes by the "emoji" field.
            qsizetype i = indexOf(reactions, emoji, QStringLiteral("emoji"));
            if (i < 0 && active) {
                reactions.append(QJsonObject{{"emoji", emoji}, {"count", 1}, {"mine", true}});
            } else if (i >= 0) {
                QJsonObject r = reactions[i].toObject();
                const bool mine = r.value("mine").toBool();
                // The count moves only when the user's own state changes. With count 3 and mine
                // set, active true leaves 3 and active false gives 2; sending active false again
                // still leaves 2.
                const int count = r.value("count").toInt() + (active && !mine ? 1 : 0) - (!active && mine ? 1 : 0);
                r.insert("count", count);
                r.insert("mine", active);
                // A reaction nobody holds any more is removed: count 1 and mine, turned off, gives
                // 0. Turning off an emoji that is not in the list does nothing.
                if (count <= 0) reactions.removeAt(i);
                else reactions[i] = r;
            }
            m.insert("reactions", reactions);
            return std::nullopt;
        });
    });
    for (const QByteArray& verb : {QByteArray("POST"), QByteArray("DELETE")}) {
        server.route(verb, "/api/rooms/:room/messages/:id/save", [&state, verb](const PlazaHttpRequest& req) {
            SANDBOX_AUTH(state, req);
            return changeMessage(state, req, [&](QJsonObject& m) {
                // The verb decides the value, POST true and DELETE false, so repeating a request
                // gives the same state.
                m.insert("saved", verb == "POST");
                return std::optional<PlazaHttpResponse>();
            });
        });
    }

    server.route("POST", "/api/rooms/:room/read", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = roomsData(state);
        if (findRoom(d, req.params.value(0)).isEmpty()) return notFound();
        QJsonObject unread = d.value("unread").toObject();
        // Removing the entry is the same as setting it to 0, because listEntry reads a missing one
        // as 0. A room that has no entry passes through unchanged.
        unread.remove(req.params.value(0));
        d.insert("unread", unread);
        store(state, kRoomsFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });

    server.route("GET", "/api/rooms/:room/files/:file", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // A missing key gives an empty object at each level, so an unknown file id ends in the 404
        // below without further checks.
        const QJsonObject f = roomsData(state).value("files").toObject().value(req.params.value(1)).toObject();
        if (f.isEmpty()) return notFound();
        // The data is kept as base64 inside the JSON document and decoded only here; the media
        // type is the one stored with the file.
        return PlazaHttpResponse::raw(200, f.value("media_type").toString().toLatin1(),
                                      QByteArray::fromBase64(f.value("data").toString().toLatin1()));
    });
}
