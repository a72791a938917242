// Room creation, room settings and the GIF operations against the loopback server.
#include "operation_test_support.h"

#include "api/rooms.h"

// Values go out as given: the name " x " keeps its blanks, and false flags and an empty member
// list are sent rather than left out. An empty search still sends "q=". The room id "a/b" is
// encoded to stay one path segment, and "&" in a search becomes %26 so that it can't start another
// parameter.
TEST(RoomCreationAndGifs, RequestsAsSent) {
    runOpTable({
        {"direct message", [](PlazaAPI& a) { runTask(createDirectRoom(a, "u-2")); }, R"({"id": "dm-1"})", "POST", "/api/rooms",
         json(R"({"kind": "dm", "user_id": "u-2"})")},
        {"channel", [](PlazaAPI& a) { runTask(createChannel(a, "launch", true, {"u-2"})); }, R"({"id": "c-1"})", "POST",
         "/api/rooms", json(R"({"kind": "channel", "name": "launch", "private": true, "members": ["u-2"]})")},
        {"settings", [](PlazaAPI& a) { runTask(saveRoomSettings(a, "a/b", " x ", false, true, {})); }, R"({"ok": true})",
         "PATCH", "/api/rooms/a%2Fb", json(R"({"name": " x ", "private": false, "archived": true, "members": []})")},
        {"gif search", [](PlazaAPI& a) { runTask(gifs(a, "cats & dogs")); }, R"({"configured": true, "results": []})", "GET",
         "/api/gifs?q=cats%20%26%20dogs", std::nullopt},
        {"empty gif search", [](PlazaAPI& a) { runTask(gifs(a, "")); }, R"({"configured": false, "results": [], "message": null})",
         "GET", "/api/gifs?q=", std::nullopt},
    });
}
