// Mail and calendar operations through the RPC endpoint.
#include "operation_test_support.h"

#include "api/calendar.h"
#include "api/mail.h"

#include <QTimeZone>

namespace {

// Pins mail and calendar calls in both directions. The first test runs a table of calls against
// canned replies and compares the method, path and JSON body that went out. The later tests feed
// chosen replies or arguments through outcomeWithReply and compare how the call ended, or read the
// decoded value from a CannedReplyClient. Size limits are probed at the exact boundary and one
// step past it, and the request count shows whether a refusal came before anything was sent.
const QByteArray kQueued = R"({"queued": true, "sendId": "send-1", "sendsAtMs": 1765879200000})";
const QByteArray kInbox = R"({"sections": []})";

// Serves the mail.* rows as well as the calendar.* ones, since both share one endpoint and one
// envelope. An operation without arguments is expected to send an empty params object, not to
// leave the key out.
QJsonObject calendarRpc(const char* method, const QJsonObject& params) {
    return QJsonObject{{"method", method}, {"params", params}};
}

// Numbering starts at 0 on each call, so two joined lists repeat names: filesOf(16, n) +
// filesOf(4, 0) holds f0.pdf twice. The limits under test concern only the number of files and
// their bytes.
QList<PlazaOutgoingFile> filesOf(int count, qint64 eachBytes) {
    QList<PlazaOutgoingFile> files;
    for (int i = 0; i < count; ++i) files.append({QStringLiteral("f%1.pdf").arg(i), QByteArray(eachBytes, 'a')});
    return files;
}

}  // namespace

TEST(MailCalendarOps, RequestsAsSent) {
    // The events request carries the machine's own zone, so the expected value is read at run
    // time; a fixed name would pass only on machines set to that zone.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // The trailing 123 milliseconds must reach fromMs intact. A conversion through whole seconds
    // would send 1765872000000 and fail the row.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(1765872000123, Qt::UTC);
    const QDateTime to = from.addSecs(604800);
    // The thread decides whether a send is a reply. With a thread and no message id, replyTo goes
    // out with an empty messageId; with a message id and no thread, replyTo is left out
    // altogether. The rows that expect std::nullopt as body are GET requests.
    runOpTable({
        {"plain send", [](PlazaAPI& a) { runTask(sendMail(a, {"a@x.example"}, "Hi", "Body", "k1", std::nullopt, std::nullopt, {})); },
         kQueued, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.send", json(R"({"to": ["a@x.example"], "cc": [], "bcc": [], "subject": "Hi", "text": "Body", "idempotencyKey": "k1", "attachments": []})"))},
        {"reply without message id", [](PlazaAPI& a) { runTask(sendMail(a, {"a@x"}, "Re", "B", "k2", QString("t1"), std::nullopt, {})); },
         kQueued, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.send", json(R"({"to": ["a@x"], "cc": [], "bcc": [], "subject": "Re", "text": "B", "idempotencyKey": "k2", "attachments": [], "replyTo": {"threadId": "t1", "messageId": ""}})"))},
        {"message id without thread", [](PlazaAPI& a) { runTask(sendMail(a, {"a@x"}, "Re", "B", "k3", std::nullopt, QString("m1"), {})); },
         kQueued, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.send", json(R"({"to": ["a@x"], "cc": [], "bcc": [], "subject": "Re", "text": "B", "idempotencyKey": "k3", "attachments": []})"))},
        {"with a file", [](PlazaAPI& a) { runTask(sendMail(a, {"a@x"}, "S", "B", "k4", QString("t1"), QString("m1"), {{"notes.txt", "hello"}})); },
         kQueued, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.send", json(R"({"to": ["a@x"], "cc": [], "bcc": [], "subject": "S", "text": "B", "idempotencyKey": "k4",
             "attachments": [{"name": "notes.txt", "mime": "text/plain", "dataBase64": "aGVsbG8="}], "replyTo": {"threadId": "t1", "messageId": "m1"}})"))},
        {"cancel", [](PlazaAPI& a) { runTask(cancelMailSend(a, "send-1")); }, R"({"cancelled": false})", "POST",
         "/api/plaza-mail/rpc", calendarRpc("mail.cancelSend", json(R"({"sendId": "send-1"})"))},
        {"inbox first page", [](PlazaAPI& a) { runTask(mailInbox(a, "inbox")); }, kInbox, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.inbox", json(R"({"view": "inbox"})"))},
        {"inbox next page", [](PlazaAPI& a) { runTask(mailInbox(a, "inbox", QString("c/2&x"))); }, kInbox, "POST",
         "/api/plaza-mail/rpc", calendarRpc("mail.inbox", json(R"({"view": "inbox", "cursor": "c/2&x"})"))},
        {"search", [](PlazaAPI& a) { runTask(mailSearch(a, "from:arne")); }, kInbox, "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.search", json(R"({"q": "from:arne"})"))},
        {"thread", [](PlazaAPI& a) { runTask(mailThread(a, "t1")); },
         R"({"thread": {"id": "t1", "subject": "S", "messages": [], "readOnly": true}})", "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.thread", json(R"({"threadId": "t1"})"))},
        {"attachment", [](PlazaAPI& a) { runTask(mailAttachment(a, "t1", "m1", "a1")); },
         R"({"name": "x", "size": 5, "dataBase64": "aGVsbG8="})", "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.attachment", json(R"({"threadId": "t1", "messageId": "m1", "attachmentId": "a1"})"))},
        {"accounts", [](PlazaAPI& a) { runTask(mailAccounts(a)); }, R"({"accounts": []})", "POST", "/api/plaza-mail/rpc",
         calendarRpc("mail.accounts", QJsonObject())},
        {"status", [](PlazaAPI& a) { runTask(mailStatus(a)); },
         R"({"configured": true, "email": "m@h", "gmail": true, "organize": true, "calendar": true, "sending": false})", "GET",
         "/api/plaza-mail/status", std::nullopt},
        {"calendar events drop the sub-millisecond part", [from, to](PlazaAPI& a) { runTask(calendarEvents(a, from, to, {"c1", "c 2"})); },
         R"({"events": [], "timeZone": "UTC", "truncated": false})", "POST", "/api/plaza-mail/rpc",
         calendarRpc("calendar.events", QJsonObject{{"fromMs", 1765872000123LL}, {"toMs", 1765872000123LL + 604800000LL},
                                            {"calendarIds", QJsonArray{"c1", "c 2"}}, {"timeZone", zone}})},
        {"calendars", [](PlazaAPI& a) { runTask(calendars(a)); }, R"({"calendars": [], "google": false})", "POST",
         "/api/plaza-mail/rpc", calendarRpc("calendar.calendars", QJsonObject())},
    });
}

TEST(MailCalendarOps, SendLimitsAreCheckedBeforeSending) {
    // This is 18 × 1024 × 1024, counted on the raw file bytes. In base64 the same files take
    // 25165824 characters, so measuring the encoded text would refuse the first case.
    const qint64 limit = 18874368;
    struct Case { const char* name; QList<PlazaOutgoingFile> files; bool sent; };
    // Each refused case breaks one limit only. The accepted one meets both exactly: 16 files of
    // 1179648 bytes make 18874368, and four empty files raise the count to 20 without adding
    // bytes. The last case is 9437184 + 9437185, one byte over with just two files.
    const QList<Case> cases{
        {"20 files at exactly 18 MB", filesOf(16, limit / 16) + filesOf(4, 0), true},
        {"21 files", filesOf(21, 1), false},
        {"one byte too many", filesOf(1, limit / 2) + filesOf(1, limit / 2 + 1), false},
    };
    for (const Case& c : cases) {
        // Starting at -1 keeps an unwritten counter from passing as the zero that the refused
        // cases expect.
        int requests = -1;
        const CallOutcome o = outcomeWithReply(kQueued, [&](PlazaAPI& a) {
            runTask(sendMail(a, {"a@x"}, "S", "B", "k", std::nullopt, std::nullopt, c.files));
        }, &requests);
        // The canned reply is a success, so an error here can only come from the check made before
        // sending. Both limits give the same text, and it is reported as a server error although
        // no server was asked.
        EXPECT_EQ(o, c.sent ? ok() : server("Attach up to 20 files totaling 18 MB.")) << c.name;
        EXPECT_EQ(requests, c.sent ? 1 : 0) << c.name;
    }
}

TEST(MailCalendarOps, AttachmentChecksSizeAndData) {
    // This is 15 × 1024 × 1024 decoded bytes. The accepted reply carries 20971520 base64
    // characters for them, so the limit must not be applied to the encoded text.
    const qint64 limit = 15728640;
    const QByteArray exact(limit, 'z');
    // The declared size must equal the decoded length: "aGVsbG8=" is the five bytes of "hello", so
    // a size of 6 is refused. The oversized row declares its true length, which leaves the limit
    // as the only reason to refuse it. The malformed rows need strict decoding, because Qt's
    // default base64 decoding skips characters outside the alphabet.
    struct Case { const char* name; QByteArray reply; CallOutcome want; } cases[] = {
        {"exactly 15 MiB", "{\"name\": \"f\", \"size\": " + QByteArray::number(limit) + ", \"dataBase64\": \"" + exact.toBase64() + "\"}", ok()},
        {"one byte over the limit", "{\"name\": \"f\", \"size\": " + QByteArray::number(limit + 1) + ", \"dataBase64\": \"" +
                                        QByteArray(limit + 1, 'z').toBase64() + "\"}", invalid()},
        {"one byte short", R"({"name": "f", "size": 6, "dataBase64": "aGVsbG8="})", invalid()},
        {"line break", "{\"name\": \"f\", \"size\": 5, \"dataBase64\": \"aGVs\\nbG8=\"}", invalid()},
        {"outside the alphabet", R"({"name": "f", "size": 5, "dataBase64": "aGVsbG8*"})", invalid()},
        {"missing padding", R"({"name": "f", "size": 5, "dataBase64": "aGVsbG8"})", invalid()},
        {"url alphabet", R"({"name": "f", "size": 2, "dataBase64": "AP_="})", invalid()},
        {"size as text", R"({"name": "f", "size": "5", "dataBase64": "aGVsbG8="})", invalid()},
        {"empty file", R"({"name": "f", "size": 0, "dataBase64": ""})", ok()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeWithReply(c.reply, [](PlazaAPI& a) { runTask(mailAttachment(a, "t", "m", "a")); }), c.want) << c.name;

    // The table above compares outcomes only; this call checks that the decoded bytes come back.
    CannedReplyClient client;
    client.reply(R"({"name": "ignored", "size": 5, "dataBase64": "aGVsbG8="})");
    EXPECT_EQ(runTask(mailAttachment(client.api(), "t", "m", "a")), QByteArray("hello"));
}

TEST(MailCalendarOps, RepliesReadTheirInnerValue) {
    // One client serves the three calls in turn, so each reply has to be queued just before the
    // call that consumes it.
    CannedReplyClient client;
    client.reply(R"({"cancelled": true})");
    EXPECT_TRUE(runTask(cancelMailSend(client.api(), "s")));
    client.reply(R"({"thread": {"id": "t9", "subject": "S", "messages": [], "readOnly": false}})");
    EXPECT_EQ(runTask(mailThread(client.api(), "t9")).id, "t9");
    client.reply(R"({"accounts": [{"address": "a@h", "name": "A"}]})");
    EXPECT_EQ(runTask(mailAccounts(client.api())), (QList<PlazaMailAccount>{{"a@h", "A"}}));

    // These are the fields of a valid thread without the surrounding "thread" object. The wrapper
    // is required, and the bare record is not accepted in its place.
    EXPECT_EQ(outcomeWithReply(R"({"id": "t9", "subject": "S", "messages": [], "readOnly": false})",
                               [](PlazaAPI& a) { runTask(mailThread(a, "t9")); }), invalid());
    // A string is not converted to a boolean.
    EXPECT_EQ(outcomeWithReply(R"({"cancelled": "no"})", [](PlazaAPI& a) { runTask(cancelMailSend(a, "s")); }), invalid());
    // Only the spelling of one key differs from an accepted reply: "timezone" does not stand in
    // for "timeZone".
    EXPECT_EQ(outcomeWithReply(R"({"events": [], "timezone": "UTC", "truncated": false})",
                               [](PlazaAPI& a) { runTask(calendarEvents(a, QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), {})); }),
              invalid());
}
