// What the CRM operations put on the wire (method, raw target, body), what they make of the
// reply, and the checks that refuse before anything is sent.
#include "api/rir360.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(PlazaAPI&)>;

// Wraps an operation of whatever result type in the single Call type, so rows with different
// results fit one table. The awaited result is dropped, but an exception still passes through
// co_await to whoever runs the task.
template <class F> Call recordCall(F f) {
    // A coroutine lambda reads its captures from the closure object, not from its own frame. The
    // Call must therefore outlive the task it started; the tables below keep every Call alive
    // until its row has finished.
    return [f](PlazaAPI& api) -> QCoro::Task<void> { co_await f(api); };
}

// One row of the wire table. The target is compared in its percent-encoded form, so "a%20b" and
// "a+b" count as different. The reply must decode for the operation in the same row, or the call
// fails before the request can be compared.
struct RecordWireCase {
    const char* name;
    Call call;
    QByteArray method;
    QByteArray target;
    QByteArray body;  // expected JSON body; empty: no body at all
    QByteArray reply;
};

// Both sides are parsed before they are compared, so key order and spacing don't matter. Text that
// is not JSON gives a null document, and two null documents compare equal, so the caller must
// check the expected side for null first.
QJsonDocument recordBody(const QByteArray& b) { return QJsonDocument::fromJson(b); }

const QByteArray kRecordOK = R"({"ok":true})";
// Serves as the whole reply for profile reads and saves, and as the inner object of a stage
// change, whose reply wraps it once more under "client". That reply therefore has a "client"
// inside a "client".
const QByteArray kRecordProfile = R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
  "deal":{"stage":"leads","stage_label":"Lead","stage_options":[]},"contacts":[]})";
const QByteArray kList = R"({"clients":[],"total":0,"truncated":false})";
const QByteArray kTimeline = R"({"events":[],"more":false})";
const QByteArray kRecord = R"({"id":"r1","name":"Acme","board":"Pipeline","version":3,"can_edit":true})";

// Signs in a new client before each test, since gtest builds a fresh fixture every time and queued
// replies or recorded requests can't leak from one test to the next. The references are
// initialised in declaration order, so client has to stay the first member.
class RIR360Operations : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    TestPlazaAPI& api = client.api;

    void SetUp() override { client.signIn(); }

    PlazaHttpRequest runOnce(const Call& c, const QByteArray& reply) { return client.runOnce(c, reply); }
};

// Runs each row's call against its canned reply and compares the request that went out. The rows
// cover ordinary values as well as those that are easy to lose or alter on the way: reserved
// characters, empty strings, missing optionals and versions.
TEST_F(RIR360Operations, EveryOperationSendsItsRequest) {
    // Both values need encoding. A bare "+" in a query is often read as a space, so it must go out
    // as %2B, and é becomes its two UTF-8 bytes, %C3%A9. The tag is set first here yet the row
    // expects owner before tag, so the order comes from the operation.
    PlazaRIR360Filter plus;
    plus.tag = "a+b";
    plus.owner = QStringLiteral("caf\u00E9");
    // The blanks around the query must be trimmed: " Acme " goes out as q=Acme. The owner and tag
    // left empty here must not appear in the target at all.
    PlazaRIR360Filter boards;
    boards.sort = "recent";
    boards.query = " Acme ";
    // Exactly the largest size accepted. ChecksRefuseBeforeSending uses one byte more, so the two
    // tests together pin the limit from both sides.
    const QByteArray fiveMB(kPlazaRecordFileMaxBytes, 'x');

    // Some rows fix a choice that is easy to break. An id stays one path segment: "a/b c" becomes
    // a%2Fb%20c. A null name is still sent as "", while nullopt leaves the key out. Half a
    // timeline cursor is dropped, so the target is the same as for the first page. The version
    // argument wins over one in the task map: 1 in the map and 7 as argument sends 7, and without
    // the argument no version key is added.
    const RecordWireCase cases[] = {
        {"list, empty filter", recordCall([](PlazaAPI& a) { return rir360Clients(a, "won", {}); }), "GET",
         "/api/rir360/clients?view=won", "", kList},
        {"list, encoded values", recordCall([plus](PlazaAPI& a) { return rir360Clients(a, "a b", plus); }), "GET",
         "/api/rir360/clients?view=a%20b&owner=caf%C3%A9&tag=a%2Bb", "", kList},
        {"list, boards query", recordCall([boards](PlazaAPI& a) { return rir360Clients(a, "all", boards); }), "GET",
         "/api/rir360/clients?view=all&q=Acme&sort=recent", "", kList},
        {"meta", recordCall([](PlazaAPI& a) { return rir360Meta(a); }), "GET", "/api/rir360/meta", "",
         R"({"stages":[],"users":[],"views":[],"tags":[],"status_labels":[]})"},
        {"profile, slash and space", recordCall([](PlazaAPI& a) { return rir360Profile(a, "a/b c"); }), "GET",
         "/api/rir360/clients/a%2Fb%20c", "", kRecordProfile},
        {"profile, query characters", recordCall([](PlazaAPI& a) { return rir360Profile(a, "x&y=z"); }), "GET",
         "/api/rir360/clients/x%26y%3Dz", "", kRecordProfile},
        {"update sends the map unchanged",
         recordCall([](PlazaAPI& a) { return rir360Update(a, "c1", QJsonObject{{"temperature", "hot"}, {"value", QJsonValue::Null}}); }),
         "PATCH", "/api/rir360/clients/c1", R"({"temperature":"hot","value":null})", kRecordProfile},
        {"details, version only", recordCall([](PlazaAPI& a) { return rir360SaveDetails(a, "c1", 4, std::nullopt, {}); }), "PATCH",
         "/api/rir360/clients/c1/details", R"({"version":4})", kRecordProfile},
        {"details, empty name and fields",
         recordCall([](PlazaAPI& a) { return rir360SaveDetails(a, "c1", 4, QString(), {{"f1", "v"}}); }), "PATCH",
         "/api/rir360/clients/c1/details", R"({"version":4,"name":"","fields":{"f1":"v"}})", kRecordProfile},
        {"stage", recordCall([](PlazaAPI& a) { return rir360ChangeStage(a, "c?1", "Email sent"); }), "POST",
         "/api/rir360/clients/c%3F1/stage", R"({"label":"Email sent"})", QByteArray(R"({"client":)") + kRecordProfile + "}"},
        {"note", recordCall([](PlazaAPI& a) { return rir360AddNote(a, "c1", "Called, no answer"); }), "POST",
         "/api/rir360/clients/c1/notes", R"({"body":"Called, no answer"})", kRecordOK},
        {"timeline, first page", recordCall([](PlazaAPI& a) { return rir360Timeline(a, "c1", "", std::nullopt, std::nullopt); }),
         "GET", "/api/rir360/clients/c1/timeline?limit=60", "", kTimeline},
        {"timeline, half a cursor", recordCall([](PlazaAPI& a) { return rir360Timeline(a, "c1", "", QString("t"), std::nullopt); }),
         "GET", "/api/rir360/clients/c1/timeline?limit=60", "", kTimeline},
        {"timeline, kind and cursor",
         recordCall([](PlazaAPI& a) { return rir360Timeline(a, "c1", "call", QString("2026-12-01T10:00:00+01:00"), QString("e#9")); }),
         "GET", "/api/rir360/clients/c1/timeline?limit=60&kind=call&before=2026-12-01T10:00:00%2B01:00&before_id=e%239", "",
         kTimeline},
        {"task with version", recordCall([](PlazaAPI& a) { return rir360UpdateTask(a, "t1", QJsonObject{{"status", "Done"}, {"version", 1}}, 7); }),
         "PATCH", "/api/rir360/tasks/t1", R"({"status":"Done","version":7})", kRecordOK},
        {"task without version", recordCall([](PlazaAPI& a) { return rir360UpdateTask(a, "t1", QJsonObject{{"status", "Done"}}, std::nullopt); }),
         "PATCH", "/api/rir360/tasks/t1", R"({"status":"Done"})", kRecordOK},
        {"task delete carries its version", recordCall([](PlazaAPI& a) { return rir360DeleteTask(a, "t/2", "p 1", 5); }), "DELETE",
         "/api/crm/items/p%201/subitems/t%2F2", R"({"version":5})", kRecordOK},
        {"board record", recordCall([](PlazaAPI& a) { return salesRecordActions(a, "r1"); }), "GET",
         "/api/sales-hub/records/r1", "", kRecord},
        {"follow-up day", recordCall([](PlazaAPI& a) { return setSalesFollowUp(a, "r1", 3, "date4", "2025-03-08"); }), "PATCH",
         "/api/items/r1",
         R"({"version":3,"cells":{"date4":{"id":"date4","text":"2025-03-08","value":"{\"date\":\"2025-03-08\"}","type":"date"}}})",
         R"({"id":"r1","version":4})"},
        {"reminder", recordCall([](PlazaAPI& a) { return addRecordReminder(a, "r/1", "Call back", "2025-03-08"); }), "POST",
         "/api/work-plan/reminders", R"({"title":"Call back","item_id":"r/1","due_at":"2025-03-08"})", R"({"id":"rem1"})"},
        {"archive", recordCall([](PlazaAPI& a) { return archiveRecord(a, "r/1", 3); }), "POST", "/api/items/archive",
         R"({"records":[{"id":"r/1","version":3}],"archived":true})", R"({"updated":1})"},
        {"upload of exactly 5 MB", recordCall([fiveMB](PlazaAPI& a) { return uploadRecordFile(a, "r1", "a.bin", fiveMB); }), "POST",
         "/api/items/r1/files", QByteArray(R"({"name":"a.bin","data":")") + fiveMB.toBase64() + "\"}", R"({"id":"f1"})"},
        {"file delete", recordCall([](PlazaAPI& a) { return deleteRecordFile(a, "f 1"); }), "DELETE", "/api/files/f%201", "", kRecordOK},
        {"draft send", recordCall([](PlazaAPI& a) { return sendCRMDraft(a, "m1"); }), "POST", "/api/messages/m1/send",
         R"({"confirm":true})", R"({"status":"queued"})"},
        {"draft discard", recordCall([](PlazaAPI& a) { return discardCRMDraft(a, "m1"); }), "DELETE", "/api/messages/m1", "", kRecordOK},
    };

    for (const RecordWireCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaHttpRequest req = runOnce(c.call, c.reply);
        EXPECT_EQ(req.method, c.method);
        EXPECT_EQ(req.target, c.target);
        // An empty expected body means that no bytes may be sent, not even "{}". This covers the
        // reads and also the deletes that carry nothing.
        if (c.body.isEmpty()) {
            EXPECT_TRUE(req.body.isEmpty()) << req.body.constData();
        } else {
            EXPECT_EQ(req.header("content-type"), "application/json");
            // Without this check a typo in a row's expected JSON would give a null document, which
            // would equal an unreadable request body and let the row pass.
            ASSERT_FALSE(recordBody(c.body).isNull()) << "bad expected body";
            // The message is cut to 300 bytes because the upload row's body holds the whole file
            // as base64, four characters for every three bytes.
            EXPECT_EQ(recordBody(req.body), recordBody(c.body)) << req.body.left(300).constData();
        }
        // The token must be on each write, including a DELETE without a body, and must be absent
        // from each GET.
        EXPECT_EQ(req.hasHeader("x-csrf-token"), c.method != "GET");
    }
}

// The cell's "value" is JSON text stored inside a JSON string, so the date is encoded twice and
// has to be parsed twice to be read back.
TEST_F(RIR360Operations, FollowUpCellIsWrittenAsJson) {
    // The day goes through the JSON writer: a quote in it cannot break the cell's JSON text.
    const QJsonObject body = salesFollowUpBody(3, "c", "2025-03-08");
    // toString() gives an empty string for anything that is not a string, so a nested object in
    // place of the JSON text would fail here too.
    const QString value = body["cells"]["c"]["value"].toString();
    EXPECT_EQ(value, QStringLiteral(R"({"date":"2025-03-08"})"));
    // The body builder takes the day as given; it is setSalesFollowUp that refuses a malformed
    // one. The day x"y must become {"date":"x\"y"} inside the cell and parse back to x"y.
    const QJsonObject odd = salesFollowUpBody(3, "c", QStringLiteral("x\"y"));
    const QJsonDocument inner = QJsonDocument::fromJson(odd["cells"]["c"]["value"].toString().toUtf8());
    ASSERT_TRUE(inner.isObject());
    EXPECT_EQ(inner.object()["date"].toString(), QStringLiteral("x\"y"));
}

// Each reply is queued right before the call that consumes it, so the pairs must stay together and
// in order. All of them have status 200: what is tested is the decoding, not the handling of HTTP
// errors.
TEST_F(RIR360Operations, RepliesReachTheCaller) {
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"status":"delivered"})"));
    EXPECT_EQ(runTask(sendCRMDraft(api, "m1")), QStringLiteral("delivered"));
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"sent":true})"));
    try {
        runTask(sendCRMDraft(api, "m1"));
        // Reached only if the call returns normally. ADD_FAILURE records the failure without
        // ending the test, so the replies below are still checked.
        ADD_FAILURE() << "a reply without status must fail";
    } catch (const PlazaAPIError& e) {
        EXPECT_EQ(e.kind(), PlazaAPIError::Kind::invalidResponse);
    }
    // The outer "client" is there, but the object in it is not a full profile, so decoding has to
    // fail rather than return a half-empty one.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"client":{"id":"c1"}})"));
    EXPECT_THROW(runTask(rir360ChangeStage(api, "c1", "Won")), PlazaAPIError);
    // The reply has an id but no version. The same call succeeds in the wire table, where the
    // reply carries both.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"id":"r1"})"));
    EXPECT_THROW(runTask(setSalesFollowUp(api, "r1", 1, "c", "2025-01-01")), PlazaAPIError);
    // The count arrives as the string "1", which must not be converted to a number.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"updated":"1"})"));
    EXPECT_THROW(runTask(archiveRecord(api, "r1", 1)), PlazaAPIError);
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", QByteArray(R"({"client":)") + kRecordProfile + "}"));
    EXPECT_EQ(runTask(rir360ChangeStage(api, "c1", "Won")).client.name, QStringLiteral("Acme"));
}

// Each row must fail with its exact sentence and leave the server's request count at zero. An
// error raised only after the request had gone out would satisfy the first check but not the
// second.
TEST_F(RIR360Operations, ChecksRefuseBeforeSending) {
    struct Case {
        const char* name;
        Call call;
        QString message;
    };
    // Also expected when the parent id is missing from a task delete, not just when the record's
    // own id is empty.
    const QString noID = QStringLiteral("This record has no id, so nothing was sent.");
    const QString size = QStringLiteral("Choose a file up to 5 MB.");
    const QString day = QStringLiteral("Enter the day as YYYY-MM-DD.");
    // The rows sit on the edges of the checks: zero bytes and one byte over the limit share one
    // message, a title of two blanks counts as no title, and 2023-02-29 has the right shape but
    // 2023 is no leap year.
    const Case cases[] = {
        {"empty upload", recordCall([](PlazaAPI& a) { return uploadRecordFile(a, "r1", "a", QByteArray()); }), size},
        {"upload over 5 MB",
         recordCall([](PlazaAPI& a) { return uploadRecordFile(a, "r1", "a", QByteArray(kPlazaRecordFileMaxBytes + 1, 'x')); }), size},
        {"profile without id", recordCall([](PlazaAPI& a) { return rir360Profile(a, ""); }), noID},
        {"task delete without parent", recordCall([](PlazaAPI& a) { return rir360DeleteTask(a, "t1", "", 1); }), noID},
        {"stage without label", recordCall([](PlazaAPI& a) { return rir360ChangeStage(a, "c1", ""); }),
         QStringLiteral("Choose a status first.")},
        {"follow-up, impossible day", recordCall([](PlazaAPI& a) { return setSalesFollowUp(a, "r1", 1, "c", "2023-02-29"); }), day},
        {"follow-up, day with a quote", recordCall([](PlazaAPI& a) { return setSalesFollowUp(a, "r1", 1, "c", "2025-03-0\""); }), day},
        {"reminder, blank title", recordCall([](PlazaAPI& a) { return addRecordReminder(a, "r1", "  ", "2025-03-08"); }),
         QStringLiteral("Name the reminder.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every row from zero, so a request that slipped out in one row is not counted
        // again in the rows after it.
        server.clearRequests();
        try {
            runTask(c.call(api));
            ADD_FAILURE() << "no failure";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e.description(), c.message);
        }
        // Stands after the try block so that it also runs when the call wrongly succeeded.
        EXPECT_EQ(server.requestCount(), 0);
    }
}

TEST(RIR360Days, CalendarDays) {
    // A day must have the exact YYYY-MM-DD shape and exist in the calendar. 2024-02-29 passes
    // because 2024 is a leap year; April 31 and month 13 fail. A leading blank is refused, not
    // trimmed, and full-width digits fail although Unicode classes them as digits.
    const QList<QPair<QString, bool>> cases{{"2024-02-29", true}, {"2023-02-29", false}, {"2024-13-01", false},
                                            {"2024-1-01", false},  {"24-01-01", false},   {"2024-04-31", false},
                                            {" 2024-05-01", false}, {QStringLiteral("２０２４-05-01"), false}};
    for (const auto& [text, valid] : cases) EXPECT_EQ(plazaIsCalendarDay(text), valid) << text.toStdString();
}

// Against the sandbox: a board move's road (board record, stage change, list), a follow-up save
// with a stale version, and a file round trip.
TEST(RIR360Sandbox, MoveFollowUpAndFiles) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    PlazaRIR360Filter f;
    f.sort = "recent";
    const auto list = runTask(rir360Clients(c.api, "all", f));
    ASSERT_FALSE(list.clients.isEmpty());
    // The whole list has arrived, so the search for a lead below sees every client and not just a
    // first part.
    EXPECT_FALSE(list.truncated);
    // The loop has no break, so the last client in the "leads" stage is taken. If there is none
    // the id stays empty and the assertion below stops the test before any write.
    PlazaRIR360Row lead;
    for (const auto& r : list.clients)
        if (r.stage == "leads") lead = r;
    ASSERT_FALSE(lead.id.isEmpty());

    // Read before the stage change on purpose: record.version is the stale version that the
    // refused save needs further down.
    const auto record = runTask(salesRecordActions(c.api, lead.id));
    ASSERT_FALSE(record.statusOptions().isEmpty());
    // The call sends a status label, while the reply names the stage that the label belongs to:
    // "Email sent" puts the client in "contacted".
    const auto profile = runTask(rir360ChangeStage(c.api, lead.id, "Email sent"));
    EXPECT_EQ(profile.client.stage, QStringLiteral("contacted"));

    const auto meta = runTask(rir360Meta(c.api));
    EXPECT_FALSE(meta.status_labels.isEmpty());
    EXPECT_FALSE(meta.users.isEmpty());

    // The stage change raised the version: the old one is refused.
    EXPECT_THROW(runTask(setSalesFollowUp(c.api, lead.id, record.version, "follow_up", "2027-01-04")), PlazaAPIError);
    // Reading the record again gives the version after the stage change, and with it the same save
    // goes through.
    const auto fresh = runTask(salesRecordActions(c.api, lead.id));
    runTask(setSalesFollowUp(c.api, lead.id, fresh.version, "follow_up", "2027-01-04"));
    // The day was written to a board cell and is read back from the client's profile, which shows
    // that both views share the same data.
    EXPECT_EQ(runTask(rir360Profile(c.api, lead.id)).client.next_action_at, QStringLiteral("2027-01-04"));

    // The id returned by the upload is the handle for the rest: the bytes come back unchanged, and
    // after the delete the same id must fail.
    const auto file = runTask(uploadRecordFile(c.api, lead.id, "notes.txt", QByteArray("hello")));
    EXPECT_EQ(runTask(downloadRecordFile(c.api, file.id)), QByteArray("hello"));
    runTask(deleteRecordFile(c.api, file.id));
    EXPECT_THROW(runTask(downloadRecordFile(c.api, file.id)), PlazaAPIError);

    // Sixty events match the limit=60 that the wire table expects, so the first page is full and a
    // second one can be asked for.
    const auto page = runTask(rir360Timeline(c.api, lead.id, "", std::nullopt, std::nullopt));
    EXPECT_EQ(page.events.size(), 60);
    // Both halves of the cursor are needed, because with only one the request falls back to the
    // first page.
    ASSERT_TRUE(page.more && page.next_before && page.next_before_id);
    const auto next = runTask(rir360Timeline(c.api, lead.id, "", page.next_before, page.next_before_id));
    EXPECT_FALSE(next.events.isEmpty());
    // Only growth is required here, not the exact sum of the two page sizes.
    EXPECT_GT(page.appending(next).events.size(), page.events.size());
}

}  // namespace
