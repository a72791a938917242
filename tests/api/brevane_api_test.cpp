/*
 * Tests how the client fetches a Brevane hand-off code and how it keeps a Brevane session in the
 * keyring. The hand-off tests run the call against a loopback server, either with a fixed reply or
 * with the sandbox, and turn the result into text so that successes and failures compare alike.
 * The store tests save, load and remove sessions in a fake keyring. The two meet at logout, which
 * must delete the stored session of the user who signs out, so the last test pins the service and
 * account names used on both sides.
 */
#include "api/brevane.h"
#include "api/session_ops.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

namespace {

const QString path = QStringLiteral("/api/google/brevane/native-code");

// The error a call failed with, as text ("ok" when it succeeded).
template <class F> QString outcome(F&& call) {
    // The message is kept for server errors because callers show it; the two other kinds listed
    // are told apart by name. A PlazaAPIError of a kind not listed, or an exception of another
    // type, falls through to "other", so no exception escapes into the test.
    try {
        call();
        return QStringLiteral("ok");
    } catch (const PlazaAPIError& e) {
        switch (e.kind()) {
        case PlazaAPIError::Kind::invalidResponse: return QStringLiteral("invalidResponse");
        case PlazaAPIError::Kind::signedOut: return QStringLiteral("signedOut");
        case PlazaAPIError::Kind::server: return QStringLiteral("server: ") + e.message();
        }
    } catch (...) {
    }
    return QStringLiteral("other");
}

TEST(BrevaneHandoff, PostsAnEmptyObjectAndReturnsTheCode) {
    PlazaTestClient c;
    // 32 letters plus 6 more make 38 characters, inside the accepted 32 to 128, and the tail
    // brings in both punctuation marks and the ends of the digit and capital ranges.
    const QString code = QString(32, u'x') + QStringLiteral("_-09AZ");
    c.server.route("POST", path, [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"code", code}, {"expires_in", 60}});
    });
    c.signIn();
    EXPECT_EQ(runTask(brevaneHandoffCode(c.api)), code);
    ASSERT_EQ(c.server.requestCount(), 1);
    const PlazaHttpRequest r = c.server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, path.toUtf8());
    // Compared as raw bytes: the call has no arguments but still posts an empty JSON object, not
    // an empty body.
    EXPECT_EQ(r.body, "{}");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("x-csrf-token"), "test-csrf");
    EXPECT_EQ(r.header("cookie"), "plaza_session=test-cookie");
}

TEST(BrevaneHandoff, RepliesAndTheirOutcomes) {
    struct Case {
        const char* name;
        QJsonObject reply;
        QString expected;  // "ok" or the failure
    };
    // Lengths are tried on both sides of each limit: 31 fails, 32 and 128 pass, 129 fails.
    // expires_in may be absent or null. An "error" key in a 200 reply wins over the missing code
    // and reaches the caller as a server error with its own text, not as invalidResponse.
    const Case cases[] = {
        {"32 characters", {{"code", QString(32, u'a')}}, "ok"},
        {"128 characters", {{"code", QString(128, u'a')}, {"expires_in", 60}}, "ok"},
        {"expires_in null", {{"code", QString(40, u'a')}, {"expires_in", QJsonValue::Null}}, "ok"},
        {"31 characters", {{"code", QString(31, u'a')}}, "invalidResponse"},
        {"129 characters", {{"code", QString(129, u'a')}}, "invalidResponse"},
        {"an equals sign", {{"code", QString(40, u'a') + u'='}}, "invalidResponse"},
        {"a dot", {{"code", QString(20, u'a') + u'.' + QString(20, u'a')}}, "invalidResponse"},
        {"empty", {{"code", ""}}, "invalidResponse"},
        {"no code", {{"expires_in", 60}}, "invalidResponse"},
        {"code not text", {{"code", 12345}}, "invalidResponse"},
        {"an error in a 200 reply", {{"error", "Connect Google to use Brevane."}},
         "server: Connect Google to use Brevane."},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new client for each row, so that routes, session and recorded requests do not carry
        // over.
        PlazaTestClient c;
        c.server.route("POST", path, [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(tc.reply); });
        c.signIn();
        QString got;
        EXPECT_EQ(outcome([&] { got = runTask(brevaneHandoffCode(c.api)); }), tc.expected);
        if (tc.expected == u"ok") {
            EXPECT_EQ(got, tc.reply.value("code").toString());
        }
    }
}

TEST(BrevaneHandoff, ServiceFailuresReachTheCaller) {
    PlazaTestClient c;
    c.server.route("POST", path, [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::error(409, QStringLiteral("Brevane is not set up for this account."));
    });
    c.signIn();
    EXPECT_EQ(outcome([&] { runTask(brevaneHandoffCode(c.api)); }),
              QStringLiteral("server: Brevane is not set up for this account."));

    // Without a session (no CSRF token) nothing is sent.
    PlazaTestClient signedOut;
    // The cookie is there but the session, which holds the CSRF token, is not. The call must stop
    // with signedOut before it reaches the network.
    signedOut.signIn(QStringLiteral("cookie"), std::nullopt);
    EXPECT_EQ(outcome([&] { runTask(brevaneHandoffCode(signedOut.api)); }), QStringLiteral("signedOut"));
    EXPECT_EQ(signedOut.server.requestCount(), 0);
}

TEST(BrevaneHandoff, SandboxGivesSignedInUsersAWellFormedCode) {
    PlazaTestClient c;
    PlazaSandboxState& sandbox = c.server.installSandbox();
    // The sandbox looks up the user and the CSRF token by cookie, so both maps need the same
    // cookie that the client signs in with below.
    sandbox.sessions.insert("sandbox-cookie", QStringLiteral("u-1"));
    sandbox.csrf.insert("sandbox-cookie", "sandbox-csrf");
    c.signIn(QStringLiteral("sandbox-cookie"), testSession(QStringLiteral("u-1"), QStringLiteral("sandbox-csrf")));
    QString first;
    ASSERT_EQ(outcome([&] { first = runTask(brevaneHandoffCode(c.api)); }), QStringLiteral("ok"));
    EXPECT_TRUE(isWellFormedBrevaneCode(first));
    EXPECT_NE(runTask(brevaneHandoffCode(c.api)), first) << "each code is new";

    // A stale cookie: the sandbox answers 401 and the client signs out.
    c.signIn(QStringLiteral("stale"), testSession(QStringLiteral("u-1"), QStringLiteral("sandbox-csrf")));
    EXPECT_EQ(outcome([&] { runTask(brevaneHandoffCode(c.api)); }), QStringLiteral("signedOut"));
    // The 401 must also clear the local session, not just fail the call.
    EXPECT_FALSE(c.api.session().has_value());
}

TEST(BrevaneCloudStore, KeepsTheSessionUnderItsIdentity) {
    FakeKeyring keyring;
    BrevaneCloudKeychainStore store = BrevaneCloudKeychainStore::forUser(keyring, QStringLiteral("u-1"));
    EXPECT_EQ(store.account(), QStringLiteral("brevane_session:u-1"));
    EXPECT_EQ(runTask(store.load()), std::nullopt);

    BrevaneCloudSession session{QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("2026-12-17T01:00:00Z"),
                                {QStringLiteral("ana@halvorn.example"), QStringLiteral("Ana")}};
    EXPECT_TRUE(runTask(store.save(session)));
    ASSERT_TRUE(keyring.contains(QStringLiteral("co.halvorn.quill-plaza.brevane-cloud"), QStringLiteral("brevane_session:u-1")));
    // Still one item after the second save too: saving again under the same account replaces the
    // item, so no old access token is left beside the new one.
    EXPECT_EQ(keyring.itemCount(), 1);
    EXPECT_EQ(runTask(store.load()), session);

    session.accessToken = QStringLiteral("at2");
    EXPECT_TRUE(runTask(store.save(session)));
    EXPECT_EQ(keyring.itemCount(), 1);
    EXPECT_EQ(runTask(store.load()), session);

    runTask(store.remove());
    EXPECT_EQ(keyring.itemCount(), 0);
    runTask(store.remove());  // removing a missing item is quiet
    EXPECT_EQ(runTask(store.load()), std::nullopt);
}

TEST(BrevaneCloudStore, UnreadableOrRefusedItemsAreReportedAsNone) {
    FakeKeyring keyring;
    BrevaneCloudKeychainStore store(keyring, QStringLiteral("brevane_session:u-2"));
    // Valid JSON that lacks the other session fields loads as none, just like text that is not
    // JSON.
    keyring.setItem(BrevaneCloudIdentity::service, store.account(), "{\"accessToken\":\"only\"}");
    EXPECT_EQ(runTask(store.load()), std::nullopt);
    keyring.setItem(BrevaneCloudIdentity::service, store.account(), "not json");
    EXPECT_EQ(runTask(store.load()), std::nullopt);

    keyring.failWrites = true;
    // A refused write is reported through the false result and does not throw; a refused remove,
    // below, gives the caller no sign at all.
    EXPECT_FALSE(runTask(store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("e"), {}})));
    keyring.failRemoves = true;
    runTask(store.remove());  // not reported
}

TEST(BrevaneCloudStore, SignOutRemovesOnlyTheSignedOutUsersItem) {
    PlazaTestClient c;
    c.server.route("POST", "/api/logout", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    const BrevaneCloudSession session{QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("e"),
                                      {QStringLiteral("a@b.test"), QStringLiteral("A")}};
    ASSERT_TRUE(runTask(BrevaneCloudKeychainStore::forUser(c.keyring, QStringLiteral("u-1")).save(session)));
    // "u-10" begins with "u-1", so a removal that matched accounts by prefix would delete this
    // item as well.
    ASSERT_TRUE(runTask(BrevaneCloudKeychainStore::forUser(c.keyring, QStringLiteral("u-10")).save(session)));
    c.signIn(QStringLiteral("cookie"), testSession(QStringLiteral("u-1")));

    runTask(c.api.logout());
    EXPECT_EQ(runTask(BrevaneCloudKeychainStore::forUser(c.keyring, QStringLiteral("u-1")).load()), std::nullopt);
    EXPECT_EQ(runTask(BrevaneCloudKeychainStore::forUser(c.keyring, QStringLiteral("u-10")).load()), session);
}

// Logout takes these names from the plaza namespace and the store takes them from
// BrevaneCloudIdentity. If the two drifted apart, logout would look for another item and leave the
// session in the keyring.
TEST(BrevaneCloudIdentity, SignOutUsesTheSameIdentity) {
    EXPECT_EQ(QString::fromLatin1(plaza::brevaneCloudService), BrevaneCloudIdentity::service);
    EXPECT_EQ(plaza::brevaneCloudAccount(QStringLiteral("u-7")), BrevaneCloudIdentity::account(QStringLiteral("u-7")));
}

}  // namespace
