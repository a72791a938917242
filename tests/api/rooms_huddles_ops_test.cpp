// Chat and huddle operations against the loopback server.
#include "operation_test_support.h"

#include "api/huddles.h"
#include "api/rooms.h"

namespace {

// The reply for sends, edits, deletes, reactions and saves alike, since each of these rows expects
// a message back. RepliesDecodeOrFail reads version 2 and saved true from it, so changing those
// values breaks that test.
const QByteArray kMessage = R"({"id": "m1", "user_id": "u1", "author": "Maren", "body": "Hi", "created_at": "2026-12-16 09:30:00",
    "seq": 4, "reply_count": 0, "attachments": [], "version": 2, "saved": true})";
const QByteArray kPage = R"({"messages": [], "last_seq": 0, "has_more": false})";
const QByteArray kState = R"({"active": true})";

}  // namespace

// Pairs each chat operation with a reply it can decode and the request it must send. A body of
// nullopt stands for rows without one, while save and unsave expect an empty JSON object.
TEST(RoomOps, RequestsAsSent) {
    // The second file holds the bytes 00 and FF, which are not text, and must arrive as "AP8=".
    // Its length is passed explicitly because a QByteArray built from a plain C string would stop
    // at the zero byte and be empty.
    const QList<PlazaOutgoingFile> files{{"a.txt", "hello"}, {"b.bin", QByteArray("\x00\xff", 2)}};
    // Several rows separate "not given" from "given but empty". Without a before argument there is
    // no query, yet 0 and -3 are both sent. Leaving out the files sends no attachments key, while
    // an empty list sends []. An empty parent id is sent as "". Save and unsave share one path and
    // differ only in method, POST against DELETE.
    runOpTable({
        {"rooms", [](PlazaAPI& a) { runTask(rooms(a)); }, "[]", "GET", "/api/rooms", std::nullopt},
        {"chat people", [](PlazaAPI& a) { runTask(chatPeople(a)); }, "[]", "GET", "/api/team", std::nullopt},
        {"newest page", [](PlazaAPI& a) { runTask(messages(a, "general")); }, kPage, "GET", "/api/rooms/general/messages", std::nullopt},
        {"older page from 0", [](PlazaAPI& a) { runTask(messages(a, "general", 0)); }, kPage, "GET",
         "/api/rooms/general/messages?before=0", std::nullopt},
        {"negative before", [](PlazaAPI& a) { runTask(messages(a, "general", -3)); }, kPage, "GET",
         "/api/rooms/general/messages?before=-3", std::nullopt},
        {"room id with ? and /", [](PlazaAPI& a) { runTask(messages(a, "a?b/c")); }, kPage, "GET",
         "/api/rooms/a%3Fb%2Fc/messages", std::nullopt},
        {"replies", [](PlazaAPI& a) { runTask(replies(a, "m 1", "general")); }, kPage, "GET",
         "/api/rooms/general/messages?parent=m%201", std::nullopt},
        {"one message", [](PlazaAPI& a) { runTask(message(a, "m1", "general")); }, kMessage, "GET",
         "/api/rooms/general/messages/m1", std::nullopt},
        {"mark read", [](PlazaAPI& a) { runTask(markRead(a, 41, "general")); }, R"({"ok": true})", "POST",
         "/api/rooms/general/read", json(R"({"seq": 41})")},
        {"plain send", [](PlazaAPI& a) { runTask(send(a, "Hi", "general", "n-1")); }, kMessage, "POST",
         "/api/rooms/general/messages", json(R"({"body": "Hi", "nonce": "n-1"})")},
        {"send without files", [](PlazaAPI& a) { runTask(send(a, "Hi", "general", "n-1", std::nullopt, {})); }, kMessage,
         "POST", "/api/rooms/general/messages", json(R"({"body": "Hi", "nonce": "n-1", "attachments": []})")},
        {"thread reply with files", [files](PlazaAPI& a) { runTask(send(a, "Hi", "general", "n-2", QString(""), files)); },
         kMessage, "POST", "/api/rooms/general/messages",
         json(R"({"body": "Hi", "nonce": "n-2", "parent_id": "", "attachments": [{"name": "a.txt", "data": "aGVsbG8="}, {"name": "b.bin", "data": "AP8="}]})")},
        {"edit", [](PlazaAPI& a) { runTask(editMessage(a, "m1", "general", "Hello", 2)); }, kMessage, "PATCH",
         "/api/rooms/general/messages/m1", json(R"({"body": "Hello", "version": 2})")},
        {"delete sends version in body", [](PlazaAPI& a) { runTask(deleteMessage(a, "m1", "general", 3)); }, kMessage,
         "DELETE", "/api/rooms/general/messages/m1", json(R"({"version": 3})")},
        {"react", [](PlazaAPI& a) { runTask(reactToMessage(a, "m1", "general", "👍", false)); }, kMessage, "POST",
         "/api/rooms/general/messages/m1/reactions", json(R"({"emoji": "👍", "active": false})")},
        {"save", [](PlazaAPI& a) { runTask(saveMessage(a, "m1", "general", true)); }, kMessage, "POST",
         "/api/rooms/general/messages/m1/save", QJsonObject()},
        {"unsave", [](PlazaAPI& a) { runTask(saveMessage(a, "m1", "general", false)); }, kMessage, "DELETE",
         "/api/rooms/general/messages/m1/save", QJsonObject()},
        {"search", [](PlazaAPI& a) { runTask(searchMessages(a, "launch & plan")); }, R"({"results": []})", "GET",
         "/api/rooms?search=launch%20%26%20plan", std::nullopt},
        {"settings", [](PlazaAPI& a) { runTask(roomSettings(a, "general")); },
         R"({"id": "general", "name": "general", "kind": "channel", "created_by": "u1", "private": false, "archived": false, "members": []})",
         "GET", "/api/rooms/general", std::nullopt},
    });
}

// Checks the decoded values first, then replies of the wrong shape. A field of the wrong type has
// to fail the whole call instead of falling back to a default.
TEST(RoomOps, RepliesDecodeOrFail) {
    CannedReplyClient client;
    client.reply(kMessage);
    const PlazaMessage m = runTask(message(client.api(), "m1", "general"));
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.saved, true);
    client.reply(R"({"results": [{"id": "m1", "room_id": "general", "body": "Hi", "author": "M", "room_name": "general", "created_at": "t"}]})");
    const QList<PlazaMessageSearchHit> hits = runTask(searchMessages(client.api(), "Hi"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].room_name, "general");

    // An empty object is accepted as a mark-read reply, but a member with the number 1 is not.
    // What the reply does contain still has to have the right type.
    EXPECT_EQ(outcomeWithReply(R"({"general": 1})", [](PlazaAPI& a) { runTask(markRead(a, 1, "general")); }), invalid());
    EXPECT_EQ(outcomeWithReply("{}", [](PlazaAPI& a) { runTask(markRead(a, 1, "general")); }), ok());
    // One room object where a list is expected is refused, not treated as a list of one.
    EXPECT_EQ(outcomeWithReply(R"({"id": "r1"})", [](PlazaAPI& a) { runTask(rooms(a)); }), invalid());
    // The unread count is the string "2". One wrong field in one room is enough to refuse the
    // entire list.
    EXPECT_EQ(outcomeWithReply(R"([{"id": "r1", "name": "g", "kind": "channel", "unread": "2"}])", [](PlazaAPI& a) { runTask(rooms(a)); }),
              invalid());
}

// The reply is the file's own bytes, not JSON, and the size limit is inclusive: 5 * 1024 * 1024 =
// 5242880 bytes pass and one more fails.
TEST(RoomOps, FileDownloadIsRawAndLimited) {
    CannedReplyClient client;
    client.c.server.route("GET", "/api/rooms/:room/files/:file", [](const PlazaHttpRequest& req) {
        // Params follow the order of the placeholders in the route, so 0 is the room and 1 is the
        // file.
        if (req.params.value(1) == "big") return PlazaHttpResponse::raw(200, "application/octet-stream", QByteArray(5 * 1024 * 1024 + 1, 'x'));
        return PlazaHttpResponse::raw(200, "image/png", QByteArray(5 * 1024 * 1024, 'p'));
    });
    EXPECT_EQ(runTask(downloadMessageFile(client.api(), "f 1", "general")).size(), 5 * 1024 * 1024);
    EXPECT_EQ(lastRequest(client.c.server).target, "/api/rooms/general/files/f%201");
    // An id with "/" and ".." stays one path segment.
    runTask(downloadMessageFile(client.api(), "../x/y?z", "a/b"));
    EXPECT_EQ(lastRequest(client.c.server).target, "/api/rooms/a%2Fb/files/..%2Fx%2Fy%3Fz");
    // The server answers 200 here, so the failure comes from the client's own size check, yet it
    // is reported in the same form as a server error.
    EXPECT_EQ(outcomeOf([&] { runTask(downloadMessageFile(client.api(), "big", "general")); }),
              server("Could not download this file."));
}

// Joining sends video as false unless told otherwise, and the invite key appears only when people
// are given. A state change passes on muted, video and screen: {muted, hand} goes out with muted
// alone, and keys that were not set are not filled in with false. Leaving accepts {"ok": false},
// so the value of ok does not decide the outcome.
TEST(HuddleOps, RequestsAsSent) {
    const QByteArray joined = R"({"sid": "s1", "conn": "c1", "state": {"active": true}, "ice_servers": []})";
    runOpTable({
        {"join alone", [](PlazaAPI& a) { runTask(joinHuddle(a, "design crit")); }, joined, "POST",
         "/api/rooms/design%20crit/huddle/join", json(R"({"video": false})")},
        {"join with invite", [](PlazaAPI& a) { runTask(joinHuddle(a, "general", {"u2", "u3"})); }, joined, "POST",
         "/api/rooms/general/huddle/join", json(R"({"video": false, "invite": ["u2", "u3"]})")},
        {"leave", [](PlazaAPI& a) { runTask(leaveHuddle(a, "general", "s1")); }, R"({"ok": false})", "POST",
         "/api/rooms/general/huddle/leave", json(R"({"sid": "s1"})")},
        {"state keeps the three keys", [](PlazaAPI& a) { runTask(setHuddleState(a, "general", "s1", {{"muted", true}, {"hand", true}})); },
         kState, "POST", "/api/rooms/general/huddle/state", json(R"({"sid": "s1", "muted": true})")},
        {"state with nothing", [](PlazaAPI& a) { runTask(setHuddleState(a, "general", "s1", {})); }, kState, "POST",
         "/api/rooms/general/huddle/state", json(R"({"sid": "s1"})")},
        {"all three", [](PlazaAPI& a) { runTask(setHuddleState(a, "general", "s1", {{"muted", false}, {"video", true}, {"screen", false}})); },
         kState, "POST", "/api/rooms/general/huddle/state", json(R"({"sid": "s1", "muted": false, "video": true, "screen": false})")},
        {"list", [](PlazaAPI& a) { runTask(huddles(a)); }, R"({"huddles": []})", "GET", "/api/huddles", std::nullopt},
    });
}

// The replies are decoded even where the caller gets nothing from them, so a malformed one is
// still reported as an error.
TEST(HuddleOps, DroppedRepliesMustStillDecode) {
    // The ok key must be present. Its value may be false, as the leave row in the table above
    // shows.
    EXPECT_EQ(outcomeWithReply("{}", [](PlazaAPI& a) { runTask(leaveHuddle(a, "g", "s")); }), invalid());
    EXPECT_EQ(outcomeWithReply(R"({"active": "yes"})", [](PlazaAPI& a) { runTask(setHuddleState(a, "g", "s", {})); }), invalid());
    // The ICE server entry has a username but no urls, and this one incomplete entry makes the
    // whole join fail.
    EXPECT_EQ(outcomeWithReply(R"({"sid": "s1", "conn": "c1", "state": {"active": true}, "ice_servers": [{"username": "u"}]})",
                               [](PlazaAPI& a) { runTask(joinHuddle(a, "g")); }),
              invalid());
}
