// The request routine against a real HTTPS server on loopback.
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api_test_util.h"
#include "records/common.h"

#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Works on its own copy of the response, so a builder result such as a redirect can be given a
// body inside a table row without a named variable.
PlazaHttpResponse withBody(PlazaHttpResponse r, const QByteArray& body) {
    r.body = body;
    return r;
}

// One row of the table below. The test calls arrange after signing in, makes a single call for
// /api/thing, and compares what came of it with expected.
struct TransportCase {
    const char* name;
    std::function<void(PlazaLoopbackServer&)> arrange;  // faults and routes for the one request
    CallOutcome expected;
    // Drives four checks at once: the token in the store, the keyring item, the session and the
    // badge label must all remain or all be gone. A row therefore cannot describe a partial
    // sign-out.
    bool cookieSurvives;
};

const QByteArray kJson = "application/json";

// Builds the whole table anew on each call. The rows separate cases that look alike: HTML at 200
// or 403 counts as a lost session, while HTML at 502 or 503 is a server failure that keeps the
// cookie. Rows are addressed by position, so inserting one in the middle shifts the numbers in the
// later test names.
std::vector<TransportCase> transportCases() {
    using R = PlazaHttpResponse;
    // The response is captured by value because the row's temporary is gone by the time arrange
    // runs against the server.
    auto fault = [](R r) { return [r](PlazaLoopbackServer& s) { s.pushFault(r); }; };
    return {
        {"ok record", fault(R::json(QJsonObject{{"id", "a"}})), ok(), true},
        {"200 html signs out", fault(R::raw(200, "text/html", "<html>Sign in</html>")), signedOut(), false},
        {"200 html with charset signs out", fault(R::raw(200, "text/html; charset=utf-8", "<html>")), signedOut(), false},
        {"403 html signs out", fault(R::raw(403, "text/html", "<html>")), signedOut(), false},
        {"401 json signs out", fault(R::error(401, "Sign in to continue.")), signedOut(), false},
        {"401 without body signs out", fault(R::raw(401, "", "")), signedOut(), false},
        {"502 html is a server failure", fault(R::raw(502, "text/html", "<html>Bad gateway</html>")),
         server("Quill Plaza returned HTTP 502."), true},
        {"503 html is a server failure", fault(R::raw(503, "text/html", "")), server("Quill Plaza returned HTTP 503."), true},
        {"422 error text", fault(R::error(422, "Name is required.")), server("Name is required."), true},
        {"500 empty error text falls back", fault(R::error(500, "")), server("Quill Plaza returned HTTP 500."), true},
        {"500 null error", fault(R::raw(500, kJson, R"({"error":null})")), server("Quill Plaza returned HTTP 500."), true},
        {"500 error not text", fault(R::raw(500, kJson, R"({"error":5})")), server("Quill Plaza returned HTTP 500."), true},
        {"500 not json", fault(R::raw(500, "text/plain", "oops")), server("Quill Plaza returned HTTP 500."), true},
        {"500 no body", fault(R::raw(500, "", "")), server("Quill Plaza returned HTTP 500."), true},
        {"404 array body", fault(R::raw(404, kJson, R"(["x"])")), server("Quill Plaza returned HTTP 404."), true},
        {"200 with error text fails", fault(R::raw(200, kJson, R"({"error":"Not allowed.","id":"a"})")),
         server("Not allowed."), true},
        {"200 with empty error decodes", fault(R::raw(200, kJson, R"({"error":"","id":"a"})")), ok(), true},
        {"200 wrong shape", fault(R::raw(200, kJson, R"({"id":5})")), invalid(), true},
        {"200 array for a record", fault(R::raw(200, kJson, R"([{"id":"a"}])")), invalid(), true},
        {"200 no content type, no body", fault(R::raw(200, "", "")), invalid(), true},
        {"204 no content", fault(R::raw(204, "", "")), invalid(), true},
        {"200 without content type decodes", fault(R::raw(200, "", R"({"id":"a"})")), ok(), true},
        {"redirect to another host not followed", fault(R::redirect(302, "https://elsewhere.invalid/api/thing")),
         server("Quill Plaza returned HTTP 302."), true},
        {"redirect to another host with error body",
         fault(withBody(R::redirect(302, "https://elsewhere.invalid/").withHeader("Content-Type", kJson),
                        R"({"error":"Moved away."})")),
         server("Moved away."), true},
        {"redirect to http not followed",
         [](PlazaLoopbackServer& s) {
             // The port is known only once a server exists, so this row builds its address inside
             // arrange instead of using the fault helper. Host and port match the service and only
             // the scheme differs, yet the expected result is a plain 301 failure and not a
             // sign-out.
             s.pushFault(R::redirect(301, QByteArray("http://127.0.0.1:") + QByteArray::number(s.port()) + "/api/thing"));
         },
         server("Quill Plaza returned HTTP 301."), true},
        {"redirect with an html body to another host is no sign-out",
         fault(withBody(R::redirect(302, "https://sso.invalid/login").withHeader("Content-Type", "text/html"), "<html>")),
         server("Quill Plaza returned HTTP 302."), true},
        {"redirect on the host to another path signs out", fault(R::redirect(302, "/login")), signedOut(), false},
        {"redirect on the host to the same path is followed", fault(R::redirect(307, "/api/thing?again=1")), ok(), true},
    };
}

// The parameter is a row index rather than the row itself, so a test name ends in a number: index
// 3 is "403 html signs out". The scoped trace supplies the readable name when a check fails.
class TransportOutcomes : public ::testing::TestWithParam<size_t> {};

TEST_P(TransportOutcomes, StatusTypeBodyAndRedirect) {
    // A copy is needed here: the vector is a temporary, and a reference into it would dangle after
    // this statement.
    const TransportCase tc = transportCases()[GetParam()];
    SCOPED_TRACE(tc.name);
    PlazaTestClient c;
    // Answers what the queued fault does not. In the 307 row the fault redirects to
    // /api/thing?again=1, and this route gives the followed request the record with id "a" that
    // the row expects.
    c.server.route("GET", "/api/thing", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "a"}});
    });
    c.signIn();
    // The label must start out non-empty, or a badge that was cleared could not be told from one
    // that was never set.
    c.badge.setLabel(QStringLiteral("3"));
    tc.arrange(c.server);
    const CallOutcome got = outcomeOf([&] {
        // The id is checked only if the call returns. When it throws, the exception leaves the
        // lambda and outcomeOf turns it into the outcome compared below.
        const auto r = runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/thing")));
        EXPECT_EQ(r.id, "a");
    });
    EXPECT_EQ(got, tc.expected) << tc.name;
    EXPECT_EQ(c.store.token().has_value(), tc.cookieSurvives) << tc.name;
    // The token above is read without waiting, but the keyring is looked at only after flush has
    // finished, so the result does not depend on keyring work still pending.
    runTask(c.store.flush());
    EXPECT_EQ(c.keyring.contains(NativeSessionStore::service, NativeSessionStore::account), tc.cookieSurvives) << tc.name;
    EXPECT_EQ(c.api.session().has_value(), tc.cookieSurvives) << tc.name;
    // The two negatives cancel out: with cookieSurvives true the label must still hold the "3" set
    // above, with false it must be empty.
    EXPECT_EQ(c.badge.label().isEmpty(), !tc.cookieSurvives) << tc.name;
}

// The end of the range is exclusive, so the indexes run from 0 to the row count minus one, and a
// new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Table, TransportOutcomes, ::testing::Range<size_t>(0, transportCases().size()));

// A read needs only the cookie. The missing session, and with it the missing CSRF token, must
// neither stop the request nor leave an empty header behind.
TEST(Transport, GetWithoutSessionSendsCookieButNoCsrf) {
    PlazaTestClient c;
    c.server.route("GET", "/api/thing", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "a"}}); });
    // The value holds a space, an equals sign and quotes, and the header check below expects them
    // unchanged after "plaza_session=", so quoting or encoding the cookie on the way out would
    // fail.
    c.signIn(QStringLiteral("v=1 \"quoted\""), std::nullopt);
    EXPECT_EQ(runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/thing"))).id, "a");
    ASSERT_EQ(c.server.requestCount(), 1);
    const PlazaHttpRequest r = c.server.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("cookie"), "plaza_session=v=1 \"quoted\"");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_FALSE(r.hasHeader("x-csrf-token"));
    EXPECT_FALSE(r.hasHeader("content-type"));
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(Transport, WritesNeedTheCsrfTokenWhateverTheVerbsCase) {
    // "Get" is in the list on purpose: it is treated as a write and refused without a token,
    // whereas the exact "GET" of the test above goes through. Relaxing the comparison to ignore
    // case would break this row.
    for (const QByteArray& verb : {QByteArray("POST"), QByteArray("post"), QByteArray("Get"), QByteArray("DELETE")}) {
        SCOPED_TRACE(verb.toStdString());
        PlazaTestClient c;
        // First round: a cookie but no session at all. The call must end as signed out before
        // anything reaches the server, while the cookie stays stored.
        c.signIn(QStringLiteral("cookie"), std::nullopt);
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/x"), verb, QJsonObject{})); }),
                  signedOut());
        EXPECT_EQ(c.server.requestCount(), 0);
        EXPECT_TRUE(c.store.token().has_value()) << "a missing CSRF token changes nothing else";

        // Second round: a session exists but its CSRF token is empty. It must count as missing,
        // not be sent as an empty header.
        c.api.setSession(testSession(QStringLiteral("u-1"), QString()));
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/x"), verb, QJsonObject{})); }),
                  signedOut());
        EXPECT_EQ(c.server.requestCount(), 0);
    }
}

TEST(Transport, WritesCarryCsrfAndJsonBodyThroughEveryVerb) {
    PlazaTestClient c;
    c.server.route("*", "/api/items/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    c.signIn();
    for (const QByteArray& verb : {QByteArray("POST"), QByteArray("PATCH"), QByteArray("DELETE"), QByteArray("PUT")}) {
        // Empties the log so that the count of 1 and the first request below belong to the current
        // verb.
        c.server.clearRequests();
        // urlPiece turns the slash of "a/b" into %2F, which keeps the id in one path segment and
        // lets the /api/items/:id route match. Unencoded, it would be two segments.
        runTask(c.api.request<PlazaOK>(QStringLiteral("/api/items/") + PlazaAPI::urlPiece(QStringLiteral("a/b")), verb,
                                       QJsonObject{}));
        ASSERT_EQ(c.server.requestCount(), 1) << verb.toStdString();
        const PlazaHttpRequest r = c.server.requests().first();
        EXPECT_EQ(r.method, verb);
        EXPECT_EQ(r.path, "/api/items/a%2Fb");
        EXPECT_EQ(r.header("x-csrf-token"), "test-csrf");
        EXPECT_EQ(r.header("content-type"), "application/json");
        // An empty object is still a body: "{}" goes out with its content type, for DELETE as
        // well.
        EXPECT_EQ(r.body, "{}");
        EXPECT_EQ(r.header("cookie"), "plaza_session=test-cookie");
    }
    c.server.clearRequests();
    runTask(c.api.request<PlazaOK>(QStringLiteral("/api/items/x"), "PATCH", QJsonObject{{"name", "A&B"}, {"version", 3}}));
    // Compares parsed JSON, so key order does not matter, but the ampersand must come through
    // unchanged and 3 must remain a number.
    EXPECT_EQ(c.server.requests().first().json(), (QJsonObject{{"name", "A&B"}, {"version", 3}}));
}

// There is no signIn here: the session is set by hand and the store holds no cookie. This ends as
// signed out like a 401 does, but it clears less, since the badge keeps its "4" and the keyring is
// not touched.
TEST(Transport, NoStoredCookieEmptiesSessionOnlyAndSendsNothing) {
    PlazaTestClient c;
    c.api.setSession(testSession());
    c.badge.setLabel(QStringLiteral("4"));
    c.keyring.setItem(QStringLiteral("other"), QStringLiteral("item"), "x");
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/x"))); }), signedOut());
    EXPECT_FALSE(c.api.session().has_value());
    EXPECT_EQ(c.badge.label(), "4");
    // Counts removal calls instead of comparing contents, because removing an item that is not
    // there would leave the contents the same and go unnoticed.
    EXPECT_EQ(c.keyring.removes, 0);
    EXPECT_EQ(c.server.requestCount(), 0);
}

TEST(Transport, AddressesOffTheServiceFailBeforeSending) {
    PlazaTestClient c;
    c.signIn();
    const QString port = QString::number(c.server.port());
    // Each address misses in its own way: another host, the right host and port over http, the
    // right host on port 1, an unencoded space, a leading "//" that names a host, and a foreign
    // scheme.
    for (const QString& path : {QStringLiteral("https://elsewhere.invalid/api/x"), QStringLiteral("http://127.0.0.1:") + port + "/api/x",
                                QStringLiteral("https://127.0.0.1:1/api/x"), QStringLiteral("/api/with space"),
                                QStringLiteral("//elsewhere.invalid/api/x"), QStringLiteral("ftp://127.0.0.1/x")}) {
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(path)); }), invalid()) << path.toStdString();
        // The two calls report the same refusal differently: request gives invalid, downloadFile
        // gives signedOut. That outcome does not clear anything here, as the token check after the
        // loop shows.
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.downloadFile(path, 10)); }), signedOut()) << path.toStdString();
    }
    EXPECT_EQ(c.server.requestCount(), 0);
    EXPECT_TRUE(c.store.token().has_value());
}

TEST(Transport, EncodedPathIsSentAndComparedEncoded) {
    PlazaTestClient c;
    c.server.route("GET", "/api/rooms/:id", [](const PlazaHttpRequest& r) {
        // Returns the route parameter as the server understood it, so the id comparison below
        // covers the full round trip of encoding and decoding.
        return PlazaHttpResponse::json(QJsonObject{{"id", r.params.value(0)}});
    });
    c.signIn();
    // Picks characters that change a URL's structure when left bare: "/" splits a segment, "?"
    // starts the query and "#" starts the fragment.
    const QString id = QStringLiteral("a/b?c=d&e+f #g");
    const auto r = runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/rooms/") + PlazaAPI::urlPiece(id) +
                                                         QStringLiteral("?q=") + PlazaAPI::urlPiece(QStringLiteral("x&y=z"))));
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(c.server.requests().first().path, "/api/rooms/a%2Fb%3Fc%3Dd%26e%2Bf%20%23g");
    EXPECT_EQ(c.server.requests().first().query, "q=x%26y%3Dz");
    // A redirect to another path on the host signs out, so comparing a decoded path with the
    // encoded one, "a/b" against "a%2Fb", could mistake this plain reply for such a redirect and
    // drop the cookie.
    EXPECT_TRUE(c.store.token().has_value());
}

TEST(Transport, ErrorFieldIsDataDecodesTheRecord) {
    PlazaTestClient c;
    c.signIn();
    // With the last argument left at its default, a 200 carrying error text fails, as the table
    // row "200 with error text fails" shows. Passing true makes the same field part of the record,
    // so the id is decoded.
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, R"({"error":"scan failed","id":"s-1"})"));
    EXPECT_EQ(runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/market-scan/s-1"), "GET", std::nullopt, true)).id,
              "s-1");
}

TEST(Transport, TopLevelArraysAndMapsDecode) {
    PlazaTestClient c;
    c.signIn();
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, R"([{"id":"a"},{"id":"b"}])"));
    const auto list = runTask(c.api.request<QList<PlazaCreatedID>>(QStringLiteral("/api/list")));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, "b");
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, R"({"r-1":true,"r-2":false})"));
    const auto map = runTask(c.api.request<QMap<QString, bool>>(QStringLiteral("/api/map")));
    EXPECT_EQ(map, (QMap<QString, bool>{{"r-1", true}, {"r-2", false}}));
    // An object where a list is expected is refused, not wrapped into a list of one.
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, R"({"id":"a"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<QList<PlazaCreatedID>>(QStringLiteral("/api/list"))); }), invalid());
    // An empty array is a valid answer and must give an empty list, unlike an empty body, which
    // the table counts as invalid.
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, R"([])"));
    EXPECT_TRUE(runTask(c.api.request<QList<PlazaCreatedID>>(QStringLiteral("/api/list"))).isEmpty());
}

TEST(Transport, CookiesTheServerSetsAreNeverReplayed) {
    PlazaTestClient c;
    c.signIn();
    // Sends two Set-Cookie headers: one tries to replace the session cookie, the other adds a new
    // one.
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"ok", true}})
                           .withHeader("Set-Cookie", "plaza_session=intruder; Path=/")
                           .withHeader("Set-Cookie", "tracker=1; Path=/"));
    runTask(c.api.request<PlazaOK>(QStringLiteral("/api/a")));
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"ok", true}}));
    runTask(c.api.request<PlazaOK>(QStringLiteral("/api/b")));
    ASSERT_EQ(c.server.requestCount(), 2);
    // The whole header is compared, so neither the replaced value nor an added "tracker=1" can
    // slip through.
    EXPECT_EQ(c.server.requests()[1].header("cookie"), "plaza_session=test-cookie");
    EXPECT_EQ(c.store.token(), "test-cookie");
}

TEST(Transport, NetworkFailuresPassThroughAndChangeNothing) {
    PlazaTestClient c;
    c.signIn();
    // 300 ms is well under the 3000 ms delay below, so the client gives up first and the timeout
    // is certain without waiting for the slow reply.
    c.api.setTransferTimeout(std::chrono::milliseconds(300));
    PlazaHttpResponse slow = PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    slow.delayMs = 3000;
    c.server.pushFault(slow);
    const auto timeout = outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/slow"))); });
    EXPECT_EQ(timeout, network(QNetworkReply::TimeoutError));

    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    // Every try is dropped: the network layer resends a few times on fresh connections.
    c.server.route("GET", "/api/drop", [dropped](const PlazaHttpRequest&) { return dropped; });
    const auto drop = outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/drop"))); });
    // Only the kind is compared, not the exact network error code, and the request count is
    // printed to help when it fails.
    EXPECT_EQ(drop.kind, "network") << drop << " after " << c.server.requestCount() << " requests";
    EXPECT_TRUE(c.store.token().has_value());
    EXPECT_TRUE(c.api.session().has_value());

    // A certificate no trusted authority signed: refused, and not a cancellation.
    PlazaEndpoint untrusted;
    // Sets nothing but the address, instead of using endpointFor as the other tests with a second
    // client do. The server is the same one that c reaches without trouble.
    untrusted.homeURL = QUrl(c.server.baseUrl());
    TestPlazaAPI stranger(untrusted, c.store, c.badge);
    stranger.setSession(testSession());
    try {
        runTask(stranger.request<PlazaOK>(QStringLiteral("/api/x")));
        // Without this line a call that succeeded would skip the catch block and the test would
        // pass without checking anything.
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const PlazaNetworkError& e) {
        EXPECT_EQ(e.code(), QNetworkReply::SslHandshakeFailedError);
        EXPECT_FALSE(isCancellation(std::current_exception()));
        EXPECT_FALSE(errorDescription(std::current_exception()).isEmpty());
    }
    EXPECT_TRUE(c.store.token().has_value());
}

// A write whose reply is lost is an unclear result for the screen to handle, never a second
// send by the network layer: the server reads the whole request, then closes without a reply.
TEST(Transport, AWriteWhoseReplyIsLostIsSentOnce) {
    PlazaTestClient c;
    c.signIn();
    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    c.server.route("*", "/api/lost", [dropped](const PlazaHttpRequest&) { return dropped; });
    c.server.route("GET", "/api/fine", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    // The body is optional to match the request parameter, but each case below sets one, which the
    // dereference in the body check relies on.
    struct Case { QByteArray verb; std::optional<QJsonObject> body; };
    const Case cases[] = {{"POST", QJsonObject{{"text", "hi"}}}, {"PATCH", QJsonObject{{"name", "A"}}},
                          {"PUT", QJsonObject{}}, {"DELETE", QJsonObject{{"reason", "x"}}}, {"POST", QJsonObject{}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.verb.toStdString());
        // A kept-alive connection from an earlier request is reused as usual.
        runTask(c.api.request<PlazaOK>(QStringLiteral("/api/fine")));
        // Drops the /api/fine request from the log, so the count of 1 covers the write alone. A
        // resend would make it 2.
        c.server.clearRequests();
        const CallOutcome got = outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/lost"), k.verb, k.body)); });
        EXPECT_EQ(got.kind, "network") << got;
        EXPECT_EQ(c.server.requestCount(), 1);
        // The count check above does not stop the test when it fails, so this guard keeps first()
        // from being called on an empty list.
        if (c.server.requestCount() > 0) {
            // Compares with the compact form, for example {"text":"hi"}, which shows that the
            // server had the complete body before it closed the connection.
            EXPECT_EQ(c.server.requests().first().body, QJsonDocument(*k.body).toJson(QJsonDocument::Compact));
        }
    }
    EXPECT_TRUE(c.store.token().has_value());
    // Reads still work afterwards, on the same client.
    c.server.clearRequests();
    runTask(c.api.request<PlazaOK>(QStringLiteral("/api/fine")));
    EXPECT_EQ(c.server.requestCount(), 1);
}

// One reading of a failed write for every screen: the write may have happened after a dropped
// connection, an unreadable 2xx and any 5xx whatever its body; a 4xx with the service's words is
// a refusal; a lost session stays a lost session.
TEST(Transport, AFailedWriteReadsUnclearOnlyWhenTheServiceMayHaveDoneIt) {
    using R = PlazaHttpResponse;
    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    // unclear is the expected answer of plazaMayHaveHappened and signedOut that of isSignedOut.
    // Both false means a refusal the screen can report as final.
    struct Case { const char* name; PlazaHttpResponse reply; bool unclear; bool signedOut; };
    const Case cases[] = {
        {"dropped connection", dropped, true, false},
        {"bare 502", R::raw(502, "text/html", "<html>Bad gateway</html>"), true, false},
        {"502 with a message", R::error(502, "Upstream request timeout"), true, false},
        {"503 with a message", R::error(503, "Telephony provider timed out."), true, false},
        {"504 with a message", R::error(504, "Gateway timeout."), true, false},
        {"500 with a message", R::error(500, "Something broke after saving."), true, false},
        {"unreadable 200", R::raw(200, "application/json", "{\"ok\": tru"), true, false},
        {"409 with a message", R::error(409, "That name is taken."), false, false},
        {"422 with a message", R::error(422, "The amount is too large."), false, false},
        {"200 carrying the service's error", R::json(QJsonObject{{"error", "Nothing was changed."}}), false, false},
        {"401", R::error(401, "Sign in to continue."), false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh client for each case, since the 401 row ends the session and would spoil any row
        // added after it.
        PlazaTestClient c;
        c.signIn();
        // A route rather than a queued fault, so a repeated send would meet the same reply and
        // show up in the request count.
        c.server.route("POST", "/api/thing", [r = k.reply](const PlazaHttpRequest&) { return r; });
        std::exception_ptr failure;
        try {
            runTask(c.api.request<PlazaOK>(QStringLiteral("/api/thing"), "POST", QJsonObject{}));
        } catch (...) {
            failure = std::current_exception();
        }
        // Stops here if nothing was thrown, because the two checks below need a real exception to
        // classify.
        ASSERT_TRUE(failure);
        EXPECT_EQ(plazaMayHaveHappened(failure), k.unclear);
        EXPECT_EQ(PlazaAPIError::isSignedOut(failure), k.signedOut);
        EXPECT_EQ(c.server.requestCount(), 1);
    }
}

// A connection that is never made (refused, nothing listening) sent nothing: a write is not held
// and the screen says Plaza could not be reached, not that its answer was lost.
TEST(Transport, AWriteThatNeverReachedPlazaIsClear) {
    PlazaTestClient c;
    c.signIn();
    // Listening and closing again yields a port number that was free a moment ago and now has no
    // listener, which makes the connection attempt fail at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Must be read before close, as a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    PlazaEndpoint nowhere = TestPlazaAPI::endpointFor(c.server);
    nowhere.homeURL = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port));
    // Shares the store of c, and so its cookie, but has its own session, which is why setSession
    // is called again.
    TestPlazaAPI api(nowhere, c.store, c.badge);
    api.setSession(testSession());
    PlazaWrite write;
    write.key = QStringLiteral("thing.create");
    write.notice = QStringLiteral("The thing may have been made.");
    // The flight is opened before the request and given its failure afterwards. Since nothing was
    // sent, landing must give refused and leave the key free, so the user can try the same write
    // again.
    PlazaWriteFlight flight(api.holds(), write);
    ASSERT_TRUE(flight);
    std::exception_ptr failure;
    try {
        runTask(api.request<PlazaOK>(QStringLiteral("/api/thing"), "POST", QJsonObject{}));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_FALSE(plazaMayHaveHappened(failure));
    EXPECT_EQ(flight.land(failure), PlazaWriteFlight::Landing::refused);
    EXPECT_FALSE(api.holds().isHeld(write.key));
    EXPECT_EQ(errorDescription(failure), "Plaza could not be reached, so nothing was sent. Check your connection and try again.");
    // A read that could not connect says so in a read's words: nothing was to be sent.
    std::exception_ptr readFailure;
    try {
        runTask(api.request<PlazaOK>(QStringLiteral("/api/thing")));
    } catch (...) {
        readFailure = std::current_exception();
    }
    ASSERT_TRUE(readFailure);
    EXPECT_EQ(errorDescription(readFailure), "Plaza could not be reached. Check your connection and try again.");
    // A connection that broke off after the request went may have done it.
    EXPECT_TRUE(plazaMayHaveHappened(std::make_exception_ptr(PlazaNetworkError(QNetworkReply::RemoteHostClosedError, {}))));
    // A timeout does not tell whether the request arrived, so it counts as possibly done, in
    // contrast to the refused connection above.
    EXPECT_TRUE(plazaMayHaveHappened(std::make_exception_ptr(PlazaNetworkError(QNetworkReply::TimeoutError, {}))));
}

// A JSON object of exactly `size` bytes that decodes as {"id": "a"}.
QByteArray paddedRecord(qint64 size) {
    const QByteArray head = R"({"id":"a","pad":")", tail = R"("})";
    // The fixed parts take 17 and 2 bytes, so a size of 100 gets 81 fill characters. The length is
    // exact only for sizes of 19 and up.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

TEST(Transport, RepliesPastTheSizeLimitAreUnreadable) {
    PlazaTestClient c;
    c.signIn();
    const qint64 limit = PlazaAPI::maxReplyBytes;
    EXPECT_EQ(limit, 32 * 1024 * 1024);
    // Exactly 33,554,432 bytes must still decode, and one byte more must fail, so the limit is
    // inclusive. The extra "pad" field is ignored by the record.
    c.server.pushFault(PlazaHttpResponse::raw(200, kJson, paddedRecord(limit)));
    EXPECT_EQ(runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/big"))).id, "a");
    // Size outranks status: a 500 would normally read as a server failure, but past the limit it
    // is invalid just like the 200.
    for (const int status : {200, 500}) {
        c.server.pushFault(PlazaHttpResponse::raw(status, kJson, paddedRecord(limit + 1)));
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaCreatedID>(QStringLiteral("/api/big"))); }), invalid()) << status;
    }
    EXPECT_TRUE(c.store.token().has_value());
}

// Values from outside that go into a header: a line break would start a header of its own.
TEST(Transport, HeaderValuesWithLineBreaksAreNeverSent) {
    PlazaTestClient c;
    c.server.route("*", "/api/x", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    c.signIn();
    // Here the line break sits in the CSRF token, so the write ends as invalid. The cookie case
    // below ends as signedOut.
    c.api.setSession(testSession(QStringLiteral("u-1"), QStringLiteral("csrf\r\nX-Injected: 1")));
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(QStringLiteral("/api/x"), "POST", QJsonObject{})); }), invalid());
    EXPECT_EQ(c.server.requestCount(), 0);

    // A cookie read back from the keyring.
    PlazaTestClient k;
    // Written straight into the keyring and then loaded, so the value reaches the store by reading
    // and not through a sign-in.
    k.keyring.setItem(NativeSessionStore::service, NativeSessionStore::account, "cookie\r\nX-Injected: 1");
    runTask(k.store.load());
    k.api.setSession(testSession());
    EXPECT_EQ(outcomeOf([&] { runTask(k.api.request<PlazaOK>(QStringLiteral("/api/x"))); }), signedOut());
    EXPECT_EQ(outcomeOf([&] { runTask(k.api.downloadFile(QStringLiteral("/api/x"), 10)); }), signedOut());
    EXPECT_EQ(k.server.requestCount(), 0);
}

// A path segment of exactly "." or ".." would be collapsed by URL resolution and address
// another resource with the session's cookie: refused before anything is sent.
TEST(Transport, DotSegmentsAreRefusedBeforeSending) {
    PlazaTestClient c;
    // The catch-all route would answer a request that got out with success, so a missed refusal
    // shows up both in the outcome and in the count.
    c.server.route("*", "*", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    c.signIn();
    for (const QString& id : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("%2E%2E"), QStringLiteral("%2e")}) {
        // urlPiece keeps "." as is; the last two are raw paths written by hand.
        const QString piece = id.startsWith(u'%') ? id : PlazaAPI::urlPiece(id);
        // The trailing part shows what is at stake: "/api/rooms/../messages" would resolve to
        // "/api/messages", and with "." it would be "/api/rooms/messages". The percent forms
        // decode to the same dots.
        const QString path = QStringLiteral("/api/rooms/") + piece + QStringLiteral("/messages");
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.request<PlazaOK>(path, "DELETE", QJsonObject{})); }), invalid()) << path.toStdString();
        EXPECT_EQ(outcomeOf([&] { runTask(c.api.downloadFile(path, 10)); }), signedOut()) << path.toStdString();
    }
    EXPECT_EQ(c.server.requestCount(), 0);
    // Dots inside an id, and dots in the query, are plain text.
    for (const QString& id : {QStringLiteral("..."), QStringLiteral(".a"), QStringLiteral("a..")}) {
        c.server.clearRequests();
        runTask(c.api.request<PlazaOK>(QStringLiteral("/api/rooms/") + PlazaAPI::urlPiece(id) + QStringLiteral("?parent=.."), "DELETE",
                                       QJsonObject{}));
        ASSERT_EQ(c.server.requestCount(), 1);
        // The dots must arrive exactly as given, so the check for dot segments has to look at
        // whole segments of the path and leave the query alone.
        EXPECT_EQ(c.server.requests().first().path, "/api/rooms/" + id.toUtf8());
    }
}

TEST(Transport, ClosedPortIsANetworkFailure) {
    PlazaTestClient c;
    c.signIn();
    PlazaEndpoint closed = TestPlazaAPI::endpointFor(c.server);
    // Only the port changes, so the certificate setup stays that of a working endpoint. The test
    // relies on nothing listening on port 1 of the loopback address.
    closed.homeURL.setPort(1);
    TestPlazaAPI api(closed, c.store, c.badge);
    EXPECT_EQ(outcomeOf([&] { runTask(api.request<PlazaOK>(QStringLiteral("/api/x"))); }),
              network(QNetworkReply::ConnectionRefusedError));
}

TEST(Transport, SignOutLocallyClearsCookieSessionAndBadgeOnly) {
    PlazaTestClient c;
    c.signIn();
    // An item under another service name, which a local sign-out must leave in place.
    c.keyring.setItem(QString::fromLatin1("co.halvorn.quill-plaza.brevane-cloud"), QStringLiteral("brevane_session:u-1"), "b");
    c.badge.setLabel(QStringLiteral("9"));
    int changes = 0;
    // Connected after signIn and setup, so the counter sees only what signOutLocally emits.
    // Cookie, session and badge are all cleared, yet listeners must be told exactly once.
    QObject::connect(&c.api, &PlazaAPI::sessionChanged, [&] { ++changes; });
    c.api.signOutLocally();
    runTask(c.store.flush());
    EXPECT_FALSE(c.store.token().has_value());
    EXPECT_FALSE(c.keyring.contains(NativeSessionStore::service, NativeSessionStore::account));
    EXPECT_TRUE(c.keyring.contains(QStringLiteral("co.halvorn.quill-plaza.brevane-cloud"), QStringLiteral("brevane_session:u-1")));
    EXPECT_FALSE(c.api.session().has_value());
    EXPECT_EQ(c.badge.label(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.server.requestCount(), 0);
}

TEST(Transport, OkResponseError) {
    // isData plays the part of the last argument of request: the same body {"error":"No."} gives
    // the text when false and nothing when true.
    struct Case { QByteArray body; bool isData; std::optional<QString> expected; };
    const Case cases[] = {
        {R"({"error":"No."})", false, QStringLiteral("No.")},
        {R"({"error":"No."})", true, std::nullopt},
        {R"({"error":""})", false, std::nullopt},
        {R"({"error":null})", false, std::nullopt},
        {R"({"error":3})", false, std::nullopt},
        {R"({"other":1})", false, std::nullopt},
        {R"(["error"])", false, std::nullopt},
        {"", false, std::nullopt},
        {"not json", false, std::nullopt},
    };
    // Only non-empty text in the error field of an object counts. Null, a number, an array, an
    // empty body and broken JSON all give no value here, so this check does not report an
    // unreadable reply.
    for (const Case& k : cases) EXPECT_EQ(PlazaAPI::okResponseError(k.body, k.isData), k.expected) << k.body.toStdString();
}

}  // namespace
