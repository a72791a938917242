// Session restore and the user's own sign-out.
#include "api/session_ops.h"
#include "api_test_util.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Checks how PlazaAPI restores its session from the service and how signing out clears what is
// kept on the computer. Replies are queued with pushFault or fixed with route, the operation runs,
// and the tests then look at the published session, the stored cookie, the keyring, the badge and
// the text size in QSettings. A refresh that fails keeps the session unless the service answers
// 401, while logout clears local state whatever the service replies. QSettings is shared between
// tests, so those that store a text size remove it at the end.
const QString kBrevane = QString::fromLatin1(plaza::brevaneCloudService);

// Extra members are inserted after the defaults, so a repeated key replaces its default: passing a
// name of "Maren H." changes the name, while text_size is simply added.
QJsonObject sessionJson(const QJsonObject& extra = {}) {
    QJsonObject o{{"id", "u-1"}, {"name", "Maren"}, {"email", "maren@halvorn.example"}, {"csrf", "c-1"}, {"apps", QJsonArray{"Home"}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

TEST(RefreshSession, PublishesTheSessionAndCopiesTheTextSize) {
    QSettings().remove(QLatin1String(plaza::textSizeKey));
    PlazaTestClient c;
    // A cookie without a session is the state at start, before the first refresh.
    c.signIn(QStringLiteral("cookie"), std::nullopt);
    int changes = 0;
    // Connected after signIn, so only the change made by the refresh is counted.
    QObject::connect(&c.api, &PlazaAPI::sessionChanged, [&] { ++changes; });

    c.server.pushFault(PlazaHttpResponse::json(sessionJson({{"text_size", "larger"}})));
    const PlazaSession s = runTask(c.api.refreshSession());
    EXPECT_EQ(s.csrf, "c-1");
    EXPECT_EQ(c.api.session(), s);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QSettings().value(QLatin1String(plaza::textSizeKey)).toString(), "larger");
    EXPECT_EQ(c.server.requests().first().path, "/api/session");
    // The csrf value arrives with this very reply, so the request has to work without it.
    EXPECT_FALSE(c.server.requests().first().hasHeader("x-csrf-token"));

    c.server.pushFault(PlazaHttpResponse::json(sessionJson({{"name", "Maren H."}})));
    runTask(c.api.refreshSession());
    EXPECT_EQ(QSettings().value(QLatin1String(plaza::textSizeKey)).toString(), "larger") << "absent text size keeps the preference";
    EXPECT_EQ(c.api.session()->name, "Maren H.");

    // A reply that does not decode leaves the published session as it was.
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}}));
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.refreshSession()); }), invalid());
    EXPECT_EQ(c.api.session()->name, "Maren H.");
    QSettings().remove(QLatin1String(plaza::textSizeKey));
}

TEST(RefreshSession, WithoutCookieOrWithLostSession) {
    PlazaTestClient c;
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.refreshSession()); }), signedOut());
    // Without a cookie the refresh gives up before sending anything, with the same outcome as a
    // 401.
    EXPECT_EQ(c.server.requestCount(), 0);
    c.signIn();
    c.server.pushFault(PlazaHttpResponse::error(401, "Sign in."));
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.refreshSession()); }), signedOut());
    // A 401 also drops the stored cookie, so it is not tried again.
    EXPECT_FALSE(c.store.token().has_value());
}

// One way a sign-out can go. arrange sets up the service's answer, and sessionLoaded tells whether
// a session was published before the sign-out.
struct LogoutCase {
    const char* name;
    std::function<void(PlazaTestClient&)> arrange;
    bool sessionLoaded;
    // A negative number leaves the count unchecked, zero demands that nothing was sent, and a
    // positive number also has the first request inspected.
    int requestsExpected;
};

TEST(Logout, AlwaysClearsEverythingOnThisComputer) {
    const LogoutCase cases[] = {
        {"service accepts", [](PlazaTestClient& c) { c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"ok", true}})); }, true, 1},
        {"service fails with 500", [](PlazaTestClient& c) { c.server.pushFault(PlazaHttpResponse::error(500, "Down.")); }, true, 1},
        {"service answers html", [](PlazaTestClient& c) { c.server.pushFault(PlazaHttpResponse::raw(200, "text/html", "<html>")); }, true, 1},
        {"network down",
         [](PlazaTestClient& c) {
             PlazaHttpResponse drop;
             drop.dropConnection = true;
             // A route drops each attempt, however many are made, which is why this case leaves
             // the count open with -1.
             c.server.route("POST", "/api/logout", [drop](const PlazaHttpRequest&) { return drop; });
         },
         true, -1},
        {"no session loaded", [](PlazaTestClient&) {}, false, 0},
    };
    for (const LogoutCase& k : cases) {
        SCOPED_TRACE(k.name);
        PlazaTestClient c;
        // The cookie is there in each case; only the loaded session differs.
        c.signIn(QStringLiteral("cookie"), k.sessionLoaded ? std::optional(testSession(QStringLiteral("u-1"))) : std::nullopt);
        c.keyring.setItem(kBrevane, QStringLiteral("brevane_session:u-1"), "mine");
        // The name u-10 begins with u-1, so removing items by prefix instead of by exact name
        // would delete another user's item and fail the last check.
        c.keyring.setItem(kBrevane, QStringLiteral("brevane_session:u-10"), "someone else's");
        c.badge.setLabel(QStringLiteral("5"));
        k.arrange(c);
        EXPECT_NO_THROW(runTask(c.api.logout()));
        // The store forgets the token at once but removes the keyring item later, so flush has to
        // finish before the keyring is checked.
        runTask(c.store.flush());
        if (k.requestsExpected >= 0) {
            EXPECT_EQ(c.server.requestCount(), k.requestsExpected);
        }
        if (k.requestsExpected > 0) {
            const PlazaHttpRequest r = c.server.requests().first();
            EXPECT_EQ(r.path, "/api/logout");
            EXPECT_EQ(r.body, "{}");
            EXPECT_EQ(r.header("x-csrf-token"), "test-csrf");
        }
        EXPECT_FALSE(c.store.token().has_value());
        EXPECT_FALSE(c.keyring.contains(NativeSessionStore::service, NativeSessionStore::account));
        EXPECT_FALSE(c.api.session().has_value());
        EXPECT_EQ(c.badge.label(), "");
        // The item is named after the user id, which comes from the session. With a session loaded
        // it must be gone; without one the id is unknown and the item stays.
        EXPECT_EQ(c.keyring.contains(kBrevane, QStringLiteral("brevane_session:u-1")), !k.sessionLoaded);
        EXPECT_TRUE(c.keyring.contains(kBrevane, QStringLiteral("brevane_session:u-10")));
    }
}

TEST(Logout, WithoutAnyCookieStillClearsTheSession) {
    PlazaTestClient c;
    // A session without a cookie: there is nothing to sign out at the service, so no request is
    // expected.
    c.api.setSession(testSession(QStringLiteral("u-7")));
    c.keyring.setItem(kBrevane, QStringLiteral("brevane_session:u-7"), "x");
    c.keyring.failRemoves = true;  // a keyring that refuses is no failure either
    EXPECT_NO_THROW(runTask(c.api.logout()));
    EXPECT_EQ(c.server.requestCount(), 0);
    EXPECT_FALSE(c.api.session().has_value());
}

TEST(SandboxSession, AppearanceAndSignedOutUsers) {
    PlazaTestClient c;
    c.signInSandbox(QStringLiteral("u-4"));
    ASSERT_TRUE(c.api.session().has_value());
    EXPECT_EQ(c.api.session()->name, "Daniel Okafor");
    EXPECT_FALSE(c.api.session()->background.has_value());
    const auto saved = runTask(c.api.request<PlazaAppearanceSaved>(QStringLiteral("/api/appearance"), "POST",
                                                                   QJsonObject{{"accent", "green"}, {"only_if_unset", true}}));
    // Only the accent was sent, but the reply also names the background, as auto because none was
    // set.
    EXPECT_EQ(saved.background, "auto");
    EXPECT_EQ(saved.accent, "orange") << "only_if_unset keeps the account's accent";
    const auto size = runTask(c.api.request<PlazaAppearanceSaved>(QStringLiteral("/api/appearance"), "POST",
                                                                  QJsonObject{{"text_size", "large"}}));
    EXPECT_EQ(size.text_size, "large");
    // Reading the session again shows that the size was stored on the account and not just echoed.
    EXPECT_EQ(runTask(c.api.refreshSession()).text_size, "large");
    QSettings().remove(QLatin1String(plaza::textSizeKey));

    // A failing server keeps the session.
    c.server.pushFault(PlazaHttpResponse::raw(502, "text/html", "<html>"));
    // The body is HTML with no error message to take from it, so the text is built from the status
    // code.
    EXPECT_EQ(outcomeOf([&] { runTask(c.api.refreshSession()); }), server("Quill Plaza returned HTTP 502."));
    EXPECT_TRUE(c.api.session().has_value());
}

}  // namespace
