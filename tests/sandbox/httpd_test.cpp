/*
 * Drives the loopback server over real TLS: routing, queued faults, dropped and late replies, the
 * sandbox's guarded fault switch and the certificates behind it. The helpers around
 * QNetworkAccessManager block until a reply is finished, while RawClient writes its own bytes
 * where a normal client would not misbehave. Each test that needs a server builds its own, so
 * routes, faults and recorded requests do not leak between tests. The certificate test uses no
 * server and works on files with the openssl command.
 */
#include "support/loopback.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QProcess>
#include <QSslCertificateExtension>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The reply is a child of nam but is handed to the caller, who wraps it in a unique_ptr. Declare
// nam first: if it went before the pointer, the reply would be deleted twice.
QNetworkReply* get(QNetworkAccessManager& nam, const PlazaLoopbackServer& server, const QString& path) {
    QNetworkRequest req(QUrl(server.baseUrl() + path));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    QNetworkReply* reply = nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return reply;
}

// One request with any verb, headers and body; waits for the reply.
std::unique_ptr<QNetworkReply> sendRequest(QNetworkAccessManager& nam, const PlazaLoopbackServer& server, const QByteArray& verb,
                                    const QString& path, const QList<QPair<QByteArray, QByteArray>>& headers,
                                    const QByteArray& body = {}) {
    QNetworkRequest req(QUrl(server.baseUrl() + path));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    for (const auto& h : headers) req.setRawHeader(h.first, h.second);
    // Owned from the start, so a reply used only inside statusOf(...) is freed at the end of that
    // statement.
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, verb, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return reply;
}

// Gives 0 when the connection ended without an HTTP answer.
int statusOf(const std::unique_ptr<QNetworkReply>& r) { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// A raw TLS connection to the server, for what a well-behaved HTTP client never does.
struct RawClient {
    QSslSocket socket;
    explicit RawClient(const PlazaLoopbackServer& server) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(server.ca());
        socket.setSslConfiguration(conf);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
        // Waits up to five seconds for the handshake while events keep running. A failure is
        // recorded, but the test goes on with an unencrypted socket.
        EXPECT_TRUE(QTest::qWaitFor([this] { return socket.isEncrypted(); }, 5000));
    }
    // Returns as soon as the socket is closed, and false once the time is up.
    bool closedWithin(int ms) {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
};

}  // namespace

TEST(LoopbackServer, RoutesCapturesAndRecordsOverTls) {
    PlazaLoopbackServer server;
    server.route("GET", "/api/rooms/:id/messages", [](const PlazaHttpRequest& r) {
        return PlazaHttpResponse::json(QJsonObject{{"room", r.params.value(0)}, {"q", r.queryValue("q")}});
    });
    QNetworkAccessManager nam;
    // The path must be split before it is decoded: a%2Fb is one segment that becomes a/b, and %26
    // becomes a & inside q instead of starting a new parameter.
    std::unique_ptr<QNetworkReply> reply(get(nam, server, "api/rooms/a%2Fb/messages?q=x%26y"));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(o.value("room").toString(), "a/b");
    EXPECT_EQ(o.value("q").toString(), "x&y");
    ASSERT_EQ(server.requestCount(), 1);
    // The record keeps the path as sent, still encoded and without the query.
    EXPECT_EQ(server.requests().first().path, "/api/rooms/a%2Fb/messages");
}

TEST(LoopbackServer, FaultSwitchAnswersNextRequestOnly) {
    PlazaLoopbackServer server;
    server.route("GET", "/x", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    // Queued ahead of both requests: the first takes the 502 and uses it up, so the second reaches
    // the route.
    server.pushFault(PlazaHttpResponse::raw(502, "text/html", "<html>"));
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> first(get(nam, server, "x"));
    EXPECT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 502);
    std::unique_ptr<QNetworkReply> second(get(nam, server, "x"));
    EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

// A reply that drops its connection, and replies that come after the client left, touch
// nothing of the closed connection; the server goes on serving.
TEST(LoopbackServer, DroppedAndLateRepliesLeaveTheServerServing) {
    PlazaLoopbackServer server;
    PlazaHttpResponse drop;
    drop.dropConnection = true;
    server.route("*", "/drop", [drop](const PlazaHttpRequest&) { return drop; });
    // Keeps the reply callback beyond its handler, so that it can be called after the connection
    // has gone.
    PlazaHttpServer::Reply late;
    server.routeAsync("GET", "/late", [&late](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) { late = reply; });
    server.route("GET", "/x", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    QNetworkAccessManager nam;
    // Every drop is followed by a normal request, so damage done by one round shows before the
    // next.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(sendRequest(nam, server, "POST", "drop", {}, "{}")->error(), QNetworkReply::NoError);
        EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "x", {})), 200);
    }
    {
        RawClient raw(server);
        raw.socket.write("GET /late HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(late); }, 5000));
        // Closes at once, without a goodbye, while the server still owes an answer.
        raw.socket.abort();
    }
    // Gives the server time to notice the disconnect, so that the reply below really comes late.
    QTest::qWait(50);
    late(PlazaHttpResponse::json(QJsonObject{{"ok", true}}));  // the client is gone
    EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "x", {})), 200);
}

// A client that keeps writing while its reply is pending is dropped, not buffered without end.
TEST(LoopbackServer, WritingAheadOfAPendingReplyIsBounded) {
    PlazaLoopbackServer server;
    PlazaHttpServer::Reply pending;
    server.routeAsync("GET", "/slow", [&pending](const PlazaHttpRequest&, PlazaHttpServer::Reply reply) { pending = reply; });
    RawClient raw(server);
    raw.socket.write("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(pending); }, 5000));
    const QByteArray chunk(64 * 1024, 'x');
    // Offers at most 40 chunks of 64 KiB, 2.5 MiB in all, and stops early once the server has hung
    // up.
    for (int i = 0; i < 40 && raw.socket.state() == QAbstractSocket::ConnectedState; ++i) {
        raw.socket.write(chunk);
        QTest::qWait(5);
    }
    EXPECT_TRUE(raw.closedWithin(5000)) << "the server kept reading while its reply was pending";
    // Answering after the drop must do no harm, and the bytes written ahead must not have been
    // taken for a second request.
    pending(PlazaHttpResponse::json(QJsonObject{{"ok", true}}));
    EXPECT_EQ(server.requestCount(), 1);
}

// The sandbox's fault switch serves only the holder of its token, and never writes a header
// value with control characters.
TEST(SandboxFaultSwitch, NeedsTheTokenAndRefusesControlCharacters) {
    PlazaLoopbackServer server;
    PlazaSandboxState& state = server.installSandbox();
    ASSERT_EQ(state.faultToken.size(), 64);
    // A fresh token has to differ, so the length check above cannot be met by a constant.
    EXPECT_NE(state.faultToken, PlazaSandboxState::newFaultToken());
    const QByteArray token = state.faultToken;
    const QByteArray fault = R"({"status":502,"content_type":"text/html","body":"<html>"})";
    QNetworkAccessManager nam;
    using H = QList<QPair<QByteArray, QByteArray>>;
    struct Case { const char* name; H headers; QByteArray body; int status; };
    const Case refused[] = {
        {"a web page's cross-origin text/plain post", {{"Content-Type", "text/plain"}, {"Origin", "https://evil.example"}}, fault, 403},
        {"no token", {{"Content-Type", "application/json"}}, fault, 403},
        {"another token", {{"X-Sandbox-Token", QByteArray(64, 'a')}}, fault, 403},
        {"a part of the token", {{"X-Sandbox-Token", token.left(32)}}, fault, 403},
        {"CR LF in the content type", {{"X-Sandbox-Token", token}},
         R"({"status":200,"content_type":"text/html\r\nSet-Cookie: plaza_session=x"})", 400},
        {"LF in the location", {{"X-Sandbox-Token", token}}, R"({"status":302,"location":"/a\nX-Injected: 1"})", 400},
        {"NUL in the location", {{"X-Sandbox-Token", token}}, R"({"status":302,"location":"/a\u0000"})", 400},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", k.headers, k.body)), k.status);
        // Nothing was queued: the next request gets its route's answer.
        EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "api/session", {})), 401);
    }
    EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", {{"X-Sandbox-Token", token}}, fault)), 200);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "api/session", {})), 502);
    // A count of 2 answers two requests. They are DELETEs to the switch itself, without a token,
    // and still get 503: the queue is consulted before any route, this one included.
    const QByteArray twice = R"({"status":503,"count":2})";
    EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", {{"X-Sandbox-Token", token}}, twice)), 200);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "DELETE", "__sandbox/fault", {})), 503) << "the queued fault answers first";
    EXPECT_EQ(statusOf(sendRequest(nam, server, "DELETE", "__sandbox/fault", {})), 503);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", {{"X-Sandbox-Token", token}}, twice)), 200);
    // Drops the two faults just queued; if one were left, the next POST would get 503 instead of
    // 200.
    server.clearFaults();
    // Aimed at one path: other requests keep their routes' answers.
    const QByteArray aimed = R"({"status":500,"body":"{\"error\":\"Ledger is locked\"}","method":"GET","path":"/api/x"})";
    EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", {{"X-Sandbox-Token", token}}, aimed)), 200);
    // The aimed fault lets this request pass and stays queued until GET /api/x takes it.
    EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "api/session", {})), 401);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "GET", "api/x", {})), 500);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "POST", "__sandbox/fault", {{"X-Sandbox-Token", token}},
                                   R"({"status":500,"path":"api/x"})")), 400) << "a path starts with /";
    // With the queue empty, the DELETE that got 503 before now reaches the switch, which asks for
    // the token.
    EXPECT_EQ(statusOf(sendRequest(nam, server, "DELETE", "__sandbox/fault", {})), 403);
    EXPECT_EQ(statusOf(sendRequest(nam, server, "DELETE", "__sandbox/fault", {{"X-Sandbox-Token", token}})), 200);
}

// The sandbox's authority may end up imported into a browser: it vouches for this computer's
// loopback names only.
TEST(SandboxCertificate, AuthorityVouchesForLoopbackOnly) {
    QTemporaryDir dir;
    // Leaves ca.pem, ca.key and server.pem in the folder, where the openssl commands below pick
    // them up by name.
    const auto made = PlazaTestCertificate::ensure(dir.path());
    ASSERT_TRUE(made);
    bool constrained = false;
    // Critical matters: a verifier that does not understand a critical extension has to reject the
    // certificate, not ignore the limit.
    for (const QSslCertificateExtension& e : made->ca.extensions())
        if (e.oid() == QLatin1String("2.5.29.30")) constrained = e.isCritical();
    EXPECT_TRUE(constrained) << "name constraints, marked critical";

    // False covers a failed start, a timeout and a non-zero exit alike. The setup steps are
    // asserted first, so a missing openssl stops the test there and cannot pass for the refusal
    // expected below.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    QFile ext(dir.filePath(QStringLiteral("other.ext")));
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=DNS:bank.example\n");
    // Closed before openssl runs, so that the buffered text is on disk when it is read.
    ext.close();
    ASSERT_TRUE(run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "other.key", "-out", "other.csr", "-subj", "/CN=bank.example"}));
    // Signed with the sandbox's real key, so the chain itself is sound and the name is what must
    // make the check fail.
    ASSERT_TRUE(run({"x509", "-req", "-in", "other.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                     "other.pem", "-days", "30", "-extfile", "other.ext"}));
    // The sandbox's own server certificate is good; one it signed for another name is not.
    EXPECT_TRUE(run({"verify", "-CAfile", "ca.pem", "server.pem"}));
    EXPECT_FALSE(run({"verify", "-CAfile", "ca.pem", "other.pem"}));

    // An authority of an older sandbox, without the constraints, is made anew.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("ca.pem"))));
    // Puts a plain authority, with a matching key but no name constraints, where ensure looks for
    // its own.
    ASSERT_TRUE(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
                     "-subj", "/CN=Old CA", "-addext", "basicConstraints=critical,CA:TRUE"}));
    const auto again = PlazaTestCertificate::ensure(dir.path());
    ASSERT_TRUE(again);
    EXPECT_NE(again->ca, made->ca);
    // Differing from the first authority is not enough, since the planted one differs as well; the
    // name shows that it was not kept.
    EXPECT_NE(again->ca.subjectInfo(QSslCertificate::CommonName).value(0), "Old CA");
}
