// Customer conversations: the tolerant records, the operations' wire form, the words the
// screens show, and the models against the loopback service (stale list replies, unclear
// sends and creations, drafts replaced and discarded).
#include "api/inbox.h"
#include "api/write_holds.h"
#include "conversations/conversations_models.h"
#include "conversations/inbox_rules.h"

#include "support/test_api.h"

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for a fixed time instead of until a condition holds. It is for checks that
// nothing more happens, such as a second request that must not go out, where there is no event to
// wait for. processEvents is called without WaitForMoreEvents, so the loop spins when idle; a
// plain sleep would leave timers and replies undelivered and the check would prove nothing.
void settle(int ms = 200) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The method must match exactly, the path only by its beginning, so "/api/inbox" would count
// "/api/inbox/new" as well. Callers that assert an exact count pass a prefix long enough to single
// out their route. The result holds copies in the order in which the server recorded the requests.
QList<PlazaHttpRequest> requestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& prefix) {
    QList<PlazaHttpRequest> out;
    for (const PlazaHttpRequest& r : server.requests())
        if (r.method == method && r.path.startsWith(prefix)) out.append(r);
    return out;
}

// The entry id and the message id are separate on purpose: the conversation lists entries, while a
// send is addressed by message. A hold is named after the message too, so draftEntry("e2", "m2")
// ends up under "inbox.send/m2".
QJsonObject draftEntry(const QString& id, const QString& message, const QString& status = "Draft") {
    return QJsonObject{{"id", id}, {"direction", "outbound"}, {"body", "Hello"}, {"status", status}, {"message_id", message},
                       {"can_discard", true}};
}

// The id in the body is fixed, whatever conversation was asked for. Models built for "t" are
// served this too and still post to /api/inbox/t/..., so their requests follow the id given to the
// constructor.
QJsonObject threadJson(const QJsonArray& entries, const QString& kind = "Text") {
    return QJsonObject{{"id", "t 1/x"},         {"kind", kind},          {"customer_address", "+15125550126"},
                       {"business_address", "+15125550100"}, {"entries", entries}, {"can_edit", true},
                       {"can_send", true},      {"ai_configured", 1}};
}

}  // namespace

// Two levels of tolerance are pinned here. An optional field of the wrong type falls back to a
// default, and a broken entry inside a thread is skipped, but a missing key of the record itself
// throws.
TEST(InboxRecords, TolerantRowsAndThreadsKeepWhatTheyCanRead) {
    // Row "a" leaves out kind and last_message_at, so it takes "Text" and its own updated_at. Row
    // "b" has its own last_message_at, which wins over the unusable updated_at "x". Flags accept a
    // boolean or a number, so 1 reads as true, while the string "yes" reads as false.
    const auto list = plaza::decode::fromBytes<PlazaInboxList>(R"({"unreplied_count":2,"threads":[
        {"id":"a","updated_at":"2026-01-01T00:00:00Z","preview_draft":1,"unreplied":"yes"},
        {"id":"b","kind":5,"last_message_at":"2026-02-01T00:00:00Z","updated_at":"x","preview_draft":0,"unreplied":true,"client_name":null}]})");
    ASSERT_EQ(list.threads.size(), 2);
    EXPECT_EQ(list.threads[0].kind, "Text");
    EXPECT_EQ(list.threads[0].last_message_at, "2026-01-01T00:00:00Z");
    EXPECT_TRUE(list.threads[0].preview_draft);
    EXPECT_FALSE(list.threads[0].unreplied);
    EXPECT_EQ(list.threads[1].last_message_at, "2026-02-01T00:00:00Z");
    EXPECT_FALSE(list.threads[1].preview_draft);
    EXPECT_FALSE(list.threads[1].client_name);
    // The count is required: an empty list without it is refused, not taken as zero unreplied.
    EXPECT_THROW(plaza::decode::fromBytes<PlazaInboxList>(R"({"threads":[]})"), PlazaDecodeError);
    // A list row without an id fails the whole list, unlike a thread entry without an id, which is
    // dropped alone.
    EXPECT_THROW(plaza::decode::fromBytes<PlazaInboxList>(R"({"unreplied_count":0,"threads":[{"kind":"Text"}]})"), PlazaDecodeError);

    // Each nested list drops its own bad members: attachment a2 has no status, mention 7 is no
    // string, the second entry has no id and assignee u-2 has no name. What stands beside them
    // survives, so three entries become two.
    const auto thread = plaza::decode::fromBytes<PlazaInboxThread>(R"({"id":"t","entries":[
        {"id":"e1","body":"first","attachments":[{"id":"a1","name":"x.png","status":"stored"},{"id":"a2","name":"y.png"}],"mentions":["u-1",7]},
        {"body":"no id"},
        {"id":"e3","direction":"note","body":"third","can_discard":2}],
        "assignees":[{"id":"u-1","name":"Ada"},{"id":"u-2"}],"can_send":0})");
    EXPECT_EQ(thread.client_name, "Unmatched customer");
    ASSERT_EQ(thread.entries.size(), 2) << "one unreadable entry is skipped alone";
    EXPECT_EQ(thread.entries[0].direction, "inbound");
    EXPECT_EQ(thread.entries[0].attachments.size(), 1);
    EXPECT_EQ(thread.entries[0].mentions, QList<QString>{"u-1"});
    // Index 1 is the entry "e3", since the one without an id is gone. Its can_discard of 2 shows
    // that a number other than zero counts as true, not just 1.
    EXPECT_TRUE(thread.entries[1].can_discard);
    EXPECT_EQ(thread.assignees.size(), 1);
    EXPECT_FALSE(thread.can_send);
    EXPECT_THROW(plaza::decode::fromBytes<PlazaInboxThread>(R"({"entries":[]})"), PlazaDecodeError);
    // The row lacks a thread_id, without which an alert could not open its conversation, and the
    // list is refused.
    EXPECT_THROW(plaza::decode::fromBytes<QList<PlazaInboxNotification>>(R"([{"entry_id":"e","reason":"x","body":"b"}])"), PlazaDecodeError);
}

TEST(InboxRules, AgesHeadingsPreviewsAndSnoozePresets) {
    // A fixed noon in UTC keeps the expected ages independent of the clock and the zone of the
    // machine that runs the test.
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    // Ages are rounded down at each unit: 59 seconds is still "now" and 60 seconds is "1m", 59
    // minutes 58.75 seconds is "59m", and 23 hours 59 minutes is "23h". Days are the largest unit,
    // hence "400d". A time in the future reads "now", while a date without a time, or an empty
    // string, gives no label.
    const std::pair<const char*, const char*> ages[] = {
        {"2026-03-04T11:59:01Z", "now"}, {"2026-03-04T11:59:00Z", "1m"}, {"2026-03-04T11:00:01.250Z", "59m"},
        {"2026-03-04T11:00:00Z", "1h"},  {"2026-03-03T12:01:00Z", "23h"}, {"2026-03-03T12:00:00Z", "1d"},
        {"2025-01-28T12:00:00+00:00", "400d"}, {"2026-03-05T00:00:00Z", "now"}, {"2026-03-04", ""}, {"", ""}};
    for (const auto& [at, label] : ages) EXPECT_EQ(plazaElapsed(at, now), label) << at;

    PlazaInboxEntry e;
    // The author is not set yet, so the note falls back to "Teammate". Once the name is set but
    // empty, as in the last case, it is shown as it is and nothing follows the dot.
    e.direction = "note";
    EXPECT_EQ(e.heading("+1"), "Internal note \u00B7 Teammate");
    // The direction is compared with its case: "Outbound" is not "outbound" and falls through to
    // the customer's heading, which shows the address passed in.
    e.direction = "Outbound";
    EXPECT_EQ(e.heading("+1"), "Customer \u00B7 +1");
    e.direction = "outbound";
    e.author_name = "";
    EXPECT_EQ(e.heading("+1"), "Reply \u00B7 ");

    // The limit is 600 characters inclusive: 600 pass unchanged, and the 601st is replaced by the
    // ellipsis.
    EXPECT_EQ(plazaSendPreview(QString(600, 'a')), QString(600, 'a'));
    EXPECT_EQ(plazaSendPreview(QString(601, 'a')), QString(600, 'a') + "\u2026");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // one grapheme, four code units
    // The limit counts graphemes, not code units. 599 letters and one emoji make 600 graphemes but
    // 603 code units, and the emoji stays whole; only the second one is cut. A cut at 600 code
    // units would keep half a surrogate pair and send broken text to the screen.
    EXPECT_EQ(plazaSendPreview(QString(599, 'a') + emoji + emoji), QString(599, 'a') + emoji + "\u2026");
    // Fractions of a second are dropped, not rounded: 5.9 seconds is written as 05.
    EXPECT_EQ(plazaServiceTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0, 5, 900), Qt::UTC)), "2026-03-04T12:00:05Z");
    // One phone form beside the rest of the client; an e-mail address keeps its digits.
    EXPECT_EQ(plazaAddressText("+15125550126"), "(512) 555-0126");
    EXPECT_EQ(plazaAddressText("office5125550126@northwind.example"), "office5125550126@northwind.example");

    const QTimeZone utc = QTimeZone::utc();
    // Joins each label with its instant in UTC, so that one string comparison covers which choices
    // are offered, their order and their times.
    auto labels = [&](const QDateTime& at) {
        QStringList out;
        for (const PlazaSnoozeChoice& c : PlazaSnooze::choices(at, utc)) out << c.label + "@" + c.date.toUTC().toString(Qt::ISODate);
        return out;
    };
    // 2026-03-04 is a Wednesday.
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 4), QTime(17, 59), utc)),
              (QStringList{"Later today@2026-03-04T20:59:00Z", "Tomorrow morning@2026-03-05T09:00:00Z", "Next week@2026-03-09T09:00:00Z"}));
    // One minute later "Later today" is gone and two choices remain. At 22:30 three hours more
    // would end at 01:30 on the next day, which is no longer today.
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 4), QTime(18, 0), utc)).size(), 2);
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 4), QTime(22, 30), utc)).size(), 2);
    // After midnight the choice is back, because it goes by the hour of the new day: 00:30 gives
    // 03:30.
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 5), QTime(0, 30), utc)).first(), "Later today@2026-03-05T03:30:00Z");
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 8), QTime(10, 0), utc)),
              (QStringList{"Later today@2026-03-08T13:00:00Z", "Tomorrow morning@2026-03-09T09:00:00Z", "Next week@2026-03-09T09:00:00Z"}))
        << "on a Sunday both mornings are Monday";
    // The 9th is itself a Monday, and "Next week" then means the Monday after it, seven days on,
    // not the same day.
    EXPECT_EQ(labels(QDateTime(QDate(2026, 3, 9), QTime(19, 0), utc)).last(), "Next week@2026-03-16T09:00:00Z");

    // The menu's time: the C locale's short form carries seconds, a label never does.
    const QLocale before;
    // The default locale belongs to the whole process, so the old one is copied first and put back
    // below. The check between them is an EXPECT, which does not return on failure, so the locale
    // is restored in that case as well and later tests are not affected.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(PlazaSnooze::timeLabel(QDateTime(QDate(2026, 3, 5), QTime(9, 0, 30))), "Thu 09:00");
    QLocale::setDefault(before);
}

// Each operation runs once against permissive routes, and the recorded requests are then compared
// as one list. That covers the method, the escaping, the body and the order together, and would
// also show a request too many.
TEST(InboxOperations, WireFormAndRefusedActions) {
    PlazaTestClient client;
    client.signIn();
    client.server.route("GET", "/api/inbox", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"threads", QJsonArray()}, {"unreplied_count", 0}});
    });
    // An id alone is enough for a thread to decode; the other fields have defaults, so the route
    // need not supply them.
    client.server.route("GET", "/api/inbox/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "x"}}); });
    client.server.route("POST", "/api/inbox/:id/:action", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{}); });
    client.server.route("POST", "/api/messages/:id/:step", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"status", "queued"}});
    });
    // Of the four boards only A and D may be edited. "Editor" with a capital does not match, and a
    // board without an access field is treated as not editable, so the result is ids 1 and 4.
    client.server.route("GET", "/api/bootstrap", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"boards", QJsonArray{QJsonObject{{"id", "1"}, {"name", "A"}, {"access", "editor"}},
                                                                         QJsonObject{{"id", "2"}, {"name", "B"}, {"access", "Editor"}},
                                                                         QJsonObject{{"id", "3"}, {"name", "C"}},
                                                                         QJsonObject{{"id", "4"}, {"name", "D"}, {"access", "editor"}}}}});
    });
    // An unescaped "&" in the scope would end the value and start a new parameter; it must arrive
    // as %26.
    runTask(inbox(client.api, "mine&team", "all", "Text"));
    // The slash, the space and the question mark would otherwise change the route or start a
    // query. Escaped, the id stays one path segment.
    runTask(inboxThread(client.api, "a/b c?"));
    runTask(inboxAction(client.api, "a/b", "snooze", QJsonObject{{"until", "2026-03-04T12:00:00Z"}}));
    // The flag chooses the endpoint: false asks for the delivery status with an empty object, true
    // sends the text and adds "confirm": true to the body.
    runTask(deliverMessage(client.api, "m 1", false));
    runTask(deliverMessage(client.api, "m1", true));
    const QList<PlazaBoardSummary> boards = runTask(editableBoards(client.api));
    QStringList targets;
    // The raw target is used, not the path, because it keeps the query and the escapes. A request
    // without a body leaves a trailing space, which is why the GET lines below end in one.
    for (const PlazaHttpRequest& r : client.server.requests()) targets << r.method + " " + r.target + " " + r.body;
    EXPECT_EQ(targets, (QStringList{"GET /api/inbox?scope=mine%26team&view=all&kind=Text ",
                                    "GET /api/inbox/a%2Fb%20c%3F ",
                                    "POST /api/inbox/a%2Fb/snooze {\"until\":\"2026-03-04T12:00:00Z\"}",
                                    "POST /api/messages/m%201/delivery-status {}",
                                    "POST /api/messages/m1/send {\"confirm\":true}",
                                    "GET /api/bootstrap "}));
    ASSERT_EQ(boards.size(), 2);
    EXPECT_EQ(boards[1].id, "4");
    const int before = client.server.requestCount();
    // "archive" is no known action. The error must come before any network use, so the request
    // count is taken first and compared afterwards.
    EXPECT_THROW(runTask(inboxAction(client.api, "a", "archive", {})), PlazaAPIError);
    EXPECT_EQ(client.server.requestCount(), before) << "nothing sent for an unknown action";
}

// Shared by the model tests that script their own routes. GoogleTest builds a new object for each
// test, so the client, its server and both counters start afresh. The counters are fed by the
// callbacks given to the models, and they live in the fixture, which outlives the models declared
// inside a test body.
class InboxModels : public ::testing::Test {
protected:
    PlazaTestClient client;
    int signedOut = 0;
    int changed = 0;
    void SetUp() override { client.signIn(); }
};

TEST_F(InboxModels, AnUnclearSendIsNotOfferedAgainUntilTheConversationShowsItSentOrTheUserChecked) {
    // The route reads this array by reference, so assigning to it later changes what the next read
    // of the conversation returns. That is how the test plays a service whose state moves on by
    // itself.
    QJsonArray entries{draftEntry("e1", "m1")};
    bool hang = true;
    // Keeping the reply object without calling it leaves the request open, so the client sees a
    // timeout and not an error from the service.
    QList<PlazaHttpServer::Reply> held;
    client.server.route("GET", "/api/inbox/:id", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(threadJson(entries)); });
    client.server.routeAsync("POST", "/api/messages/:id/send", [&](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) {
        if (hang) held.append(reply);  // never answered: the client times out
        else reply(PlazaHttpResponse::json(QJsonObject{{"status", "queued"}}));
    });
    // Short, so that the unanswered sends below end quickly; the test waits out this timeout
    // twice.
    client.api.setTransferTimeout(std::chrono::milliseconds(300));
    PlazaInboxThreadModel model(client.api, "t 1/x", [this] { ++signedOut; }, [this] { ++changed; });
    model.load();
    ASSERT_TRUE(waitUntil([&] { return model.thread().has_value(); }));
    // Copied by value, so it still says "Draft" after later reads. The presses below use this
    // outdated copy on purpose.
    const PlazaInboxEntry draft = model.thread()->entries.first();
    // For a draft sendOrCheck sends nothing: true tells the screen to ask first, and deliver with
    // true is the confirmed send.
    EXPECT_TRUE(model.sendOrCheck(draft)) << "a draft asks for confirmation";
    model.deliver(draft, true);
    // The service did send it (the reply never came): reads show the entry as queued from now on.
    entries = QJsonArray{draftEntry("e1", "m1", "queued")};
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    // It says the text may have gone, until the read (already on its way) shows that it did.
    EXPECT_TRUE(model.error().startsWith("The text may have been sent") || model.notice().contains("the reply was sent"))
        << model.error().toStdString();
    model.deliver(draft, true);  // a second press with the stale copy, before or after the read lands
    EXPECT_FALSE(model.busy()) << "refused: unclear until read again, and then no draft any more";
    ASSERT_TRUE(waitUntil([&] { return model.thread()->entries.first().status == QStringLiteral("queued"); }));
    EXPECT_TRUE(model.notice().contains("the reply was sent")) << model.notice().toStdString();
    model.deliver(draft, true);
    EXPECT_FALSE(model.busy()) << "the latest read says it is no draft any more";
    // One post for three presses: the first while nothing was known, the second while the result
    // was unclear, the third after the read showed the entry queued.
    EXPECT_EQ(requestsTo(client.server, "POST", "/api/messages/").size(), 1);

    // A reply the service still shows as a draft tells nothing of the send (it may still be on
    // its way to the provider): it stays held until the user has checked.
    entries = QJsonArray{draftEntry("e2", "m2")};
    model.load();
    ASSERT_TRUE(waitUntil([&] { return model.thread()->entries.first().id == "e2"; }));
    const PlazaInboxEntry second = model.thread()->entries.first();
    // The route still hangs, so this send times out like the first, but the service goes on
    // showing a draft.
    model.deliver(second, true);
    // Both conditions matter: busy ends with the send, reading with the refresh that follows it.
    // Going on before that refresh has landed would leave it mixed up with the explicit load
    // below.
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && !model.reading(); }));
    model.load();
    ASSERT_TRUE(waitUntil([&] { return !model.reading(); }));
    EXPECT_FALSE(model.maySend(model.thread()->entries.first())) << "a draft status is not the send's own record";
    // The key is made of the kind of write and the message id, and it is what liftHold expects.
    ASSERT_EQ(model.heldKeys(), QStringList{"inbox.send/m2"});
    // Stands for the user saying that they have checked. No read is needed afterwards: the same
    // draft may be sent at once.
    model.liftHold("inbox.send/m2");
    ASSERT_TRUE(model.maySend(model.thread()->entries.first()));
    hang = false;
    model.deliver(model.thread()->entries.first(), true);
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.notice().startsWith("Handed"); }));
    EXPECT_EQ(model.notice(), "Handed to the text provider. Status: queued.");
    EXPECT_EQ(signedOut, 0);
}

TEST_F(InboxModels, SavingOverACopiedDraftDiscardsItAndSaysSoWhenThatFails) {
    // The saved draft "old" is copied into the reply box, edited and saved as a new one. The model
    // then has to discard the old entry as a second request, and here that request fails.
    QJsonArray entries{draftEntry("old", "m1")};
    bool discardFails = true;
    client.server.route("GET", "/api/inbox/:id", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(threadJson(entries)); });
    client.server.route("POST", "/api/inbox/:id/:action", [&](const PlazaHttpRequest& r) {
        // The second path parameter is the action. Only "discard" fails, so the save before it
        // succeeds and the two outcomes can be told apart.
        if (r.params.value(1) == "discard" && discardFails) return PlazaHttpResponse::error(500, "Busy.");
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    client.server.route("POST", "/api/messages/:id/:step", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"status", "delivered"}, {"note", ""}});
    });
    PlazaInboxThreadModel model(client.api, "t", [this] { ++signedOut; }, [this] { ++changed; });
    model.load();
    ASSERT_TRUE(waitUntil([&] { return model.thread().has_value(); }));
    // With text already in the box, copying a draft over it would lose that text, so the model
    // asks for a confirmation. The question is only advice to the screen: edit() itself replaces
    // the text.
    model.setCurrentText("mine");
    EXPECT_TRUE(model.editNeedsConfirmation());
    // Copies the entry's body into the reply box and remembers its id, which makes the next save a
    // replacement.
    model.edit(model.thread()->entries.first());
    EXPECT_EQ(model.replyText(), "Hello");
    EXPECT_EQ(model.replacingEntryID(), "old");
    // Reply and note have separate boxes, and setMode only switches between them. The note is
    // filled here to show further down that saving a reply leaves it alone.
    model.setMode("note");
    model.setCurrentText("a note");
    model.setMentioned("u-2", true);
    model.setMode("reply");
    model.setCurrentText(" Hello again ");
    model.save();
    // The discard follows the save, so waiting for the end of busy alone could stop too early; the
    // request itself is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(client.server, "POST", "/api/inbox/t/discard").size() == 1 && !model.busy(); }));
    ASSERT_TRUE(waitUntil([&] { return model.notice().contains("could not be removed"); }));
    const auto drafts = requestsTo(client.server, "POST", "/api/inbox/t/draft");
    ASSERT_EQ(drafts.size(), 1);
    // The text goes out with its blanks untouched, and the mentions are empty although "u-2" is
    // marked, because that mark belongs to the note.
    EXPECT_EQ(drafts.first().json(), (QJsonObject{{"body", " Hello again "}, {"mentions", QJsonArray()}}));
    EXPECT_EQ(model.replyText(), "");
    model.setMode("note");
    EXPECT_EQ(model.currentText(), "a note") << "the other box keeps its text";
    EXPECT_EQ(model.mentions(), QSet<QString>{"u-2"}) << "and the note its mentions";
    // The link to the old draft is dropped even though the discard failed; the notice tells the
    // user that the old entry is still there.
    EXPECT_EQ(model.replacingEntryID(), "");
    // The new draft was saved, so the pane is told once, whatever became of the discard.
    EXPECT_EQ(changed, 1);

    // A delivery check with an empty note says nothing in brackets.
    entries = QJsonArray{draftEntry("sent", "m9", "queued")};
    model.load();
    ASSERT_TRUE(waitUntil([&] { return model.thread()->entries.first().id == "sent"; }));
    // For an entry that is no draft, sendOrCheck returns false and starts the delivery check
    // itself; no confirmation is needed because nothing is sent to the customer.
    EXPECT_FALSE(model.sendOrCheck(model.thread()->entries.first()));
    ASSERT_TRUE(waitUntil([&] { return model.notice().startsWith("Delivery"); }));
    EXPECT_EQ(model.notice(), "Delivery status: delivered.");
}

TEST_F(InboxModels, PaneDropsAListReplyOfAnOlderFilter) {
    // Replies for the first filter are parked here and let go by hand after the second filter's
    // list has arrived, which gives the wrong order every time and not just by chance.
    QList<PlazaHttpServer::Reply> held;
    client.server.routeAsync("GET", "/api/inbox", [&](const PlazaHttpRequest& r, PlazaHttpServer::Reply reply) {
        const QString view = r.queryValue("view");
        // The row's id is the name of the view that was asked for, so the list itself shows which
        // request filled it.
        const auto response = PlazaHttpResponse::json(QJsonObject{
            {"threads", QJsonArray{QJsonObject{{"id", view}}}}, {"unreplied_count", 0}});
        // The stored function ignores its argument and sends the response built for its own
        // request. The empty object passed in further down is only there to fit the signature.
        if (view == "unreplied") held.append([reply, response](PlazaHttpResponse) { reply(response); });
        else reply(response);
    });
    client.server.route("GET", "/api/inbox/notifications", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
    PlazaTextsPaneModel pane(client.api, [this] { ++signedOut; });
    pane.start();
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    EXPECT_TRUE(pane.loading());
    // The pane starts in "unreplied", whose answer is parked; this change makes that request
    // outdated while it is still open.
    pane.setView("all");
    ASSERT_TRUE(waitUntil([&] { return !pane.threads().isEmpty(); }));
    held.first()(PlazaHttpResponse::json(QJsonObject()));
    // The outdated reply has no visible effect to wait for, so the test gives it time to arrive
    // and then checks that the list is unchanged.
    settle(300);
    ASSERT_EQ(pane.threads().size(), 1);
    EXPECT_EQ(pane.threads().first().id, "all");
    pane.stop();
}

// An alert opens its conversation at once and switches the filters to "All conversations" of
// "All team", where that conversation is listed whoever owns it: the list is read again for them.
TEST_F(InboxModels, OpeningAnAlertShowsItsConversationUnderAllOfTheTeam) {
    QList<QPair<QString, QString>> asked;  // scope, view of each list read
    client.server.route("GET", "/api/inbox", [&](const PlazaHttpRequest& r) {
        asked.append({r.queryValue("scope"), r.queryValue("view")});
        QJsonArray rows{QJsonObject{{"id", "t-mine"}}};
        // "t-other" is listed for the whole team only. If the scope stayed at "mine", the opened
        // conversation would be missing from the list beside it.
        if (r.queryValue("scope") == "team") rows.append(QJsonObject{{"id", "t-other"}});
        return PlazaHttpResponse::json(QJsonObject{{"threads", rows}, {"unreplied_count", 1}});
    });
    client.server.route("GET", "/api/inbox/notifications", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonArray{QJsonObject{
            {"entry_id", "e-1"}, {"thread_id", "t-other"}, {"reason", "customer"}, {"body", "Hello"}}});
    });
    PlazaTextsPaneModel pane(client.api, [this] { ++signedOut; });
    pane.setInterval(60000);  // only the reads the test makes happen
    pane.start();
    ASSERT_TRUE(waitUntil([&] { return !pane.loading() && pane.notifications().size() == 1; }));
    ASSERT_EQ(pane.view(), "unreplied");
    ASSERT_EQ(pane.scope(), "mine");
    // Taken after the first round has finished, so that the reads caused by the alert can be
    // counted exactly.
    const qsizetype reads = asked.size();

    const PlazaInboxNotification alert = pane.notifications().first();
    // Sets the conversation and both filters in one call. The checks right after it run before the
    // event loop does, so they see what happened at once, without any reply.
    pane.openAlert(alert);
    EXPECT_EQ(pane.active(), QString("t-other")) << "the conversation opens at once";
    EXPECT_EQ(pane.view(), "all");
    EXPECT_EQ(pane.scope(), "team");
    EXPECT_TRUE(pane.loading()) << "the list loop starts again for the new filters";
    ASSERT_TRUE(waitUntil([&] { return !pane.loading(); }));
    // Two filters changed, but one read is made: the list must not be fetched once for the scope
    // and again for the view.
    ASSERT_EQ(asked.size(), reads + 1);
    EXPECT_EQ(asked.back(), (QPair<QString, QString>{"team", "all"}));
    QStringList listed;
    for (const PlazaInboxThreadSummary& t : pane.threads()) listed << t.id;
    EXPECT_EQ(listed, (QStringList{"t-mine", "t-other"}));
    EXPECT_EQ(pane.notifications().size(), 1) << "the alert stays until it is dismissed";

    // Under those filters already: the conversation opens, and the list is not read again.
    pane.setActive(std::nullopt);
    pane.openAlert(alert);
    EXPECT_EQ(pane.active(), QString("t-other"));
    EXPECT_FALSE(pane.loading());
    settle(100);
    EXPECT_EQ(asked.size(), reads + 1);
    pane.stop();
    EXPECT_EQ(signedOut, 0);
}

TEST_F(InboxModels, AnUnclearNewConversationAsksForACheckAndReloadsTheList) {
    client.server.route("GET", "/api/clients", [](const PlazaHttpRequest&) {
        QJsonArray hits;
        // Twelve hits are returned and the picker shows eight, so the cap is the client's own. The
        // ids c0 to c11 show later which hit was chosen.
        for (int i = 0; i < 12; ++i) hits.append(QJsonObject{{"id", QString("c%1").arg(i)}, {"name", "Acme"}, {"board", "Clients"}});
        return PlazaHttpResponse::json(hits);
    });
    client.server.route("GET", "/api/inbox", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"threads", QJsonArray{}}, {"unreplied_count", 0}});
    });
    QList<PlazaHttpServer::Reply> held;
    bool hang = true;
    client.server.routeAsync("POST", "/api/inbox/new", [&](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) {
        if (hang) held.append(reply);
        else reply(PlazaHttpResponse::json(QJsonObject{{"id", "t-new"}}));
    });
    client.api.setTransferTimeout(std::chrono::milliseconds(300));
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what it timed out on
    QString created;
    int reloads = 0;
    PlazaNewTextModel sheet(client.api, [this] { ++signedOut; }, [&](const QString& id) { created = id; }, [&] { ++reloads; });
    // The picker waits this long after the last change before it searches. The three queries below
    // are set without running the event loop in between, so the timer starts over twice and a
    // single request goes out, which the count below confirms.
    sheet.picker().setDelay(20);
    sheet.picker().setQuery("ac");
    sheet.picker().setQuery("acm");
    sheet.picker().setQuery("acme");
    ASSERT_TRUE(waitUntil([&] { return !sheet.picker().hits().isEmpty(); }));
    EXPECT_EQ(sheet.picker().hits().size(), 8);
    EXPECT_EQ(requestsTo(client.server, "GET", "/api/clients").size(), 1);
    EXPECT_FALSE(sheet.canCreate());
    sheet.picker().choose(sheet.picker().hits().first());
    // Only blanks and a tab: counted as no number, although a customer is now chosen. Surrounding
    // blanks around a real number, as in the next value, do not stand in the way.
    sheet.setNumber("  \t");
    EXPECT_FALSE(sheet.canCreate());
    sheet.setNumber(" +14105550134 ");
    ASSERT_TRUE(sheet.canCreate());
    // The route keeps the reply, so this ends in the timeout. Busy lasts until the list has been
    // read again, which is why the message below already speaks of that read.
    sheet.create();
    ASSERT_TRUE(waitUntil([&] { return !sheet.busy(); }));
    // The list, read after the failure, does not hold it: it was not created, and may be now.
    EXPECT_TRUE(sheet.error().startsWith("The conversation list was read again")) << sheet.error().toStdString();
    EXPECT_EQ(reloads, 1);
    // No id was reported: the list did not contain the conversation, so there is nothing to open.
    EXPECT_EQ(created, "");
    hang = false;
    EXPECT_TRUE(sheet.canCreate());
    sheet.setNumber("+14105550135");
    sheet.create();
    ASSERT_TRUE(waitUntil([&] { return created == "t-new"; }));
    const auto posts = requestsTo(client.server, "POST", "/api/inbox/new");
    // The last post is compared, since the first one, which timed out, is recorded too. "c0" is
    // the first hit, chosen above and kept through the failure.
    EXPECT_EQ(posts.last().json(), (QJsonObject{{"kind", "Text"}, {"client_id", "c0"}, {"customer_address", "+14105550135"}}));
}

// A service slower than the refresh period: each round waits for the one before it, so the
// conversation and the list still arrive (a newer round used to cancel every slow answer).
TEST_F(InboxModels, ASlowServiceStillShowsTheConversationAndTheList) {
    client.server.route("GET", "/api/inbox/notifications", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray()); });
    client.server.route("GET", "/api/inbox/:id", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(threadJson(QJsonArray{draftEntry("e1", "m1")}));
    });
    client.server.route("GET", "/api/inbox", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"threads", QJsonArray{QJsonObject{{"id", "t"}}}}, {"unreplied_count", 0}});
    });
    // At 700 ms an answer takes more than four refresh periods of 150 ms. If each tick started a
    // new round and dropped the old one, no answer would live long enough to be shown.
    client.server.delayReplies("GET", "/api/inbox", 700, 100);

    PlazaInboxThreadModel model(client.api, "t", [this] { ++signedOut; }, [this] { ++changed; });
    model.setInterval(150);
    model.start();
    // A generous limit: the point is that the data arrives at all, not how fast.
    EXPECT_TRUE(waitUntil([&] { return model.thread().has_value(); }, 5000));
    model.stop();

    PlazaTextsPaneModel pane(client.api, [this] { ++signedOut; });
    pane.setInterval(150);
    pane.start();
    EXPECT_TRUE(waitUntil([&] { return !pane.threads().isEmpty(); }, 5000));
    pane.stop();
    EXPECT_EQ(signedOut, 0);
}

namespace {

// Ways to lose an answer after the service has done the write. The last one matters most: a 503
// carries readable words, yet it does not prove that nothing happened, so it must be treated like
// a dropped connection and not like a refusal.
const std::pair<PlazaLostReply, const char*> kLostForms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};

// One signed-in sandbox client with one conversation already loaded. The client is declared before
// the model and so is destroyed after it, which the model needs because it works through
// client.api. The callback captures this, so the object must stay where it was built.
struct SandboxThread {
    PlazaTestClient client;
    int changed = 0;
    std::unique_ptr<PlazaInboxThreadModel> model;
    explicit SandboxThread(const QString& id) {
        client.signInSandbox("u-1");
        model = std::make_unique<PlazaInboxThreadModel>(client.api, id, [] {}, [this] { ++changed; });
        model->load();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. If the load fails, the test goes on and a later access to the thread is not
        // guarded.
        EXPECT_TRUE(waitUntil([&] { return model->thread().has_value(); }));
    }
    // Returns a copy as of the latest read, or nothing when the id is not listed. Tests keep such
    // a copy to press with an outdated entry later. The thread must have been loaded.
    std::optional<PlazaInboxEntry> entry(const QString& id) const {
        for (const PlazaInboxEntry& e : model->thread()->entries)
            if (e.id == id) return e;
        return std::nullopt;
    }
};

}  // namespace

// The service did the write and the answer was lost (a dropped connection, a 502, a 200 that
// does not read): the screen says so, reads the conversation again, and the same write goes
// out once however often it is pressed.
TEST(InboxUnclearWrites, ASendThatMayHaveGoneOutIsNotSentTwice) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxThread t("t-1");
        const PlazaInboxEntry draft = *t.entry("e-105");
        // The service performs the send and only the answer is spoiled, so the next read of the
        // conversation can show the text as gone out.
        t.client.server.loseReplies("POST", "/api/messages/m-105/send", how);
        t.client.server.delayReplies("GET", "/api/inbox/t-1", 400);  // the read after it is slow
        ASSERT_TRUE(t.model->sendOrCheck(draft));
        t.model->deliver(draft, true);
        ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
        EXPECT_TRUE(t.model->error().startsWith("The text may have been sent")) << t.model->error().toStdString();
        // The delayed read is still under way, so this refusal can only come from the hold placed
        // when the answer was lost.
        EXPECT_FALSE(t.model->maySend(draft)) << "refused at once, before the conversation was read again";
        t.model->deliver(draft, true);
        ASSERT_TRUE(waitUntil([&] { return t.entry("e-105") && !t.entry("e-105")->isDraft(); }));
        // Both copies are refused for good: the old one still says draft, the fresh one no longer
        // is one. Each press would reach the service if deliver trusted the entry it was given.
        t.model->deliver(draft, true);
        t.model->deliver(*t.entry("e-105"), true);
        settle(100);
        EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/messages/m-105/send").size(), 1);
        // A lower bound, because the send and the read that settles it may each report a change.
        EXPECT_GE(t.changed, 1) << "the pane reads its list again";
    }
}

TEST(InboxUnclearWrites, ADraftOrNoteThatMayHaveBeenSavedIsSavedOnce) {
    for (const auto& [how, name] : kLostForms) {
        // Four forms of loss and two boxes make eight runs, each with its own server, so the
        // request counts do not add up across runs.
        for (const char* box : {"reply", "note"}) {
            SCOPED_TRACE(std::string(name) + " " + box);
            SandboxThread t("t-2");
            const QByteArray path = QByteArray(box) == "note" ? "/api/inbox/t-2/note" : "/api/inbox/t-2/draft";
            t.client.server.loseReplies("POST", path, how);
            t.client.server.delayReplies("GET", "/api/inbox/t-2", 400);
            t.model->setMode(QString::fromLatin1(box));
            t.model->setCurrentText("We are on it.");
            ASSERT_TRUE(t.model->maySave());
            t.model->save();
            ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
            EXPECT_TRUE(t.model->error().contains("may have been saved")) << t.model->error().toStdString();
            // Pressed with the same text while the read is still delayed; the hold must swallow it
            // without clearing the box or the message.
            t.model->save();
            // The fresh read shows it saved: the box empties as after a clear success.
            ASSERT_TRUE(waitUntil([&] { return t.model->currentText().isEmpty(); }));
            EXPECT_TRUE(t.model->error().isEmpty()) << t.model->error().toStdString();
            EXPECT_TRUE(t.model->notice().contains("saved"));
            // The box is empty by now, so there is nothing to save and no request may follow.
            t.model->save();
            settle(100);
            EXPECT_EQ(requestsTo(t.client.server, "POST", path).size(), 1);
        }
    }
}

// A save whose answer was lost before the service stored it: the fresh read shows it missing,
// and the same text may be saved again.
TEST(InboxUnclearWrites, ASaveTheServiceNeverStoredIsOfferedAgainAfterTheRead) {
    SandboxThread t("t-2");
    // A pushed fault answers in place of the route, so the draft is not stored. A lost reply, in
    // contrast, comes after the write. To the client both look the same until it reads the
    // conversation again.
    t.client.server.pushFault(PlazaHttpResponse::raw(502, "text/html", "<html>Bad gateway</html>"), "POST", "/api/inbox/t-2/draft");
    t.client.server.delayReplies("GET", "/api/inbox/t-2", 400);
    t.model->setCurrentText("Hello");
    t.model->save();
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    // Held first, although nothing was stored: the client cannot know that yet. The following wait
    // ends when the delayed read shows no such draft and the hold is released.
    EXPECT_FALSE(t.model->maySave());
    ASSERT_TRUE(waitUntil([&] { return t.model->maySave(); }));
    EXPECT_TRUE(t.model->error().contains("not saved")) << t.model->error().toStdString();
    EXPECT_EQ(t.model->currentText(), "Hello");
    t.model->save();
    ASSERT_TRUE(waitUntil([&] { return t.model->currentText().isEmpty(); }));
    // The failed attempt and the one made after the read, both with the same text.
    EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/inbox/t-2/draft").size(), 2);

    // A refusal in the service's own words is no unclear result: it can be tried again at once.
    t.client.server.pushFault(PlazaHttpResponse::error(400, "Write something first."), "POST", "/api/inbox/t-2/draft");
    t.model->setCurrentText("Again");
    t.model->save();
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    EXPECT_EQ(t.model->error(), "Write something first.");
    EXPECT_TRUE(t.model->maySave());
}

TEST(InboxUnclearWrites, ACustomerThatMayHaveBeenCreatedIsCreatedOnce) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxThread t("t-3");
        // The sandbox conversation must start without a customer, or the link checked at the end
        // would prove nothing.
        ASSERT_FALSE(t.model->thread()->client_id);
        t.client.server.loseReplies("POST", "/api/inbox/t-3/create-customer", how);
        t.client.server.delayReplies("GET", "/api/inbox/t-3", 400);
        int closed = 0;
        // The last argument closes the sheet. It runs on proven success only: not when the answer
        // is lost, but when a later read shows the client id.
        t.model->createCustomer("b-clients", "Harbor Bakery", [&] { ++closed; });
        ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
        EXPECT_TRUE(t.model->error().startsWith("The customer may have been created")) << t.model->error().toStdString();
        EXPECT_EQ(closed, 0) << "the sheet stays open until the read shows the link";
        EXPECT_FALSE(t.model->mayCreateCustomer());
        // Refused by the hold, so it sends nothing. The counter still has to reach 1, through the
        // read started by the first press.
        t.model->createCustomer("b-clients", "Harbor Bakery", [&] { ++closed; });
        ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
        EXPECT_TRUE(t.model->thread()->client_id.has_value());
        EXPECT_EQ(t.model->notice(), "Customer created and linked; thread history preserved.");
        EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/inbox/t-3/create-customer").size(), 1);
    }
}

TEST(InboxUnclearWrites, ANewConversationThatMayHaveBeenCreatedIsCreatedOnce) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        PlazaTestClient client;
        client.signInSandbox("u-1");
        int reloads = 0;
        QString created;
        PlazaNewTextModel sheet(client.api, [] {}, [&](const QString& id) { created = id; }, [&] { ++reloads; });
        // The hit is handed over directly, without a search, so the requests of this test are the
        // creation and the list reads.
        sheet.picker().choose(PlazaClientSearchHit{"c-1001", "Northwind Dental", "Clients"});
        sheet.setNumber("+14105550134");
        client.server.loseReplies("POST", "/api/inbox/new", how);
        sheet.create();
        // The list, read after the failure, shows the conversation: it opens, made once.
        ASSERT_TRUE(waitUntil([&] { return !sheet.busy() && !created.isEmpty(); })) << sheet.error().toStdString();
        EXPECT_EQ(reloads, 1);
        EXPECT_TRUE(created.startsWith("t-")) << created.toStdString();
        EXPECT_EQ(requestsTo(client.server, "POST", "/api/inbox/new").size(), 1);
    }
}

// A creation the service never took: the list shows it missing, and Create goes again. One
// whose list could not be read yet stays held, also for a sheet opened anew, and the next
// Create reads the list before anything else.
TEST(InboxUnclearWrites, ANewConversationTheListDoesNotShowMayBeCreatedAgain) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QString created;
    auto sheet = std::make_unique<PlazaNewTextModel>(client.api, [] {}, [&](const QString& id) { created = id; }, [] {});
    sheet->picker().choose(PlazaClientSearchHit{"c-1001", "Northwind Dental", "Clients"});
    sheet->setNumber("+14105550134");
    // The list is read before the creation and again after its answer was lost: this second read fails.
    PlazaHttpResponse lost = PlazaHttpResponse::error(503, "The text provider timed out.");
    // The delay leaves time to set the next fault between the arrival of the creation and the read
    // after it. Set any earlier, that fault would hit the list read made before the creation.
    lost.delayMs = 300;
    client.server.pushFault(lost, "POST", "/api/inbox/new");
    sheet->create();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(client.server, "POST", "/api/inbox/new").size() == 1; }));
    client.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/inbox");
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    // Creation and list both failed, so nothing is settled and the hold stays. Compare the message
    // after a list that could be read, which says that the list was read again.
    EXPECT_TRUE(sheet->error().startsWith("The conversation may have been created")) << sheet->error().toStdString();

    // The first sheet is destroyed here with its hold still open; the hold belongs to the client,
    // so the new sheet finds it.
    sheet = std::make_unique<PlazaNewTextModel>(client.api, [] {}, [&](const QString& id) { created = id; }, [] {});
    sheet->picker().choose(PlazaClientSearchHit{"c-1001", "Northwind Dental", "Clients"});
    sheet->setNumber("+14105550134");
    // Empties the record, so the two requests checked below are those of the new sheet alone.
    client.server.clearRequests();
    sheet->create();
    ASSERT_TRUE(waitUntil([&] { return !created.isEmpty(); })) << sheet->error().toStdString();
    const QList<PlazaHttpRequest> sent = client.server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ((sent[0].method + " " + sent[0].path).toStdString(), "GET /api/inbox") << "the list is read first";
    EXPECT_EQ((sent[1].method + " " + sent[1].path).toStdString(), "POST /api/inbox/new");
}

// One action at a time: while a write runs, every other action returns without a request.
TEST(InboxUnclearWrites, ActionsWaitForTheOneRunning) {
    SandboxThread t("t-1");
    // Keeps the first action open long enough for all the presses below, which happen without a
    // wait in between.
    t.client.server.delayReplies("POST", "/api/inbox/t-1/clear", 400);
    t.client.server.clearRequests();
    t.model->clear();
    ASSERT_TRUE(t.model->busy());
    // Without text the save would be refused for its empty box, and the test would not show that
    // it was refused for the running action.
    t.model->setCurrentText("Hi");
    t.model->save();
    t.model->clear();
    t.model->assign("u-2");
    t.model->snooze(QDateTime::currentDateTimeUtc().addDays(1));
    t.model->deliver(*t.entry("e-105"), true);
    t.model->assist();
    t.model->createCustomer("b-clients", "X", [] {});
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    settle(100);
    // Counts every post, whatever its path, so an action that slipped through is found even if its
    // route is not named here. Adding the comparison adds 1 for a post and 0 for anything else.
    int writes = 0;
    for (const PlazaHttpRequest& r : t.client.server.requests()) writes += r.method == "POST";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(t.model->notice(), "No reply needed. History preserved; nothing sent.");
}

// Text typed while a save runs is no part of it: the box keeps it when the save lands.
TEST(InboxUnclearWrites, ASaveClearsOnlyWhatItSent) {
    for (const char* box : {"reply", "note"}) {
        SCOPED_TRACE(box);
        SandboxThread t("t-2");
        t.model->setMode(QString::fromLatin1(box));
        t.model->setCurrentText("We are on it.");
        // The save stays open for 300 ms, during which the text is extended. The route differs by
        // box: a note goes to "note", a reply to "draft".
        t.client.server.delayReplies("POST", QByteArray("/api/inbox/t-2/") + (QByteArray(box) == "note" ? "note" : "draft"), 300);
        t.model->save();
        ASSERT_TRUE(t.model->busy());
        // The new text begins with the saved one, so a model that only checked for the saved words
        // would clear the addition too.
        t.model->setCurrentText("We are on it. Back by noon.");
        ASSERT_TRUE(waitUntil([&] { return !t.model->busy() && t.model->notice().contains("saved"); }));
        EXPECT_EQ(t.model->currentText(), "We are on it. Back by noon.");
    }
}

// The service keeps a draft with unified line ends and without blanks at the ends of lines: a
// save whose answer was lost is known as saved by that text, not saved a second time.
TEST(InboxUnclearWrites, ASavedTextIsKnownInTheFormTheServiceStoresIt) {
    SandboxThread t("t-2");
    t.client.server.loseReplies("POST", "/api/inbox/t-2/draft", PlazaLostReply::failedWithMessage);
    // Stored, the first line loses two blanks and its \r\n becomes \n, and the second loses the
    // blank after "Monday". An exact comparison would not find the text, take the save for missing
    // and offer it again, leaving two drafts.
    t.model->setCurrentText("Thanks for the photos.  \r\nSee you Monday \r\n\r\n");
    t.model->save();
    ASSERT_TRUE(waitUntil([&] { return t.model->currentText().isEmpty(); })) << t.model->error().toStdString();
    EXPECT_EQ(t.model->notice(), "Reply draft saved. Nothing sent; Unreplied is unchanged.");
    EXPECT_TRUE(t.model->error().isEmpty()) << t.model->error().toStdString();
    EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/inbox/t-2/draft").size(), 1);
}

// A hold lives with the client, not with the conversation's view: opened again, the same send
// is refused until the view's own read shows it.
TEST(InboxUnclearWrites, HoldsOutliveTheConversationsView) {
    SandboxThread t("t-1");
    const PlazaInboxEntry draft = *t.entry("e-105");
    t.client.server.loseReplies("POST", "/api/messages/m-105/send", PlazaLostReply::failedWithMessage);
    t.client.server.delayReplies("GET", "/api/inbox/t-1", 400, 2);
    t.model->deliver(draft, true);
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    // Destroys the model while its read after the failed send is still delayed, so that read
    // cannot settle the hold.
    t.model.reset();  // another conversation is opened, then this one again
    PlazaInboxThreadModel again(t.client.api, "t-1", [] {}, [] {});
    EXPECT_FALSE(again.maySend(draft)) << "held before anything is read";
    again.load();
    // Pressed while the new view's first read is on its way; busy stays false because the hold is
    // checked before anything is sent.
    again.deliver(draft, true);
    EXPECT_FALSE(again.busy());
    // Its own read shows the reply went out.
    ASSERT_TRUE(waitUntil([&] { return again.notice().contains("the reply was sent"); })) << again.error().toStdString();
    again.deliver(draft, true);
    EXPECT_FALSE(again.busy());
    EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/messages/m-105/send").size(), 1);
}

// The conversation is left while a write's answer is on its way, and the answer is lost: the
// write is held all the same, so the conversation opened again does not offer it again.
TEST(InboxUnclearWrites, AWriteWhoseAnswerCameAfterTheConversationWasLeftIsStillHeld) {
    // A send the service never took (a 502 from a gateway): the conversation still shows the
    // reply as a draft, which tells nothing of the send.
    {
        SCOPED_TRACE("send");
        SandboxThread t("t-1");
        const PlazaInboxEntry draft = *t.entry("e-105");
        t.client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/messages/m-105/send");
        t.model->deliver(draft, true);
        // The request is still open when its model goes away. Recording the outcome must therefore
        // not depend on the model being alive.
        t.model.reset();  // another conversation is opened before the answer comes
        // The model can no longer be asked, so the client's holds tell when the request has ended.
        // After that the key is not in flight any more but is still held, as heldKeys shows below.
        ASSERT_TRUE(waitUntil([&] { return !t.client.api.holds().inFlight("inbox.send/m-105"); }));
        PlazaInboxThreadModel again(t.client.api, "t-1", [] {}, [] {});
        again.load();
        ASSERT_TRUE(waitUntil([&] { return again.thread().has_value() && !again.reading(); }));
        // The result is dereferenced unchecked, which relies on the sandbox conversation still
        // listing this entry; the send never reached the service, so it does.
        const PlazaInboxEntry shown = *std::find_if(again.thread()->entries.cbegin(), again.thread()->entries.cend(),
                                                    [](const PlazaInboxEntry& e) { return e.id == "e-105"; });
        ASSERT_TRUE(shown.isDraft());
        EXPECT_FALSE(again.maySend(shown)) << "\u201CReview and send\u201D is not offered again";
        EXPECT_EQ(again.heldKeys(), QStringList{"inbox.send/m-105"});
        again.deliver(shown, true);
        EXPECT_FALSE(again.busy());
        EXPECT_EQ(requestsTo(t.client.server, "POST", "/api/messages/m-105/send").size(), 1);
    }
    // A save or a customer the service did make: opened again and pressed again at once, before
    // any read, nothing goes a second time.
    struct Case {
        const char* name;
        QString thread;
        QByteArray path;
        std::function<void(PlazaInboxThreadModel&)> press;
    };
    const Case cases[] = {
        {"reply draft", "t-2", "/api/inbox/t-2/draft",
         [](PlazaInboxThreadModel& m) {
             m.setCurrentText("We are on it.");
             m.save();
         }},
        {"internal note", "t-2", "/api/inbox/t-2/note",
         [](PlazaInboxThreadModel& m) {
             m.setMode("note");
             m.setCurrentText("Call them back.");
             m.save();
         }},
        {"customer", "t-3", "/api/inbox/t-3/create-customer",
         [](PlazaInboxThreadModel& m) { m.createCustomer("b-clients", "Harbor Bakery", [] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxThread t(c.thread);
        t.client.server.loseReplies("POST", c.path, PlazaLostReply::failedWithMessage);
        c.press(*t.model);
        // Shows that the first press really started a write; otherwise the single request counted
        // at the end would be no evidence.
        ASSERT_TRUE(t.model->busy());
        t.model.reset();
        ASSERT_TRUE(waitUntil([&] { return requestsTo(t.client.server, "POST", c.path).size() == 1; }));
        settle(100);  // the lost answer lands
        PlazaInboxThreadModel again(t.client.api, c.thread, [] {}, [] {});
        // Nothing was loaded into this model. The press itself fills in the same text or the same
        // customer, so the refusal comes from the hold and not from an empty box.
        c.press(again);
        EXPECT_FALSE(again.busy()) << "refused before anything was read";
        settle(100);
        EXPECT_EQ(requestsTo(t.client.server, "POST", c.path).size(), 1);
    }
}

// Quill's draft replaces the reply box only when nothing was typed while it was written.
TEST(InboxUnclearWrites, AssistKeepsWhatWasTypedWhileItRan) {
    SandboxThread t("t-2");
    t.client.server.delayReplies("POST", "/api/inbox/t-2/assist", 300);
    t.model->setCurrentText("Hi");
    t.model->assist();
    ASSERT_TRUE(t.model->busy());
    // Changes the box while the draft is being written, so the answer no longer belongs to the
    // text it was asked for. The model keeps the box and says so in the notice.
    t.model->setCurrentText("Hi Sam, thanks");
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    EXPECT_EQ(t.model->replyText(), "Hi Sam, thanks");
    EXPECT_EQ(t.model->notice(), "Your newer edits were preserved. Ask Quill again when ready.");
    // This time nothing is typed meanwhile and the answer is taken. The result starts with the
    // typed text, then a blank line and the new words.
    t.model->assist();
    ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
    EXPECT_TRUE(t.model->replyText().startsWith("Hi Sam, thanks\n\nThanks again")) << t.model->replyText().toStdString();
}

// A state change, Quill's draft and an alert's dismissal go one at a time for their record: a
// press in the conversation (or the pane) opened anew while the first one is on its way sends
// nothing. A change whose answer was lost holds nothing: it may be pressed again at once.
TEST(InboxUnclearWrites, AChangeOnItsWayIsNotSentAgainFromAConversationOpenedAnew) {
    struct Case {
        const char* name;
        QString thread;
        QByteArray path;
        std::function<void(PlazaInboxThreadModel&)> press;
        bool setsState;  // a repeat after it landed is the same change again
    };
    // Computed once and captured, so each press of "snooze" sends the same time and counts as the
    // same change.
    const QDateTime until = QDateTime::currentDateTimeUtc().addDays(1);
    const auto entry = [](const PlazaInboxThreadModel& m, const QString& id) {
        return *std::find_if(m.thread()->entries.cbegin(), m.thread()->entries.cend(),
                             [&](const PlazaInboxEntry& e) { return e.id == id; });
    };
    const Case cases[] = {
        {"assign", "t-1", "/api/inbox/t-1/assign", [](PlazaInboxThreadModel& m) { m.assign("u-2"); }, true},
        {"clear", "t-1", "/api/inbox/t-1/clear", [](PlazaInboxThreadModel& m) { m.clear(); }, true},
        {"snooze", "t-1", "/api/inbox/t-1/snooze", [until](PlazaInboxThreadModel& m) { m.snooze(until); }, true},
        {"link", "t-3", "/api/inbox/t-3/link",
         [](PlazaInboxThreadModel& m) {
             m.setLinkClient(PlazaClientSearchHit{"c-1001", "Northwind Dental", "Clients"});
             m.link();
         },
         true},
        {"discard", "t-1", "/api/inbox/t-1/discard", [entry](PlazaInboxThreadModel& m) { m.discard(entry(m, "e-105")); }, false},
        {"assist", "t-2", "/api/inbox/t-2/assist", [](PlazaInboxThreadModel& m) { m.assist(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxThread t(c.thread);
        PlazaInboxThreadModel again(t.client.api, c.thread, [] {}, [] {});
        // The second model is loaded before the first press, so it sees the state from before the
        // change. "discard" also needs this, because it looks its entry up in the model's own
        // thread.
        again.load();
        ASSERT_TRUE(waitUntil([&] { return again.thread().has_value(); }));
        t.client.server.delayReplies("POST", c.path, 500);
        c.press(*t.model);
        ASSERT_TRUE(t.model->busy());
        c.press(again);
        EXPECT_FALSE(again.busy()) << "refused while the first is on its way";
        ASSERT_TRUE(waitUntil([&] { return !t.model->busy(); }));
        // The second model may read again on its own account; the next press should not overlap
        // with that.
        ASSERT_TRUE(waitUntil([&] { return !again.reading(); }));
        EXPECT_EQ(requestsTo(t.client.server, "POST", c.path).size(), 1);
        // A discarded draft is gone and another draft by Quill is a new result, so repeating those
        // two is not the same change again and the second half does not apply to them.
        if (!c.setsState) continue;
        t.client.server.loseReplies("POST", c.path, PlazaLostReply::badGateway);
        c.press(again);
        ASSERT_TRUE(waitUntil([&] { return !again.busy(); }));
        EXPECT_TRUE(again.error().contains("may have been made")) << again.error().toStdString();
        c.press(again);
        ASSERT_TRUE(waitUntil([&] { return !again.busy(); }));
        // The first press, the one whose answer was lost and the repeat after it make three. The
        // press refused while the first was on its way is not among them.
        EXPECT_EQ(requestsTo(t.client.server, "POST", c.path).size(), 3) << "nothing held after the lost answer";
    }

    SCOPED_TRACE("dismiss");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    // Two panes on one client stand for a pane closed and opened again. Neither is started, so no
    // refresh loop runs and the alerts are loaded once by hand.
    PlazaTextsPaneModel pane(client.api, [] {}), other(client.api, [] {});
    pane.loadAlerts();
    other.loadAlerts();
    ASSERT_TRUE(waitUntil([&] { return !pane.notifications().isEmpty() && !other.notifications().isEmpty(); }));
    const PlazaInboxNotification alert = pane.notifications().first();
    client.server.delayReplies("POST", "/api/inbox/notifications", 500);
    pane.dismiss(alert);
    // The second pane still shows the alert, but its dismissal is already on its way for the same
    // entry, so this press sends nothing.
    other.dismiss(alert);
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(pane.notifications().cbegin(), pane.notifications().cend(),
                            [&](const PlazaInboxNotification& n) { return n.entry_id == alert.entry_id; });
    }));
    settle(100);
    EXPECT_EQ(requestsTo(client.server, "POST", "/api/inbox/notifications").size(), 1);
}
