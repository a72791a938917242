// The raw file download.
#include "api_test_util.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the reply to serve, the limit to pass and the outcome to expect. The last
// flag stands for the stored cookie and the session together, as the loop checks both against it.
struct DownloadCase {
    const char* name;
    PlazaHttpResponse reply;
    qint64 maxBytes;
    CallOutcome expected;
    bool cookieSurvives;
};

// The body is exactly the given number of bytes, which lets a row sit right on the limit or one
// byte past it.
PlazaHttpResponse file(qint64 size, const QByteArray& type = "application/pdf") {
    return PlazaHttpResponse::raw(200, type, QByteArray(size, 'x'));
}

TEST(Download, OutcomesAtTheSizeLimitAndOnFailures) {
    using R = PlazaHttpResponse;
    // The limit is inclusive: 1000 bytes pass with a limit of 1000 and 1001 fail, while a limit of
    // 0 refuses even one byte. An empty body is still a file. Of the failures, only 401 drops the
    // sign-in.
    const DownloadCase cases[] = {
        {"exactly the limit", file(1000), 1000, ok(), true},
        {"one byte over the limit", file(1001), 1000, server("Could not download this file."), true},
        {"empty file", file(0), 1000, ok(), true},
        {"zero limit", file(1), 0, server("Could not download this file."), true},
        {"far over the limit", file(4 << 20), 1000, server("Could not download this file."), true},
        {"html with 200 is no sign-out", R::raw(200, "text/html", "<html>"), 1000, server("Could not download this file."), true},
        {"401 signs out", R::error(401, "Sign in."), 1000, signedOut(), false},
        {"404 with error text", R::error(404, "This file was removed."), 1000, server("This file was removed."), true},
        {"404 with empty error text", R::error(404, ""), 1000, server("Could not download this file."), true},
        {"206 is not a file", R::raw(206, "application/pdf", "xx"), 1000, server("Could not download this file."), true},
        {"redirect on the host to another path", R::redirect(302, "/elsewhere"), 1000, invalid(), true},
        {"redirect to another host not followed", R::redirect(302, "https://elsewhere.invalid/f"), 1000,
         server("Could not download this file."), true},
    };
    for (const DownloadCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets a new client, because the 401 row loses its cookie and session and would
        // spoil the rows after it.
        PlazaTestClient c;
        c.signIn();
        c.badge.setLabel(QStringLiteral("2"));
        c.server.pushFault(k.reply);
        QByteArray bytes;
        // The assignment happens only if the download returns; when it throws, bytes stays empty,
        // so the content is compared for successful rows only.
        const CallOutcome got = outcomeOf([&] { bytes = runTask(c.api.downloadFile(QStringLiteral("/api/files/f-1"), k.maxBytes)); });
        EXPECT_EQ(got, k.expected);
        if (got.kind == "ok") {
            EXPECT_EQ(bytes, k.reply.body);
        }
        EXPECT_EQ(c.store.token().has_value(), k.cookieSurvives);
        EXPECT_EQ(c.api.session().has_value(), k.cookieSurvives);
    }
}

TEST(Download, SendsOnlyTheCookieAndNeedsNoSession) {
    PlazaTestClient c;
    // The second argument leaves the client with a cookie but no session, and the download must
    // still work.
    c.signIn(QStringLiteral("cookie-1"), std::nullopt);
    c.server.pushFault(file(3));
    // The space becomes %20 before it joins the path, and the three-byte body fits the limit of
    // 10.
    EXPECT_EQ(runTask(c.api.downloadFile(QStringLiteral("/api/files/") + PlazaAPI::urlPiece(QStringLiteral("a b")), 10)), "xxx");
    const PlazaHttpRequest r = c.server.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/files/a%20b");
    EXPECT_EQ(r.header("cookie"), "plaza_session=cookie-1");
    EXPECT_FALSE(r.hasHeader("accept"));
    EXPECT_FALSE(r.hasHeader("x-csrf-token"));
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(Download, WithoutCookieFailsBeforeSendingAndKeepsSession) {
    PlazaTestClient c;
    // The reverse of the test above: a session is set but no cookie is stored. The outcome is the
    // same as for a 401, yet the session stays, because no server has refused it.
    c.api.setSession(testSession());
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.downloadFile(QStringLiteral("/api/files/x"), 10)); }), signedOut());
    EXPECT_TRUE(c.api.session().has_value());
    EXPECT_EQ(c.server.requestCount(), 0);
}

}  // namespace
