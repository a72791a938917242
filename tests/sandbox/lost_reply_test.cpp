// The fault that runs the route and then loses its answer: the service did the write, the
// client never heard. The unclear-result tests of every screen stand on it.
#include "api/errors.h"
#include "api/rooms.h"
#include "support/test_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace {

// Counts by exact body, reading the room afresh from the service on each call, so the result shows
// what was stored and not what the sender was told. 0 would mean a lost write, 2 a doubled one.
int messagesWithText(PlazaTestClient& c, const QString& room, const QString& text) {
    int n = 0;
    for (const PlazaMessage& m : runTask(::messages(c.api, room)).messages)
        if (m.body == text) ++n;
    return n;
}

}  // namespace

TEST(SandboxLostReply, TheWriteIsRecordedAndItsAnswerLostInEachForm) {
    PlazaTestClient c;
    c.signInSandbox(QStringLiteral("u-1"));
    const QList<PlazaRoom> rooms = runTask(::rooms(c.api));
    // Stops the test here, since first() on an empty list is undefined.
    ASSERT_FALSE(rooms.isEmpty());
    const QString room = rooms.first().id;
    struct Case { const char* name; PlazaLostReply how; };
    const Case cases[] = {
        {"dropped connection", PlazaLostReply::drop},
        {"502 from a gateway", PlazaLostReply::badGateway},
        {"unreadable 200", PlazaLostReply::unreadable},
        {"503 with the service's message", PlazaLostReply::failedWithMessage},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The case's name makes the text unique, so messages left in the same room by earlier
        // cases never enter this one's count.
        const QString text = QStringLiteral("lost answer: %1").arg(QString::fromLatin1(k.name));
        c.server.loseReplies("POST", "/api/rooms/", k.how);
        try {
            runTask(::send(c.api, text, room, QUuid::createUuid().toString(QUuid::WithoutBraces)));
            // Reached only if send returned normally. It records a failure without leaving the
            // loop, so the remaining forms still run.
            ADD_FAILURE() << "the answer was not lost";
        } catch (...) {
            EXPECT_TRUE(plazaMayHaveHappened(std::current_exception())) << "every lost form reads as unclear";
        }
        EXPECT_EQ(messagesWithText(c, room, text), 1) << "the service kept the write";
        // Only the next matching request lost its answer.
        const QString again = text + QStringLiteral(" (again)");
        // The suffix keeps this text from equalling the first, so each count stays at 1.
        EXPECT_NO_THROW(runTask(::send(c.api, again, room, QUuid::createUuid().toString(QUuid::WithoutBraces))));
        EXPECT_EQ(messagesWithText(c, room, again), 1);
    }
}

TEST(SandboxLostReply, MatchesMethodAndPathPrefixAndIsArmedOverHttp) {
    PlazaLoopbackServer server;
    PlazaSandboxState& state = server.installSandbox();
    int writes = 0;
    server.route("POST", "/api/things", [&writes](const PlazaHttpRequest&) {
        // Counted before the answer is built, so a request whose reply is then lost still adds
        // one.
        ++writes;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    QNetworkAccessManager nam;
    auto send = [&](const QByteArray& verb, const QString& path, const QByteArray& body,
                    QList<QPair<QByteArray, QByteArray>> headers = {}) {
        // The path is appended straight to the base URL, so callers pass it without a leading
        // slash, unlike the paths inside the fault bodies.
        QNetworkRequest req(QUrl(server.baseUrl() + path));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(server.ca());
        req.setSslConfiguration(conf);
        for (const auto& h : headers) req.setRawHeader(h.first, h.second);
        std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, verb, body));
        // The request is asynchronous: finished arrives through this loop, which must run before
        // the status and error are read.
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // With no HTTP status the attribute converts to 0, so a dropped connection is judged by
        // the error instead.
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error()};
    };
    const QList<QPair<QByteArray, QByteArray>> token{{"X-Sandbox-Token", state.faultToken}};
    EXPECT_EQ(send("POST", "__sandbox/fault", R"({"after_route":"sideways","path":"/api/things"})", token).first, 400);
    EXPECT_EQ(send("POST", "__sandbox/fault", R"({"after_route":"502","method":"POST","path":"/api/things","count":2})", token).first, 200);
    // The GET also leaves the count of 2 untouched: both POSTs below still get 502 and the third
    // gets 200.
    EXPECT_EQ(send("GET", "api/things", {}).first, 404) << "another method is not matched";
    EXPECT_EQ(send("POST", "api/things", "{}").first, 502);
    EXPECT_EQ(send("POST", "api/things", "{}").first, 502);
    EXPECT_EQ(send("POST", "api/things", "{}").first, 200);
    // Two lost answers plus one delivered; the GET never reached the counter.
    EXPECT_EQ(writes, 3) << "each request ran its route";
    // The shortened path "/api/thi" still catches "/api/things", which shows prefix matching.
    EXPECT_EQ(send("POST", "__sandbox/fault", R"({"after_route":"drop","path":"/api/thi"})", token).first, 200);
    EXPECT_NE(send("POST", "api/things", "{}").second, QNetworkReply::NoError);
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(send("POST", "__sandbox/fault", R"({"after_route":"drop","path":"/api/things"})", token).first, 200);
    EXPECT_EQ(send("DELETE", "__sandbox/fault", {}, token).first, 200);
    // Were the drop still armed, this POST would end without a 200.
    EXPECT_EQ(send("POST", "api/things", "{}").first, 200) << "cleared";
}
