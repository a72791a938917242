// Labels, reply drafts, thread actions, image signing and the image proxy fetch.
#include "operation_test_support.h"

#include "api/mail.h"

namespace {

// Covers the mail reader's calls: a table pins what each one sends, and canned replies pin what is
// kept, dropped or refused. Image addresses take two steps. signMailImages trades the http(s)
// addresses of a message for proxy paths, and mailProxyImage later fetches such a path, so both
// ends check its shape. The last test needs no server and works out which thread is selected after
// the list has changed.
QJsonObject readerRpc(const char* method, const QJsonObject& params) {
    return QJsonObject{{"method", method}, {"params", params}};
}

const QByteArray kReaderOK = R"({"ok": true})";

}  // namespace

// The text given with a skipped draft must not be sent, while an instruction carries it. Thread
// ids travel in the JSON body, so "t/1" keeps its slash unescaped. Pin, snooze and label have
// methods of their own; trash goes through mail.modify with an action name.
TEST(MailOps, RequestsAsSent) {
    runOpTable({
        {"labels", [](PlazaAPI& a) { runTask(mailLabels(a)); }, R"({"labels": []})", "POST", "/api/plaza-mail/rpc",
         readerRpc("mail.labels", QJsonObject())},
        {"drafts", [](PlazaAPI& a) { runTask(mailReplyDrafts(a)); }, R"({"enabled": true, "drafts": []})", "POST",
         "/api/plaza-mail/rpc", readerRpc("mail.drafts.list", QJsonObject())},
        {"skip a draft", [](PlazaAPI& a) { runTask(actOnMailDraft(a, "d1", true, "ignored")); }, kReaderOK, "POST",
         "/api/plaza-mail/rpc", readerRpc("mail.drafts.act", json(R"({"id": "d1", "action": "skip"})"))},
        {"instruct a draft", [](PlazaAPI& a) { runTask(actOnMailDraft(a, "d1", false, "Write the reply.")); }, kReaderOK,
         "POST", "/api/plaza-mail/rpc",
         readerRpc("mail.drafts.act", json(R"({"id": "d1", "action": "instruct", "text": "Write the reply."})"))},
        {"pin", [](PlazaAPI& a) { runTask(performMailAction(a, PlazaMailAction::makePin(false), "t/1")); }, "{}",
         "POST", "/api/plaza-mail/rpc", readerRpc("mail.pin", json(R"({"threadId": "t/1", "pinned": false})"))},
        {"snooze", [](PlazaAPI& a) { runTask(performMailAction(a, PlazaMailAction::makeSnooze(1765879200000), "t1")); },
         kReaderOK, "POST", "/api/plaza-mail/rpc",
         readerRpc("mail.snooze", QJsonObject{{"threadId", "t1"}, {"untilMs", 1765879200000LL}})},
        {"label", [](PlazaAPI& a) { runTask(performMailAction(a, PlazaMailAction::makeLabel("Work"), "t1")); }, kReaderOK,
         "POST", "/api/plaza-mail/rpc", readerRpc("mail.label", json(R"({"threadId": "t1", "label": "Work", "add": true})"))},
        {"trash", [](PlazaAPI& a) { runTask(performMailAction(a, PlazaMailAction::make(PlazaMailAction::trash), "t1")); },
         R"({"ok": false})", "POST", "/api/plaza-mail/rpc",
         readerRpc("mail.modify", json(R"({"threadId": "t1", "action": "trash"})"))},
        {"sign", [](PlazaAPI& a) {
             // Two of the four addresses are asked for, in their original order. QUrl lowercases
             // the scheme, so HTTPS arrives as https, and the %20 in the query must stay encoded.
             runTask(signMailImages(a, {QUrl("cid:x"), QUrl("HTTPS://a.example/1.png"), QUrl("data:image/png;base64,AA"),
                                        QUrl("http://b.example/2.gif?x=1&y=%20")}));
         },
         R"({"images": {}})", "POST", "/api/plaza-mail/rpc",
         readerRpc("mail.images.sign", json(R"({"urls": ["https://a.example/1.png", "http://b.example/2.gif?x=1&y=%20"]})"))},
        {"proxy image", [](PlazaAPI& a) { runTask(mailProxyImage(a, "/api/plaza-mail/img?u=abc&s=1")); }, "bytes",
         "GET", "/api/plaza-mail/img?u=abc&s=1", std::nullopt},
    });
}

TEST(MailOps, SigningKeepsOnlyProxyPathsForRequestedAddresses) {
    // Only http(s), at most 60, no request without any.
    CannedReplyClient none;
    // With no http(s) address left there is nothing to ask, so the result is empty straight away
    // and no reply needs to be queued.
    EXPECT_TRUE(runTask(signMailImages(none.api(), {QUrl("cid:a"), QUrl("data:image/png;base64,AA")})).isEmpty());
    EXPECT_EQ(none.c.server.requestCount(), 0);

    CannedReplyClient many;
    QList<QUrl> urls;
    // Indexes 0 to 60 make 61 addresses, one more than a request may hold. Finding 59.png last
    // shows that the first sixty are kept in order and only the final one is cut.
    for (int i = 0; i < 61; ++i) urls.append(QUrl(QStringLiteral("https://a.example/%1.png").arg(i)));
    many.reply(R"({"images": {}})");
    runTask(signMailImages(many.api(), urls));
    const SentRequest sent = lastRequest(many.c.server);
    const QJsonArray asked = sent.body->value("params").toObject().value("urls").toArray();
    EXPECT_EQ(asked.size(), 60);
    EXPECT_EQ(asked.last().toString(), QStringLiteral("https://a.example/59.png"));

    CannedReplyClient client;
    // Only the first entry passes. The second is a proxy path with a whole address in its query,
    // the third has the right path on another host, and the last answers an address that was not
    // asked for. Unfit entries are dropped one by one without failing the call.
    client.reply(R"({"path": "/x", "images": {
        "https://a.example/1.png": "/api/plaza-mail/img?u=1",
        "https://a.example/2.png": "/api/plaza-mail/img?u=https://evil.example/",
        "https://a.example/3.png": "https://evil.example/api/plaza-mail/img?u=3",
        "https://never.example/x.png": "/api/plaza-mail/img?u=9"}})");
    const QMap<QUrl, QString> paths =
        runTask(signMailImages(client.api(), {QUrl("https://a.example/1.png"), QUrl("https://a.example/2.png"),
                                              QUrl("https://a.example/3.png"), QUrl("https://a.example/4.png")}));
    // 4.png was asked for but not answered, and it is absent from the map instead of holding an
    // empty path.
    EXPECT_EQ(paths, (QMap<QUrl, QString>{{QUrl("https://a.example/1.png"), "/api/plaza-mail/img?u=1"}}));
}

TEST(MailOps, RepliesAndRefusals) {
    // The emptiness check sits inside the call because outcomeWithReply reports only how the call
    // ended.
    EXPECT_EQ(outcomeWithReply(R"({"labels": []})", [](PlazaAPI& a) { EXPECT_TRUE(runTask(mailLabels(a)).isEmpty()); }),
              ok());
    EXPECT_EQ(outcomeWithReply(R"({})", [](PlazaAPI& a) { runTask(mailLabels(a)); }), invalid());
    // A draft that does not pass fails the whole call; the list is not returned shorter.
    EXPECT_EQ(outcomeWithReply(R"({"enabled": true, "drafts": [{"id": "d", "threadId": "t", "messageId": "m",
               "from": {"name": "A", "email": "a@x"}, "subject": "S", "preview": "p", "draft": "D", "status": "ready"}]})",
                               [](PlazaAPI& a) { runTask(mailReplyDrafts(a)); }),
              invalid());
    // A value of the wrong type fails the whole reply, even under a key that was not requested,
    // whereas a string that is merely no proxy path is dropped.
    EXPECT_EQ(outcomeWithReply(R"({"images": {"a": 1}})",
                               [](PlazaAPI& a) { runTask(signMailImages(a, {QUrl("https://a.example/")})); }),
              invalid());
    // Each path misses the accepted form in one way: another endpoint, an absolute address, a
    // whole address inside the query, and a longer name that a bare prefix comparison would let
    // through.
    for (const char* path : {"/api/plaza-mail/status", "https://evil.example/api/plaza-mail/img?u=1",
                             "/api/plaza-mail/img?u=https://evil.example/", "/api/plaza-mail/imgx"}) {
        int requests = -1;
        EXPECT_EQ(outcomeWithReply("x", [path](PlazaAPI& a) { runTask(mailProxyImage(a, path)); }, &requests), invalid())
            << path;
        EXPECT_EQ(requests, 0) << path;
    }
}

TEST(MailOps, NextSelection) {
    const QList<QString> before{"a", "b", "c", "d"};
    // A current thread that is still listed stays selected, wherever it moved. Otherwise the old
    // order is searched forwards first, then backwards: with b and c gone, d wins over a, although
    // a was nearer; with d gone from the end, c is taken. A thread unknown to the old list gives
    // the first of the new one, and an empty list gives nothing. No selection stays no selection.
    const struct {
        std::optional<QString> current;
        QList<QString> after;
        std::optional<QString> want;
    } cases[] = {
        {std::nullopt, {"a"}, std::nullopt},
        {QString("b"), {"a", "c", "d"}, QString("c")},
        {QString("d"), {"a", "b", "c"}, QString("c")},
        {QString("b"), {"d", "a"}, QString("d")},
        {QString("a"), {}, std::nullopt},
        {QString("c"), {"c", "a"}, QString("c")},
        {QString("z"), {"b", "c"}, QString("b")},
        {QString("z"), {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaMailAction::nextSelection(c.current, before, c.after), c.want) << c.current.value_or("-").toStdString();
}
