// The calls page's models against the loopback service: the phone pane's loads (stale replies
// dropped, failures keep the last data), the calling-line save, the call book's two books with
// the phone look-ups, the team video call and the recording player.
#include "calls/calls_models.h"

#include "api/calls.h"

#include "platform/app_opener.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for a fixed time, for checks that something did not happen, where waitUntil
// has no condition to wait for. The loop must turn, or replies and signals still queued would go
// unseen and the check would pass for the wrong reason.
void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every call gets the same created_at, so the time gives no order between calls: tests that rely
// on which call comes first rely on the order of the reply's array. A status other than
// "completed", such as "busy", is how a test makes an inbound call count as missed.
QJsonObject callJson(const QString& id, const QString& number, const QString& direction = "inbound",
                     const QString& status = "completed") {
    return QJsonObject{{"id", id}, {"customer_number", number}, {"direction", direction}, {"status", status},
                       {"created_at", "2026-12-17T09:00:00Z"}};
}

// The chat a team call's link goes to: no rooms listed yet, and each room's messages as posted
// (each remembers its nonce; the same nonce twice gives the message already posted).
struct ChatRoutes {
    // Keyed by the room id taken from the request's path.
    QHash<QString, QJsonArray> posted;
    // The nonce of each post that was not refused, repeats included, as it is added before the
    // search for an earlier message with the same nonce.
    QStringList nonces;
    // Read at each post, so a test can switch it between two presses without installing the routes
    // again.
    bool refuse = false;
    // The handlers capture this object by pointer, so it has to stay in place for as long as the
    // server may still get a chat request.
    void install(PlazaLoopbackServer& server) {
        server.route("GET", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
        server.route("GET", "/api/rooms/:room/messages", [this](const PlazaHttpRequest& r) {
            // value() gives an empty array for a room nobody posted to and adds no entry to the
            // hash. As seq counts up from 1, the array's size is also the last seq.
            const QJsonArray list = posted.value(r.params.value(0));
            return PlazaHttpResponse::json(QJsonObject{{"messages", list}, {"last_seq", list.size()}, {"has_more", false}});
        });
        server.route("POST", "/api/rooms/:room/messages", [this](const PlazaHttpRequest& r) {
            // Refused before anything is recorded: neither the nonce nor the message is kept, so a
            // later read of the room shows no trace of it.
            if (refuse) return PlazaHttpResponse::error(403, "Chat is closed to you.");
            const QString nonce = r.json().value("nonce").toString();
            nonces.append(nonce);
            // A reference into the hash, made empty on a room's first post, so that the append
            // below changes the stored list and not a copy.
            QJsonArray& list = posted[r.params.value(0)];
            // Makes a repeat harmless: posting nonce A, then A again, then B leaves two messages,
            // and the second A gets the first one's body back. The size of a room's list therefore
            // counts distinct nonces, while the server's request log counts posts.
            for (const QJsonValue& m : list)
                if (m.toObject().value("nonce").toString() == nonce) return PlazaHttpResponse::json(m.toObject());
            // Id and seq come from the size before the append: an empty room gives m1 with seq 1,
            // the next message m2 with seq 2.
            const QJsonObject m{{"id", QStringLiteral("m%1").arg(list.size() + 1)}, {"user_id", "u-1"}, {"author", "Ada"},
                                {"body", r.json().value("body")}, {"created_at", "2026-12-17T10:00:00Z"}, {"seq", list.size() + 1},
                                {"reply_count", 0}, {"attachments", QJsonArray()}, {"nonce", nonce}};
            list.append(m);
            return PlazaHttpResponse::json(m);
        });
    }
};

// The signed-in user is u-1, whose cell is the calling line the tests edit. The teammate u-2 has a
// number but no "cell" or "enabled" key, so the models also have to read an employee with those
// left out.
QJsonObject settingsJson(const QString& cell = "+15550001111") {
    return QJsonObject{{"active", true},
                       {"self_id", "u-1"},
                       {"employees", QJsonArray{QJsonObject{{"id", "u-1"}, {"name", "Ada"}, {"number", "+15125550900"},
                                                            {"enabled", true}, {"cell", cell}},
                                                QJsonObject{{"id", "u-2"}, {"name", "Bo"}, {"number", "+15125550901"}}}}};
}

// Matches by the start of the path, which callers use both ways: "/api/rooms" also finds
// "/api/rooms/dm-7/messages", while a trailing slash, as in "/api/rir360/clients/", leaves out the
// list request itself. Requests come in the order the server logged them, including those answered
// by a fault or whose reply was lost.
QList<PlazaHttpRequest> requestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& prefix) {
    QList<PlazaHttpRequest> out;
    for (const PlazaHttpRequest& r : server.requests())
        if (r.method == method && r.path.startsWith(prefix)) out.append(r);
    return out;
}

// Each test builds its models as locals from this client, so they are destroyed before the client,
// the counter and the fakes they refer to.
class CallsModels : public ::testing::Test {
protected:
    PlazaTestClient client;
    // Counts calls of the signed-out callback. For a 401 this is what a test waits for, since a
    // lost session leaves no text to look at.
    int signedOut = 0;
    FakeUrlOpener urls;
    FakeAppOpener apps;

    void SetUp() override {
        // The chosen mode is kept in QSettings and outlives a test, and one test below stores team
        // mode. Without this removal a later book could open in the wrong mode, and the check that
        // it starts in work mode would depend on the order of the tests.
        QSettings().remove(QLatin1String(PlazaCallModes::settingsKey));
        client.signIn();
    }
    // The callback captures the fixture, so a model given it must not outlive the test.
    std::function<void()> onSignedOut() {
        return [this] { ++signedOut; };
    }
};

}  // namespace

TEST_F(CallsModels, PhonePaneLoadsSplitsByModeAndSeedsTheCell) {
    // The first call's number is u-2's, written the national way: "(512) 555-0901" against
    // "+15125550901" in the settings. It must still be recognised as a team call, which takes
    // comparing the digits and not the text. The call without a number belongs to work.
    client.server.route("GET", "/api/calls", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonArray{callJson("team", "(512) 555-0901"), callJson("w1", "+15557770000"),
                                                  callJson("w2", "", "inbound", "busy")});
    });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    PlazaPhonePaneModel pane(client.api, onSignedOut());
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.loaded(); }));
    EXPECT_EQ(pane.cell(), "+15550001111");
    EXPECT_EQ(pane.error(), "");
    // w1 and w2; the call with u-2's number is left to team mode.
    EXPECT_EQ(pane.modeCalls().size(), 2);
    EXPECT_EQ(pane.current()->id, "w1");
    pane.setView("missed");
    // The view narrows the list, and the current call follows it: w1 was completed, so the first
    // missed work call is w2.
    EXPECT_EQ(pane.current()->id, "w2");
    EXPECT_EQ(pane.emptyText().title, "No missed calls");
    pane.setMode(PlazaCallMode::team);
    // The only team call has the status "completed", so the missed view, which stays on across the
    // mode change, is empty. current() then holds nothing and must be tested before it is
    // dereferenced.
    EXPECT_FALSE(pane.current()) << "no missed team call";
    pane.setView("all");
    EXPECT_EQ(pane.current()->id, "team");
    // The text for an empty search repeats the query between curly quotes and takes the place of
    // the text for the view.
    pane.setQuery("nothing");
    EXPECT_EQ(pane.emptyText().message, "Nothing matches \u201Cnothing\u201D.");
    EXPECT_FALSE(pane.showsFavourites());
}

TEST_F(CallsModels, AnOlderLoadNeverOverwritesANewerOne) {
    // Holds the first request's reply back until the test lets it go, which puts the two answers
    // in the opposite order to their requests.
    QList<PlazaHttpServer::Reply> pending;
    int served = 0;
    client.server.routeAsync("GET", "/api/calls", [&](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) {
        const QString id = QStringLiteral("load-%1").arg(++served);
        const auto response = PlazaHttpResponse::json(QJsonArray{callJson(id, "+15557770000")});
        // The stored function ignores its argument and sends the response made when the request
        // came, so load-1 goes out whatever the caller passes in.
        if (served == 1) pending.append([reply, response](PlazaHttpResponse) { reply(response); });
        else reply(response);
    });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    PlazaPhonePaneModel pane(client.api, onSignedOut());
    pane.load();
    // The first request must have reached the server before the second load starts, or the ids
    // would not tell which load an answer belongs to.
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
    pane.load();  // Refresh while the first load waits
    // Only the second load can fill the list here, as the first one's reply is still held.
    ASSERT_TRUE(waitUntil([&] { return !pane.calls().isEmpty(); }));
    EXPECT_EQ(pane.calls().first().id, "load-2");
    // The empty array passed here is not what is sent: the pending function answers with load-1.
    // If the pane took it, the first call's id would change.
    pending.first()(PlazaHttpResponse::json(QJsonArray()));
    // Nothing is expected to change, so there is no condition to wait for; the pause gives the
    // late reply time to arrive and be dropped.
    settle(300);
    EXPECT_EQ(pane.calls().first().id, "load-2") << "the older reply came last and was dropped";
}

TEST_F(CallsModels, FailedLoadKeepsTheDataAndALostSessionShowsNothing) {
    // The handler reads this at each request, so one route plays all three states of the service
    // in turn.
    int mode = 0;  // 0 ok, 1 failure, 2 signed out
    client.server.route("GET", "/api/calls", [&](const PlazaHttpRequest&) {
        if (mode == 1) return PlazaHttpResponse::error(500, "The call log is resting.");
        if (mode == 2) return PlazaHttpResponse::error(401, "Sign in.");
        return PlazaHttpResponse::json(QJsonArray{callJson("a", "+15557770000")});
    });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    PlazaPhonePaneModel pane(client.api, onSignedOut());
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.loaded() && !pane.calls().isEmpty(); }));
    mode = 1;
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.error().isEmpty(); }));
    EXPECT_EQ(pane.error(), "The call log is resting.");
    // The failed load sets the error beside the list it had, so the user still sees the last calls
    // read.
    EXPECT_EQ(pane.calls().size(), 1);
    mode = 2;
    pane.load();
    // The callback is the sign that the 401 has been handled; neither the list nor the error
    // changes with it.
    ASSERT_TRUE(waitUntil([&] { return signedOut == 1; }));
    // The text is the one left by the failure before. A 401 neither replaces it with "Sign in."
    // nor clears it.
    EXPECT_EQ(pane.error(), "The call log is resting.") << "a lost session adds no text";
}

TEST_F(CallsModels, SavingTheCellSendsItTrimmedThenLoadsAgain) {
    // Stands for the account's stored line: the POST writes it and each GET reads it, so a load
    // after a save shows whether the save took effect.
    QString savedCell = "+15550001111";
    client.server.route("GET", "/api/calls", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
    client.server.route("GET", "/api/calls/settings", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson(savedCell)); });
    client.server.route("POST", "/api/calls/settings", [&](const PlazaHttpRequest& r) {
        if (r.json().value("cell").toString() == "fail") return PlazaHttpResponse::error(400, "That is no phone number.");
        savedCell = r.json().value("cell").toString();
        return PlazaHttpResponse::json(settingsJson(savedCell));
    });
    PlazaPhonePaneModel pane(client.api, onSignedOut());
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.loaded(); }));
    pane.setCell(" \t+1 512 555 0142 \t");
    pane.saveCell();
    // busy() is already true when saveCell returns, before the event loop has turned. That is what
    // makes the second press below a press during the save.
    EXPECT_TRUE(pane.busy());
    pane.saveCell();  // ignored while busy
    ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
    const QList<PlazaHttpRequest> posts = requestsTo(client.server, "POST", "/api/calls/settings");
    ASSERT_EQ(posts.size(), 1);
    // The whole body is compared, so an extra key would fail too. Spaces and tabs at the ends are
    // cut, those inside the number stay, and the user id is the self_id of the loaded settings.
    EXPECT_EQ(posts.first().json(), (QJsonObject{{"user_id", "u-1"}, {"cell", "+1 512 555 0142"}}));
    EXPECT_EQ(pane.cell(), "+1 512 555 0142");
    // mine() is the account's own entry as read from the service, so it shows the stored line,
    // whereas cell() is the text in the field.
    EXPECT_EQ(pane.mine()->cell, "+1 512 555 0142");
    pane.setCell("fail");
    pane.saveCell();
    ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
    EXPECT_EQ(pane.error(), "That is no phone number.");
    // A refused save leaves the text in the field, so the user can correct it instead of typing it
    // again.
    EXPECT_EQ(pane.cell(), "fail");

    // The save sets the line whole, so a lost answer holds nothing (a repeat sets the same): it
    // shows as a failure, what was typed stays, and saving again goes at once, even while the
    // service may still be working on the first (the client's grace after a gateway's 502).
    client.api.holds().setTimeoutGrace(std::chrono::seconds(60));
    // Both ways an unclear 502 can come about: with ran the service stored the line and only its
    // answer was lost, without it the fault is answered in place of the handler and nothing was
    // stored. The pane can't tell them apart and must act the same. Each round uses its own
    // number, so the first round's line can't satisfy the second.
    for (const bool ran : {true, false}) {
        const QString typed = ran ? "+1 512 555 0199" : "+1 512 555 0177";
        pane.setCell(typed);
        if (ran) client.server.loseReplies("POST", "/api/calls/settings", PlazaLostReply::badGateway);
        else client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/calls/settings");
        pane.saveCell();
        ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
        EXPECT_FALSE(pane.error().isEmpty()) << ran;
        EXPECT_EQ(pane.cell(), typed);
        EXPECT_EQ(client.api.holds().heldUnder(QString()), QStringList()) << "an unclear save of the line is held";
        // Counted after the first try, so the check for one more covers the repeat alone.
        const qsizetype posts = requestsTo(client.server, "POST", "/api/calls/settings").size();
        pane.saveCell();
        ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
        EXPECT_EQ(requestsTo(client.server, "POST", "/api/calls/settings").size(), posts + 1);
        EXPECT_EQ(pane.error(), "");
        EXPECT_EQ(pane.mine()->cell, typed);
    }
}

// What the user types in the calling-line field stays: a load (the first one, Refresh, the one
// after a save) takes the account's cell only into a field the user has not changed since it was
// last filled, and a save replaces only the text it sent, not a correction typed meanwhile.
TEST_F(CallsModels, TheTypedCellStaysThroughLoadsAndSaves) {
    QString savedCell = "+15550001111";
    client.server.route("GET", "/api/calls", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
    client.server.route("GET", "/api/calls/settings", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson(savedCell)); });
    client.server.route("POST", "/api/calls/settings", [&](const PlazaHttpRequest& r) {
        savedCell = r.json().value("cell").toString();
        return PlazaHttpResponse::json(settingsJson(savedCell));
    });
    // Counts requests as they reach the server, which may be before their reply is handled. The
    // waits below therefore also ask that the pane is no longer loading.
    auto loads = [&] { return requestsTo(client.server, "GET", "/api/calls/settings").size(); };
    (void)settle;
    PlazaPhonePaneModel pane(client.api, onSignedOut());

    // Typed before the first load lands.
    client.server.delayReplies("GET", "/api/calls/settings", 300);
    pane.load();
    pane.setCell("+1 512 555 01");
    ASSERT_TRUE(waitUntil([&] { return pane.loaded(); }));
    EXPECT_EQ(pane.cell(), "+1 512 555 01");

    // Typed, not saved, then a Refresh; and typed while a Refresh runs.
    pane.setCell("+1 512 555 0100");
    const qsizetype before = loads();
    pane.load();
    // Both conditions are needed: the count shows that this load reached the service, and
    // loading() that its answer has been taken in. The field is only worth checking after both.
    ASSERT_TRUE(waitUntil([&] { return loads() == before + 1 && !pane.loading(); }));
    EXPECT_EQ(pane.cell(), "+1 512 555 0100");
    client.server.delayReplies("GET", "/api/calls/settings", 300);
    pane.load();
    // Changed after the load began, so the pane has to judge the field when the reply lands and
    // not when the request is sent.
    pane.setCell("+1 512 555 0101");
    ASSERT_TRUE(waitUntil([&] { return loads() == before + 2 && !pane.loading(); }));
    EXPECT_EQ(pane.cell(), "+1 512 555 0101");

    // A correction typed while the save runs stays after the save and its reload.
    client.server.delayReplies("POST", "/api/calls/settings", 300);
    pane.setCell("+1 512 555 0142");
    pane.saveCell();
    // Stops the test if the save is not running, as the next line would then not be a correction
    // typed during it.
    ASSERT_TRUE(pane.busy());
    pane.setCell("+1 512 555 0143");
    ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
    // The request carries the text as it was when saveCell was called; the later correction is not
    // sent until the user saves again.
    EXPECT_EQ(requestsTo(client.server, "POST", "/api/calls/settings").last().json().value("cell").toString(), "+1 512 555 0142");
    // The account now has 0142 while the field keeps 0143: the saved line and the typed text may
    // differ, and a finished save must not bring them together.
    EXPECT_EQ(pane.mine()->cell, "+1 512 555 0142");
    EXPECT_EQ(pane.cell(), "+1 512 555 0143");

    // Saved as typed: the field shows the saved line (trimmed), and a later load brings in a line
    // changed elsewhere into the field the user left alone.
    pane.setCell(" +1 512 555 0150 ");
    // The text sent and the text in the field differ only by the spaces cut off, so the field
    // still counts as the one that was saved and takes the trimmed line.
    pane.saveCell();
    ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
    EXPECT_EQ(pane.cell(), "+1 512 555 0150");
    // Changed behind the pane's back, as if from another device. The field was last filled by the
    // save and not touched since, so the load may replace it.
    savedCell = "+1 512 555 0160";
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.cell() == "+1 512 555 0160"; }));
}

TEST_F(CallsModels, CallBookLoadsEachModeOnceAndLooksUpAtMostSixtyPhones) {
    // Sixty-five won clients, five more than the look-ups allowed, and one prospect that comes
    // only with the other view.
    QJsonArray won, all;
    // Ids and names are padded to two digits, c00 to c64, so that sorting by text gives the same
    // order as by number and an index into the book matches the id.
    for (int i = 0; i < 65; ++i)
        won.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i, 2, 10, QChar('0'))},
                               {"name", QStringLiteral("Client %1").arg(i, 2, 10, QChar('0'))},
                               {"stage", "won"},
                               {"stage_label", "Won"}});
    all.append(QJsonObject{{"id", "p1"}, {"name", "Prospect"}, {"stage", "leads"}, {"stage_label", "Lead"}});
    // The work book is put together from two requests to the same path, told apart by the view in
    // the query.
    client.server.route("GET", "/api/rir360/clients", [&](const PlazaHttpRequest& r) {
        const QJsonArray rows = r.queryValue("view") == "won" ? won : all;
        return PlazaHttpResponse::json(QJsonObject{{"clients", rows}, {"total", rows.size()}, {"truncated", false}});
    });
    // The list has no phones, so each comes from a client's own profile. The number ends in the
    // last two characters of the id, c00 giving "+1 555 0100", so a phone put on the wrong client
    // would show. c03 fails on purpose.
    client.server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest& r) {
        const QString id = r.params.value(0);
        if (id == "c03") return PlazaHttpResponse::error(500, "gone");
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"id", id}, {"name", id}}},
            {"record", QJsonObject{{"id", "r"}, {"can_edit", true}}},
            {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray()}}},
            {"contacts", QJsonArray{QJsonObject{{"name", "x"}, {"phone", "+1 555 01" + id.right(2)}, {"is_primary", 1}}}}});
    });
    client.server.route("GET", "/api/team", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonArray{QJsonObject{{"id", "u-2"}, {"name", "Bo"}, {"active", true}}});
    });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
    ASSERT_EQ(book.mode(), PlazaCallMode::work);
    book.load(false);
    ASSERT_TRUE(waitUntil([&] { return book.hasLoaded(PlazaCallMode::work); }));
    // The phones come in after the list, so the book counts as loaded before its entries have
    // them.
    ASSERT_TRUE(waitUntil([&] { return book.book(PlazaCallMode::work).first().phone == "+1 555 0100"; }));
    // Gives the remaining look-ups time to finish, and a sixty-first, if there were one, time to
    // be sent.
    settle();
    // The trailing slash keeps the two list requests out of the count.
    const auto profiles = requestsTo(client.server, "GET", "/api/rir360/clients/");
    int lookups = 0;
    lookups = int(profiles.size());
    // The failed look-up of c03 is one of the sixty: it is neither tried again nor made up for by
    // another client.
    EXPECT_EQ(lookups, 60);
    const QList<PlazaCallBookEntry>& entries = book.book(PlazaCallMode::work);
    EXPECT_EQ(entries[3].phone, "") << "a failed look-up keeps no phone";
    EXPECT_EQ(entries[61].phone, "") << "beyond sixty: not looked up";
    // The prospect follows the won clients, so it is the last entry, in a group of its own.
    EXPECT_EQ(entries.last().group, "Prospects");

    // The search ignores case. Thanks to the padding it matches "Client 01" alone; "Client 10"
    // does not contain it.
    book.setQuery("client 01");
    EXPECT_EQ(book.shown().size(), 1);
    // Changing the mode is enough to load a book not read yet; the test makes no load call of its
    // own here.
    book.setMode(PlazaCallMode::team);
    EXPECT_EQ(book.query(), "") << "a mode change empties the search";
    ASSERT_TRUE(waitUntil([&] { return book.hasLoaded(PlazaCallMode::team); }));
    // The team list gives only id, name and active. The number is taken from the calls settings,
    // matched by the id u-2.
    EXPECT_EQ(book.book(PlazaCallMode::team).first().phone, "+15125550901");
    // The count covers all requests, so a repeated list, look-up or settings read would each show
    // up.
    const int before = client.server.requestCount();
    book.setMode(PlazaCallMode::work);
    settle();
    EXPECT_EQ(client.server.requestCount(), before) << "a book that arrived is not fetched again";
}

TEST_F(CallsModels, CallBookFailureShowsABannerUntilARetrySucceeds) {
    bool fail = true;
    client.server.route("GET", "/api/team", [&](const PlazaHttpRequest&) {
        if (fail) return PlazaHttpResponse::error(503, "Team list unavailable.");
        return PlazaHttpResponse::json(QJsonArray());
    });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    // Stored before the book is made, which reads the mode as it is built and so opens in team
    // mode.
    PlazaCallModes::store(PlazaCallMode::team);
    PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
    book.load(false);
    ASSERT_TRUE(waitUntil([&] { return !book.error().isEmpty(); }));
    EXPECT_EQ(book.error(), "Team list unavailable.");
    // A failure does not count as loaded, which is what lets a later load ask again.
    EXPECT_FALSE(book.hasLoaded(PlazaCallMode::team));
    fail = false;
    // The answer is now an empty list. That is still a success: the book counts as loaded, the
    // banner goes and the text for an empty book is shown.
    book.load(true);
    ASSERT_TRUE(waitUntil([&] { return book.hasLoaded(PlazaCallMode::team); }));
    EXPECT_EQ(book.error(), "");
    EXPECT_EQ(book.emptyText(), "No teammates yet");
}

TEST_F(CallsModels, TeamVideoCallReusesItsKeyUntilAMeetingOpens) {
    // The params of each meeting request that reached the handler, in order of the presses, so
    // params[0] and params[1] are the first two tries.
    QList<QJsonObject> params;
    // This host only begins with meet.google.com; it is a name under another domain. The book has
    // to compare the whole host, as a test of the link's beginning would open it in the browser
    // and send it to a teammate.
    QString conference = "https://meet.google.com.evil.example/abc-defg-hij";
    ChatRoutes chat;
    client.server.route("POST", "/api/plaza-mail/rpc", [&](const PlazaHttpRequest& r) {
        params.append(r.json().value("params").toObject());
        return PlazaHttpResponse::json(QJsonObject{
            {"event", QJsonObject{{"id", "e1"}, {"calendarId", "primary"}, {"source", "google"}, {"title", "t"}, {"startMs", 0},
                                  {"endMs", 0}, {"allDay", false}, {"location", ""}, {"conferenceUrl", conference},
                                  {"description", ""}, {"readOnly", false}}}});
    });
    client.server.route("POST", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "dm-7"}}); });
    chat.install(client.server);
    PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
    // Fixes the clock, so the meeting's start can be compared to the millisecond.
    book.setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC); });
    const PlazaCallBookEntry ann{"u-9", "Ann Lee", "", "", "Team", false};

    book.video(ann);
    // Holds the entry's id from the press on, so the row being joined can be shown at once; it is
    // empty again when the try ends, whether it worked or not.
    EXPECT_EQ(book.joining(), "u-9");
    ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
    EXPECT_EQ(book.error(), "Couldn't start a Google Meet: Google Calendar didn't return a Meet link. Connect Google Calendar "
                            "in Calendar, then try again.");
    // Without an accepted link the try stops here: no browser window, and no direct room asked
    // for.
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(requestsTo(client.server, "POST", "/api/rooms").isEmpty());

    // The handler captures the string by reference, so the next answer carries the proper link.
    conference = "https://meet.google.com/abc-defg-hij";
    book.video(ann);
    ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
    ASSERT_EQ(params.size(), 2);
    // The first try may well have made an event. With the same key the service can recognise the
    // second request as the same one instead of adding another event to the calendar.
    EXPECT_EQ(params[0].value("idempotencyKey"), params[1].value("idempotencyKey")) << "a retry asks for the same event";
    EXPECT_EQ(params[1].value("title"), "Call with Ann Lee");
    EXPECT_EQ(params[1].value("startMs").toInteger(), QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch());
    // Half an hour: 30 x 60 x 1000 = 1,800,000 ms.
    EXPECT_EQ(params[1].value("endMs").toInteger() - params[1].value("startMs").toInteger(), 1800000);
    // No attendees and no updates, so the calendar sends the teammate nothing; the link goes by
    // direct message instead.
    EXPECT_EQ(params[1].value("attendees"), QJsonArray());
    EXPECT_EQ(params[1].value("sendUpdates"), "none");
    EXPECT_EQ(params[1].value("addMeet"), true);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl("https://meet.google.com/abc-defg-hij")});
    // The prefix finds both posts of this step, first the one that gets the direct room, then the
    // message into the room it named. The order matters, as the message's path needs the id from
    // the first answer.
    const auto rooms = requestsTo(client.server, "POST", "/api/rooms");
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms[0].json(), (QJsonObject{{"kind", "dm"}, {"user_id", "u-9"}}));
    EXPECT_EQ(rooms[1].path, "/api/rooms/dm-7/messages");
    EXPECT_EQ(rooms[1].json().value("body"), QString::fromUtf8("\xF0\x9F\x93\xB9 Join me on Google Meet: https://meet.google.com/abc-defg-hij"));
    // The notice uses the first word of the name, "Ann", while the event's title has "Ann Lee" in
    // full.
    EXPECT_EQ(book.notice(), "Google Meet open. The link is in your DM with Ann.");
    EXPECT_EQ(book.error(), "");

    // The link's message refused in the service's words did not go; any 5xx leaves it open.
    chat.refuse = true;
    book.video(ann);
    ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
    ASSERT_EQ(params.size(), 3);
    // The key is given up once a link has been posted. Keeping it would bring the finished meeting
    // back for the next call.
    EXPECT_NE(params[2].value("idempotencyKey"), params[1].value("idempotencyKey")) << "a new meeting after a link was posted";
    // The service's own words are put into the text. The browser has the Meet open already, so the
    // link is given for copying by hand.
    EXPECT_EQ(book.error(), "The Meet is open, but the link didn't reach Ann: Chat is closed to you. Copy it from the browser: "
                            "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(book.notice(), "");
    // Here the service does run the post and only its answer turns into a failure, which is why
    // the refusal is switched off as well. The text must then say "may not have reached", as the
    // message could be in the room.
    client.server.loseReplies("POST", "/api/rooms/dm-7/messages", PlazaLostReply::failedWithMessage);
    chat.refuse = false;
    book.video(ann);
    ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
    // The refused link was never posted, so the meeting from that press is still unused and is
    // asked for again under its key.
    EXPECT_EQ(params[3].value("idempotencyKey"), params[2].value("idempotencyKey")) << "the link was not posted: the same meeting";
    EXPECT_TRUE(book.error().startsWith("The Meet is open, but the link may not have reached Ann: ")) << book.error().toStdString();
    EXPECT_TRUE(book.error().endsWith(" Check your DM with Ann, or copy it from the browser: https://meet.google.com/abc-defg-hij"))
        << book.error().toStdString();
}

// A meeting whose answer was lost holds nothing: the next press from the same book asks for it
// under the same key, which the service recognises; once its link is posted, the next is new.
TEST_F(CallsModels, AMeetingWhoseAnswerWasLostIsAskedForUnderItsKeyAndHoldsNothing) {
    QList<QJsonObject> params;
    client.server.route("POST", "/api/plaza-mail/rpc", [&](const PlazaHttpRequest& r) {
        params.append(r.json().value("params").toObject());
        return PlazaHttpResponse::json(QJsonObject{
            {"event", QJsonObject{{"id", "e1"}, {"calendarId", "primary"}, {"source", "google"}, {"title", "t"}, {"startMs", 0},
                                  {"endMs", 0}, {"allDay", false}, {"location", ""}, {"conferenceUrl", "https://meet.google.com/abc-defg-hij"},
                                  {"description", ""}, {"readOnly", false}}}});
    });
    client.server.route("POST", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "dm-7"}}); });
    ChatRoutes chat;
    chat.install(client.server);
    // Long enough that a hold made by mistake would outlast the round and be seen below.
    client.api.holds().setTimeoutGrace(std::chrono::seconds(60));
    const PlazaCallBookEntry ann{"u-9", "Ann Lee", "", "", "Team", false};
    // Four ways to lose the answer after the service has done the work: each has to leave the book
    // able to ask again under the same key.
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                               PlazaLostReply::failedWithMessage}) {
        // Emptied for each round, so indexes 0 to 2 are this round's three presses.
        params.clear();
        PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
        // Only one reply is lost, so the second press gets its answer.
        client.server.loseReplies("POST", "/api/plaza-mail/rpc", how);
        book.video(ann);
        ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
        EXPECT_TRUE(book.error().startsWith("Couldn't start a Google Meet: ")) << book.error().toStdString();
        EXPECT_EQ(client.api.holds().heldUnder(QString()), QStringList()) << "a meeting whose answer was lost is held";
        book.video(ann);
        ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
        EXPECT_EQ(book.notice(), "Google Meet open. The link is in your DM with Ann.");
        book.video(ann);
        ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
        // Three, since the handler also ran for the press whose answer was lost.
        ASSERT_EQ(params.size(), 3);
        // The first two presses share a key, as no link had been posted between them; the third
        // comes after the post and gets a new one.
        EXPECT_EQ(params[1].value("idempotencyKey"), params[0].value("idempotencyKey")) << int(how);
        EXPECT_NE(params[2].value("idempotencyKey"), params[1].value("idempotencyKey")) << int(how);
    }
}

// The link of a meeting whose answer was lost is held until the direct room's messages show
// whether it arrived: a press meanwhile, from this book or one opened afresh, makes no meeting
// and posts nothing, but reads the room. Found, the book says it reached the teammate; not
// found, the next press posts the same meeting's link once.
TEST_F(CallsModels, ALinkWhoseAnswerWasLostIsHeldUntilTheRoomShowsIt) {
    QList<QJsonObject> params;
    client.server.route("POST", "/api/plaza-mail/rpc", [&](const PlazaHttpRequest& r) {
        params.append(r.json().value("params").toObject());
        return PlazaHttpResponse::json(QJsonObject{
            {"event", QJsonObject{{"id", "e1"}, {"calendarId", "primary"}, {"source", "google"}, {"title", "t"}, {"startMs", 0},
                                  {"endMs", 0}, {"allDay", false}, {"location", ""}, {"conferenceUrl", "https://meet.google.com/abc-defg-hij"},
                                  {"description", ""}, {"readOnly", false}}}});
    });
    client.server.route("POST", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "dm-7"}}); });
    // The team list and the settings are needed only in the second round, where the book is loaded
    // and not pressed.
    client.server.route("GET", "/api/team", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    ChatRoutes chat;
    chat.install(client.server);
    const PlazaCallBookEntry ann{"u-9", "Ann Lee", "", "", "Team", false};
    // With ran the message is in the room and its answer was lost; without it the fault is
    // answered in place of the handler and the room stays empty. Both look unclear to the book at
    // first, and only reading the room tells them apart.
    for (const bool ran : {true, false}) {
        params.clear();
        chat.nonces.clear();
        chat.posted.clear();
        // The server's request log runs on through both rounds, unlike the lists cleared above, so
        // posts are counted from here.
        const qsizetype postsBefore = requestsTo(client.server, "POST", "/api/rooms/dm-7/messages").size();
        // Kept by pointer so that it can be destroyed in the middle of the round. OpenRecord has
        // to be spelled out, as make_unique can't deduce a type from bare braces.
        auto first = std::make_unique<PlazaCallBookModel>(client.api, onSignedOut(), PlazaCallBookModel::OpenRecord{},
                                                          NativeCallsLinks(&urls, &apps));
        if (ran) client.server.loseReplies("POST", "/api/rooms/dm-7/messages", PlazaLostReply::badGateway);
        else client.server.pushFault(PlazaHttpResponse::error(503, "Chat is resting."), "POST", "/api/rooms/dm-7/messages");
        first->video(ann);
        ASSERT_TRUE(waitUntil([&] { return !first->joining(); }));
        EXPECT_TRUE(first->error().startsWith("The Meet is open, but the link may not have reached Ann")) << ran;
        // The message may be in the DM: no advice to try again (a second press would post it twice).
        EXPECT_FALSE(first->error().contains("try again", Qt::CaseInsensitive)) << first->error().toStdString();
        // The book goes before the next one is made, so whatever the second book knows of the link
        // must come from the holds kept by the client's API.
        first.reset();
        PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
        if (ran) {
            book.video(ann);
        } else {
            // The book opened in team mode reads the held link once its book is in: the team list
            // (slow here) emptying the banner leaves what the read found.
            client.server.delayReplies("GET", "/api/team", 300);
            book.setMode(PlazaCallMode::team);
            book.load(false);
        }
        // The press, the read of the room and the loading of the book each have a state of their
        // own; the result is settled only when all three are over.
        ASSERT_TRUE(waitUntil([&] { return !book.joining() && !book.checking() && !book.loading(); }));
        EXPECT_EQ(params.size(), 1) << "a press while the link is held made a meeting";
        // Just the first book's post: finding out what became of the link took a read and no
        // second post.
        EXPECT_EQ(requestsTo(client.server, "POST", "/api/rooms/dm-7/messages").size(), postsBefore + 1);
        // The hold is kept per teammate, with the entry's id after the slash, and is released as
        // soon as the room's messages give an answer either way.
        EXPECT_FALSE(client.api.holds().isHeld("calls.meet.link/u-9")) << "the room's messages told";
        if (ran) {
            EXPECT_EQ(book.notice(), "Google Meet open. The link reached Ann before Plaza's answer was lost: it is in your DM "
                                     "with Ann.");
            EXPECT_EQ(chat.posted.value("dm-7").size(), 1);
        } else {
            EXPECT_TRUE(book.error().startsWith("The link didn't reach Ann.")) << book.error().toStdString();
            // The reason given to the first book is kept with the held link, as the second book
            // never got that 503 itself.
            EXPECT_TRUE(book.error().contains("Chat is resting.")) << "the service's reason";
            // With the hold gone this press does go through: it asks for the meeting under the
            // first key and posts the link that never arrived.
            book.video(ann);
            ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
            EXPECT_EQ(book.notice(), "Google Meet open. The link is in your DM with Ann.");
            ASSERT_EQ(params.size(), 2);
            EXPECT_EQ(params[1].value("idempotencyKey"), params[0].value("idempotencyKey")) << "the same meeting";
            EXPECT_EQ(chat.posted.value("dm-7").size(), 1);
        }
        // Once the link is in the DM, the next press is a new meeting.
        const qsizetype asked = params.size();
        book.video(ann);
        ASSERT_TRUE(waitUntil([&] { return !book.joining(); }));
        ASSERT_EQ(params.size(), asked + 1);
        EXPECT_NE(params.last().value("idempotencyKey"), params[0].value("idempotencyKey"));
        // One message for each of the two meetings. As the chat drops repeated nonces, this also
        // shows that the new link went under a nonce of its own.
        EXPECT_EQ(chat.posted.value("dm-7").size(), 2);
    }
}

TEST_F(CallsModels, NoticeClearsItself) {
    client.server.route("POST", "/api/plaza-mail/rpc", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{
            {"event", QJsonObject{{"id", "e1"}, {"calendarId", "primary"}, {"source", "google"}, {"title", "t"}, {"startMs", 0},
                                  {"endMs", 0}, {"allDay", false}, {"location", ""}, {"conferenceUrl", "https://meet.google.com/x-y"},
                                  {"description", ""}, {"readOnly", false}}}});
    });
    client.server.route("POST", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "dm"}}); });
    ChatRoutes chat;
    chat.install(client.server);
    PlazaCallBookModel book(client.api, onSignedOut(), {}, NativeCallsLinks(&urls, &apps));
    // Shortened to 100 ms so the test need not wait out the usual time.
    book.setNoticeDuration(100);
    // A name of nothing but spaces has no first word, so the notice shows the name as it is: one
    // space from the sentence, then the name's three, then the full stop.
    book.video(PlazaCallBookEntry{"u-2", "   ", "", "", "Team", false});
    ASSERT_TRUE(waitUntil([&] { return !book.notice().isEmpty(); }));
    EXPECT_EQ(book.notice(), "Google Meet open. The link is in your DM with    .");
    // Waits well past the 100 ms, so a slow machine doesn't fail the test.
    EXPECT_TRUE(waitUntil([&] { return book.notice().isEmpty(); }, 2000));
}

namespace {

// An output that makes no sound and keeps only whether it is playing, so the test decides when a
// recording ends.
class FakeOutput : public NativeAudioOutput {
public:
    using NativeAudioOutput::NativeAudioOutput;
    bool isPlaying() const override { return playing; }
    // Assigns and returns in one: starting always works here. A recording that can't be played is
    // shown by the factory giving no output at all.
    bool play() override { return playing = true; }
    void pause() override { playing = false; }
    // Plays the part of the recording reaching its end. The flag is cleared before the signal, so
    // a receiver that asks isPlaying() finds it stopped.
    void end() {
        playing = false;
        emit finished();
    }
    bool playing = false;
};

// A mono 16-bit PCM WAV of `size` bytes in all.
QByteArray wavOfSize(qint64 size) {
    // Copies the number's bytes as they lie in memory, which is the order WAV needs on a
    // little-endian machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // One channel of 16-bit samples at 8000 a second makes 8000 x 2 = 16000 bytes a second and 2
    // bytes a frame. The explicit length of 4 is needed because the literals contain zero bytes,
    // where a plain conversion would stop.
    const QByteArray fmt = QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + QByteArray("\x02\x00\x10\x00", 4);
    // The RIFF size leaves out its own first 8 bytes, the data size the whole 44-byte header: a
    // file of 64 bytes states 56 and 20. The size asked for must be at least 44.
    const QByteArray head = QByteArray("RIFF") + le32(quint32(size - 8)) + QByteArray("WAVEfmt ") + le32(16) + fmt + QByteArray("data") +
                            le32(quint32(size - 44));
    return head + QByteArray(size - head.size(), '\x10');
}

}  // namespace

TEST_F(CallsModels, RecordingPlaysFromMemoryWithinTheCap) {
    // Becomes null by itself when the controller's player is deleted, so the test never holds a
    // dangling pointer.
    QPointer<FakeOutput> output;
    bool audio = true;
    // The factory is shared by all players in the process and captures this test's locals by
    // reference, so it has to be reset before the test ends.
    NativeAudioPlayback::setFactory([&](const QByteArray& bytes, QObject* parent) -> NativeAudioOutput* {
        // No output stands for bytes the platform can't play; the flag forces that even for a
        // proper WAV.
        if (!audio || !bytes.startsWith("RIFF")) return nullptr;
        output = new FakeOutput(parent);
        return output;
    });
    // Exactly the largest size allowed, which must still play. The handler reads it at each
    // request, so later parts can change it.
    qint64 size = plazaMaxRecordingBytes;
    bool tracker = false;
    client.server.route("GET", "/api/calls/recordings/:id", [&](const PlazaHttpRequest&) {
        // A tracker song is no recording, whatever its type says.
        if (tracker) return PlazaHttpResponse::raw(200, "audio/wav", QByteArray("RIFF Extended Module: song") + QByteArray(600, '\x01'));
        return PlazaHttpResponse::raw(200, "audio/wav", wavOfSize(size));
    });
    // The id has a slash and a question mark, which would otherwise split the path or begin a
    // query. Both must be sent percent-encoded, as checked below.
    NativeRecordingController voicemail(client.api, PlazaCallRecording{"a/b?c", "Available", "voicemail", {}}, onSignedOut());
    EXPECT_EQ(voicemail.buttonTitle(), "Play voicemail");
    voicemail.toggle();
    EXPECT_EQ(voicemail.buttonTitle(), "Loading\u2026");
    voicemail.toggle();  // pressed again while it downloads: nothing more
    // The recording is as large as the cap allows, so this wait gets far longer than the others.
    ASSERT_TRUE(waitUntil([&] { return !voicemail.playback().loading(); }, 20000));
    EXPECT_EQ(requestsTo(client.server, "GET", "/api/calls/recordings/").size(), 1);
    EXPECT_EQ(requestsTo(client.server, "GET", "/api/calls/recordings/").first().path, "/api/calls/recordings/a%2Fb%3Fc");
    EXPECT_EQ(voicemail.buttonTitle(), "Pause");
    EXPECT_EQ(voicemail.buttonSymbol(), "pause.fill");
    // At the end the button goes back to its first title, and the player is kept for playing
    // again.
    output->end();
    EXPECT_EQ(voicemail.buttonTitle(), "Play voicemail");
    voicemail.toggle();
    // The second play starts within toggle() itself, with no wait, because the recording is still
    // in memory.
    EXPECT_TRUE(voicemail.playback().playing()) << "played again without a download";
    EXPECT_EQ(requestsTo(client.server, "GET", "/api/calls/recordings/").size(), 1);

    // One byte over the cap: the download is refused and no player is made.
    size = plazaMaxRecordingBytes + 1;
    NativeRecordingController big(client.api, PlazaCallRecording{"big", "Available", "Voicemail", {}}, onSignedOut());
    // The kind is compared with its case: "voicemail" gives "Play voicemail", but "Voicemail"
    // falls to the general title.
    EXPECT_EQ(big.buttonTitle(), "Play recording");
    big.toggle();
    ASSERT_TRUE(waitUntil([&] { return !big.playback().loading(); }, 20000));
    EXPECT_EQ(big.playback().error(), "Could not download this file.");
    EXPECT_FALSE(big.playback().hasPlayer());

    size = 64;
    audio = false;
    NativeRecordingController broken(client.api, PlazaCallRecording{"b", "Available", "call", {}}, onSignedOut());
    broken.toggle();
    ASSERT_TRUE(waitUntil([&] { return !broken.playback().loading(); }));
    // This download worked and the player did not, so the text differs from the one for a failed
    // download.
    EXPECT_EQ(broken.playback().error(), "This recording could not play.");
    audio = true;
    // The button stays usable after a failure, and pressing it tries again from the start.
    broken.toggle();
    ASSERT_TRUE(waitUntil([&] { return broken.playback().playing(); }));
    EXPECT_EQ(broken.playback().error(), "") << "a successful start clears the old text";

    // Bytes that are not a recording's format never reach the media framework.
    tracker = true;
    // Cleared because the player of the recording before is still alive and would be found here.
    // The song's bytes begin with "RIFF", so the fake factory would accept them; the pointer stays
    // null only if they are turned away before the factory is called.
    output = nullptr;
    NativeRecordingController song(client.api, PlazaCallRecording{"s", "Available", "call", {}}, onSignedOut());
    song.toggle();
    ASSERT_TRUE(waitUntil([&] { return !song.playback().loading(); }));
    EXPECT_EQ(song.playback().error(), "This recording could not play.");
    EXPECT_EQ(output, nullptr) << "no player was made";
    // Takes the factory away while the locals it captured still exist.
    NativeAudioPlayback::setFactory({});
}

TEST_F(CallsModels, RecordingDownloadWithALostSessionShowsNoText) {
    client.server.route("GET", "/api/calls/recordings/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "no"); });
    NativeRecordingController player(client.api, PlazaCallRecording{"r", "Available", "call", {}}, onSignedOut());
    player.toggle();
    ASSERT_TRUE(waitUntil([&] { return !player.playback().loading(); }));
    // The 401 is passed on to the signed-out callback once, and the player only stops loading.
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(player.playback().error(), "");
}

// The picked call stays picked when the calls are read again (Refresh, a saved calling line),
// though a newer call now comes first; it goes back to the first call only once it is gone.
TEST_F(CallsModels, ThePickedCallStaysAcrossReloads) {
    // The handler captures this array by reference, so changing it changes what the next load
    // reads. Neither number is a teammate's, so both calls show in work mode.
    QJsonArray calls{callJson("w1", "+15557770000"), callJson("w2", "+15557770001")};
    client.server.route("GET", "/api/calls", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(calls); });
    client.server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(settingsJson()); });
    PlazaPhonePaneModel pane(client.api, onSignedOut());
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.loaded(); }));
    pane.select("w2");
    EXPECT_EQ(pane.current()->id, "w2");
    // Put in front, as a newer call would be. A pane that remembered the pick by its position
    // would now show w1.
    calls.prepend(callJson("w0", "+15557770002"));
    pane.load();
    // loaded() has been true since the first load, so the wait has to be for the new number of
    // calls.
    ASSERT_TRUE(waitUntil([&] { return pane.calls().size() == 3; }));
    EXPECT_EQ(pane.current()->id, "w2");
    // w2 is gone from the answer, so the pick points at nothing and the pane falls back to the
    // first call, w0.
    calls = QJsonArray{callJson("w0", "+15557770002"), callJson("w1", "+15557770000")};
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.calls().size() == 2; }));
    EXPECT_EQ(pane.current()->id, "w0");
    EXPECT_EQ(signedOut, 0);
}
