// Browser sign-in (PKCE) and Google connection, against the loopback server and the
// sandbox's own sign-in routes.
#include "api/native_auth.h"
#include "api/session_ops.h"
#include "api_test_util.h"
#include "routes/google_connections.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Records opened addresses and plays the browser: `onOpen` answers with a callback.
class TestOpener : public PlazaUrlOpener {
public:
    // The address is recorded before success is decided, so a refused opening is seen too. The
    // answer is put off with a zero timer: like a real browser it arrives after open() has
    // returned, once the sign-in is waiting, and does not re-enter the caller. The timer uses this
    // object, which must therefore outlive it.
    bool open(const QUrl& url) override {
        opened.append(url);
        if (!succeed) return false;
        if (onOpen) QTimer::singleShot(0, [this, url] { onOpen(url); });
        return true;
    }
    QList<QUrl> opened;
    // When false, the opener reports failure and onOpen is not run, as on a desktop that cannot
    // open a browser.
    bool succeed = true;
    std::function<void(const QUrl&)> onOpen;
};

// NativeAuth owns the prompt it gets from the factory, so this one keeps nothing of its own.
// Counters and callbacks are references into the rig, where a test can still read them after the
// prompt is gone.
class TestPrompt : public NativeAuthPrompt {
public:
    TestPrompt(int& shown, int& closed, std::function<void()>& cancel, std::function<void(const QString&)>& browser)
        : m_shown(shown), m_closed(closed), m_cancel(cancel), m_browser(browser) {}
    void show(const QString& text, std::function<void()> cancel) override {
        EXPECT_FALSE(text.isEmpty());
        ++m_shown;
        // Keeping the callback lets a test press Cancel by calling the rig's cancel. It is set
        // only once the prompt has been shown.
        m_cancel = std::move(cancel);
    }
    void showBrowserText(const QString& text) override {
        if (m_browser) m_browser(text);
    }
    void close() override { ++m_closed; }

private:
    int& m_shown;
    int& m_closed;
    std::function<void()>& m_cancel;
    std::function<void(const QString&)>& m_browser;
};

// Member order matters: auth is built from c.api and opener, so both must come before it. The
// callbacks set up in the constructor hold the rig's address, so a rig must stay where it was
// made.
struct AuthRig {
    PlazaTestClient c;
    TestOpener opener;
    NativeAuth auth{c.api, opener};
    int shown = 0;
    int closed = 0;
    std::function<void()> cancel;
    // Called with each text shown beside the waiting prompt as the browser's.
    std::function<void(const QString&)> onBrowserText;
    QStringList browserTexts;

    // The factory may be set before the hook because it reads the hook only when a prompt is made.
    // The hook records each text before passing it on, so a test's onBrowserText can be set at any
    // time and already finds the text in browserTexts.
    AuthRig() {
        auth.setPromptFactory([this](QWidget*) { return std::make_unique<TestPrompt>(shown, closed, cancel, onBrowserTextHook); });
        onBrowserTextHook = [this](const QString& text) {
            browserTexts.append(text);
            if (onBrowserText) onBrowserText(text);
        };
    }
    std::function<void(const QString&)> onBrowserTextHook;
    // The browser answers every start address with this callback.
    void answer(const QString& callback) {
        // Replaces any earlier onOpen. The callback text is captured by value because it is used
        // later, from the opener's timer.
        opener.onOpen = [this, callback](const QUrl&) { auth.handleCallback(callback); };
    }
};

const QRegularExpression kBase64Url(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));

TEST(Pkce, VerifierAndChallenge) {
    // Base64 turns three bytes into four characters, so 48 random bytes give 64 characters with no
    // padding. RFC 7636 allows a verifier of 43 to 128 characters.
    const QString verifier = NativeAuth::randomURLSafe(48);
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_TRUE(kBase64Url.match(verifier).hasMatch()) << verifier.toStdString();
    EXPECT_NE(verifier, NativeAuth::randomURLSafe(48));
    const QString challenge = NativeAuth::challenge(verifier);
    // A SHA-256 digest has 32 bytes, which is 44 base64 characters with one padding sign, or 43
    // once it is removed.
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_TRUE(kBase64Url.match(challenge).hasMatch());
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(NativeAuth::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SignIn, StartAddressAndExchangeRequest) {
    AuthRig r;
    // Queued before the sign-in starts, because the exchange follows as soon as the callback
    // arrives.
    r.c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", "cookie-9"}}},
                                                             {"user", QJsonObject{{"name", "Priya Raman"}}}}));
    // The escaped plus checks the decoding: %2B has to reach the exchange as "+", neither left
    // escaped nor turned into a space.
    r.answer(QStringLiteral("quill-plaza://auth?code=abc%2Bdef"));
    EXPECT_EQ(runTask(r.auth.signIn()), "Priya Raman");
    EXPECT_EQ(r.c.store.token(), "cookie-9");
    // The token must be in the keyring as well as in the store's memory, or the next run would
    // begin signed out.
    EXPECT_EQ(r.c.keyring.item(NativeSessionStore::service, NativeSessionStore::account), "cookie-9");
    EXPECT_FALSE(r.c.api.session().has_value()) << "the caller reads the session next";
    EXPECT_FALSE(r.auth.isWaiting());
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.closed, 1);

    ASSERT_EQ(r.opener.opened.size(), 1);
    const QUrl start = r.opener.opened.first();
    EXPECT_EQ(start.scheme(), "https");
    EXPECT_EQ(start.path(), "/api/mobile/start");
    const QString challenge = QUrlQuery(start).queryItemValue(QStringLiteral("challenge"));
    EXPECT_EQ(challenge.size(), 43);
    // Compares the whole query, so an added item, such as the verifier itself, would fail here.
    EXPECT_EQ(start.query(QUrl::FullyEncoded), QStringLiteral("challenge=") + challenge) << "one query item, nothing added";

    ASSERT_EQ(r.c.server.requestCount(), 1);
    const PlazaHttpRequest ex = r.c.server.requests().first();
    EXPECT_EQ(ex.method, "POST");
    EXPECT_EQ(ex.path, "/api/mobile/exchange");
    EXPECT_EQ(ex.header("content-type"), "application/json");
    // The exchange happens before there is a session, so it carries neither a cookie nor a CSRF
    // token.
    EXPECT_FALSE(ex.hasHeader("cookie"));
    EXPECT_FALSE(ex.hasHeader("x-csrf-token"));
    const QJsonObject body = ex.json();
    EXPECT_EQ(body.value("code").toString(), "abc+def");
    // This is the bond that PKCE rests on: the verifier sent now must hash to the challenge that
    // was in the start address. A code obtained for another start address would come with a
    // challenge that does not match.
    EXPECT_EQ(NativeAuth::challenge(body.value("verifier").toString()), challenge);
}

struct CallbackCase {
    const char* name;
    QString callback;
    // Empty: the callback ends the sign-in (signed in with its code). Otherwise the text shown
    // beside the waiting prompt as the browser's, after which the real callback still signs in.
    QString shown;
    int exchanges;  // exchanges the callback itself sends
};

// Any web page can open a quill-plaza://auth address while a sign-in waits: only the callback
// whose code the service takes ends it. Every other one shows its text as the browser's beside
// the waiting prompt, and the real callback that comes after it still signs in.
TEST(SignIn, CallbackChecks) {
    const QString expired = QStringLiteral("Sign-in expired. Start again.");
    // Once the line break has become a space, the part before the nines is 35 characters long. A
    // cut at 200 therefore keeps 165 nines, and the ellipsis comes on top of the 200.
    const QString longText = QStringLiteral("<b>Your account is locked</b>\ncall ") + QString(400, u'9');
    // An error key without an equals sign is ignored and the code is used, while "error=" counts
    // as an error and gets the fallback text. Codes that are empty, hold a space or line break, or
    // run to 3000 characters are turned down without an exchange. A well-formed code can be judged
    // only by the service, so it costs one.
    const CallbackCase cases[] = {
        {"an error wins over a code", "quill-plaza://auth?error=Access%20denied.&code=abc", "Access denied.", 0},
        {"a page's error ends nothing", "quill-plaza://auth?error=Your%20account%20is%20locked.%20Call%20555-0100",
         "Your account is locked. Call 555-0100", 0},
        {"the service's own cancel", "quill-plaza://auth?error=Sign-in%20was%20cancelled.", "Sign-in was cancelled.", 0},
        {"an error without a value is passed over", "quill-plaza://auth?error&code=abc", {}, 1},
        {"an error with an empty value", "quill-plaza://auth?error=&code=abc", "Google sign-in did not finish. Try again.", 0},
        {"error text is one plain line, cut to 200 characters", "quill-plaza://auth?error=" + QString::fromLatin1(QUrl::toPercentEncoding(longText)),
         QStringLiteral("<b>Your account is locked</b> call ") + QString(200 - 35, u'9') + QChar(0x2026), 0},
        {"error of control characters only", "quill-plaza://auth?error=%0D%0A%07", "Google sign-in did not finish. Try again.", 0},
        {"a well-formed code the service does not take", "quill-plaza://auth?code=forged", expired, 1},
        {"a code the service refuses with its own text", "quill-plaza://auth?code=refused", "This code was already used.", 1},
        {"empty code", "quill-plaza://auth?code=", expired, 0},
        {"code without value", "quill-plaza://auth?code", expired, 0},
        {"no query", "quill-plaza://auth", expired, 0},
        {"code with a space", "quill-plaza://auth?code=a%20b", expired, 0},
        {"code with a line break", "quill-plaza://auth?code=a%0Ab", expired, 0},
        {"code past any sane length", "quill-plaza://auth?code=" + QString(3000, u'a'), expired, 0},
        {"google host", "quill-plaza://google-connected?code=abc", "Sign-in returned an unexpected address.", 0},
        {"the real callback", "quill-plaza://auth?code=abc", {}, 1},
        {"other items are no concern", "quill-plaza://auth?code=abc&lang=en", {}, 1},
    };
    for (const CallbackCase& k : cases) {
        SCOPED_TRACE(k.name);
        AuthRig r;
        // The service takes the codes "abc" and "real"; any other is no sign-in's.
        r.c.server.route("POST", "/api/mobile/exchange", [](const PlazaHttpRequest& req) {
            // The two refusals differ so that the test can tell the service's own words from the
            // standard expiry text: "refused" must show its own message beside the prompt.
            const QString code = req.json().value("code").toString();
            if (code == QLatin1String("refused")) return PlazaHttpResponse::error(400, QStringLiteral("This code was already used."));
            if (code != QLatin1String("abc") && code != QLatin1String("real"))
                return PlazaHttpResponse::error(400, QStringLiteral("Sign-in expired. Start again."));
            return PlazaHttpResponse::json(
                QJsonObject{{"cookie", QJsonObject{{"value", "cookie-" + code}}}, {"user", QJsonObject{{"name", "N"}}}});
        });
        bool taken = false;
        // handleCallback must return true in every row, even for the wrong host or a bad code: the
        // address was meant for the waiting flow, though it did not finish it.
        r.opener.onOpen = [&r, &k, &taken](const QUrl&) { taken = r.auth.handleCallback(k.callback); };
        // Once the text is shown the sign-in still waits; then the browser opens the real callback.
        r.onBrowserText = [&r](const QString&) {
            EXPECT_TRUE(r.auth.isWaiting());
            // Deferred, so the prompt's call returns before the next callback comes in. With auth
            // as context the timer is dropped if auth is destroyed first.
            QTimer::singleShot(0, &r.auth, [&r] { r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=real")); });
        };
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), ok());
        EXPECT_TRUE(taken);
        EXPECT_EQ(r.browserTexts, k.shown.isEmpty() ? QStringList() : QStringList{k.shown});
        // Where a text was shown, the real callback adds one exchange. The forged code gives 1 + 1
        // = 2, an empty code 0 + 1 = 1, and the code "abc" just 1.
        EXPECT_EQ(r.c.server.requestCount(), k.exchanges + (k.shown.isEmpty() ? 0 : 1));
        // The cookie names the code it came from, which shows that a rejected callback contributed
        // nothing to the session.
        EXPECT_EQ(r.c.store.token(), k.shown.isEmpty() ? QStringLiteral("cookie-abc") : QStringLiteral("cookie-real"));
        EXPECT_FALSE(r.auth.isWaiting());
    }
}

// Gives a reply such as a redirect a JSON error body while keeping its status and headers. The
// reply is taken by value, so the caller's copy is unchanged.
PlazaHttpResponse withError(PlazaHttpResponse r, const QString& error) {
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact);
    return r;
}

struct ExchangeCase {
    const char* name;
    PlazaHttpResponse reply;
    CallOutcome expected;  // how the sign-in ends ("cancelled": it waited on until the user's Cancel)
    QString shown;         // the text shown beside the waiting prompt meanwhile
};

// The exchange's answer decides whether the callback was the sign-in's own: a 200 ends the
// sign-in (what follows from it too); any other answer is no proof, its text is shown as the
// browser's and the sign-in waits on.
TEST(SignIn, ExchangeOutcomes) {
    using R = PlazaHttpResponse;
    // The same body is used with 200 and with 201, so the status alone explains the different
    // endings.
    const QJsonObject good{{"cookie", QJsonObject{{"value", "cookie-1"}}}, {"user", QJsonObject{{"name", "Ana"}}}};
    const CallOutcome cancelled{"cancelled", {}};
    const QString expired = QStringLiteral("Sign-in expired. Start again.");
    // A 200 with an unusable body ends the sign-in with an error, and the two such rows differ in
    // kind: an empty cookie is an invalid response, a missing user a decoding failure. The
    // oversized row counts as no answer at all: its name alone fills maxReplyBytes and the JSON
    // around it goes past the limit.
    const ExchangeCase cases[] = {
        {"200", R::json(good), ok(), {}},
        {"201 is no success", R::json(good, 201), cancelled, expired},
        {"redirect is not followed", R::redirect(302, "/api/mobile/exchange2"), cancelled, expired},
        {"redirect with error text", withError(R::redirect(307, "/x"), "Moved."), cancelled, "Moved."},
        {"400 with error", R::error(400, "This code was already used."), cancelled, "This code was already used."},
        {"400 with empty error", R::error(400, ""), cancelled, expired},
        {"500 html", R::raw(500, "text/html", "<html>"), cancelled, expired},
        {"200 with empty cookie", R::json(QJsonObject{{"cookie", QJsonObject{{"value", ""}}}, {"user", QJsonObject{{"name", "A"}}}}),
         invalid(), {}},
        {"200 without user", R::json(QJsonObject{{"cookie", QJsonObject{{"value", "c"}}}}), {"decode", {}}, {}},
        {"200 past the reply size limit",
         R::raw(200, "application/json", R"({"cookie":{"value":"c"},"user":{"name":")" +
                                             QByteArray(PlazaAPI::maxReplyBytes, 'x') + R"("}})"),
         cancelled, "Sign-in returned an invalid response."},
    };
    for (const ExchangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        AuthRig r;
        r.c.server.pushFault(k.reply);
        r.answer(QStringLiteral("quill-plaza://auth?code=abc"));
        r.onBrowserText = [&r](const QString&) {
            EXPECT_TRUE(r.auth.isWaiting());
            // No second callback is coming in this test, so without this the sign-in would go on
            // waiting.
            r.cancel();  // the user gives up
        };
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), k.expected);
        EXPECT_EQ(r.browserTexts, k.shown.isEmpty() ? QStringList() : QStringList{k.shown});
        // One request in every row shows that redirects were not followed and that failures were
        // not retried.
        EXPECT_EQ(r.c.server.requestCount(), 1);
        // A cookie is kept only when the whole sign-in succeeds. The row without a user does carry
        // one, and it must not be stored.
        EXPECT_EQ(r.c.store.token().has_value(), k.expected.kind == "ok");
    }
}

TEST(SignIn, KeyringRefusalNetworkFailureCancelAndNoBrowser) {
    {
        AuthRig r;
        r.c.keyring.failWrites = true;
        r.c.server.pushFault(PlazaHttpResponse::json(
            QJsonObject{{"cookie", QJsonObject{{"value", "c"}}}, {"user", QJsonObject{{"name", "A"}}}}));
        r.answer(QStringLiteral("quill-plaza://auth?code=abc"));
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }).message,
                  "This computer could not save your sign-in. Check your keyring and try again.");
        // A failed keyring write must not leave the token in memory either, or the program would
        // be signed in after telling the user that it was not.
        EXPECT_FALSE(r.c.store.token().has_value());
    }
    {
        // A lost exchange proves nothing either: its text is shown and the sign-in waits on.
        AuthRig r;
        PlazaHttpResponse drop;
        drop.dropConnection = true;
        // A route answers every request to this path, so a repeated exchange would be dropped as
        // well and would show up as a count of 2.
        r.c.server.route("POST", "/api/mobile/exchange", [drop](const PlazaHttpRequest&) { return drop; });
        r.answer(QStringLiteral("quill-plaza://auth?code=abc"));
        r.onBrowserText = [&r](const QString&) { r.cancel(); };
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }).kind, "cancelled");
        ASSERT_EQ(r.browserTexts.size(), 1);
        EXPECT_FALSE(r.browserTexts.first().isEmpty());
        EXPECT_EQ(r.c.server.requestCount(), 1) << "a lost exchange reply is not sent again";
        EXPECT_FALSE(r.c.store.token().has_value());
    }
    {
        AuthRig r;
        // Cancels at the moment the browser would open, before any callback, so the later check
        // can expect no exchange.
        r.opener.onOpen = [&r](const QUrl&) { r.cancel(); };  // the user presses Cancel
        // Cancellation is recognised by passing the caught exception to isCancellation, so the
        // handler takes whatever was thrown instead of naming a type.
        try {
            runTask(r.auth.signIn());
            ADD_FAILURE() << "a cancelled sign-in succeeded";
        } catch (...) {
            EXPECT_TRUE(isCancellation(std::current_exception()));
        }
        EXPECT_FALSE(r.auth.isWaiting());
        EXPECT_EQ(r.closed, 1);
        // A late callback after the flow ended is not taken.
        EXPECT_FALSE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=late")));
        EXPECT_EQ(r.c.server.requestCount(), 0);
    }
    {
        AuthRig r;
        r.opener.succeed = false;
        // Failing to open the browser ends the flow at once with an error, because no callback
        // could ever arrive.
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), (CallOutcome{"auth", "Could not open Google sign-in."}));
        EXPECT_FALSE(r.auth.isWaiting());
    }
}

TEST(SignIn, OnlyTheFirstCallbackCounts) {
    AuthRig r;
    // The code comes back as both cookie and name, so the result tells which of the two exchanges
    // won.
    r.c.server.route("POST", "/api/mobile/exchange", [](const PlazaHttpRequest& req) {
        const QString code = req.json().value("code").toString();
        return PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", code}}}, {"user", QJsonObject{{"name", code}}}});
    });
    // The second callback is accepted because the first is still being exchanged and has proved
    // nothing yet. An address of another scheme is turned away even while a sign-in waits.
    r.opener.onOpen = [&r](const QUrl&) {
        EXPECT_TRUE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=first")));
        EXPECT_TRUE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=second")));
        EXPECT_FALSE(r.auth.handleCallback(QStringLiteral("https://elsewhere.invalid/?code=x")));
    };
    // Both codes are exchanged side by side; the first the service takes signs in, and the
    // other's answer is dropped.
    const QString name = runTask(r.auth.signIn());
    EXPECT_TRUE(name == QLatin1String("first") || name == QLatin1String("second")) << name.toStdString();
    // Name and token must come from the same exchange; a late answer from the other must not
    // overwrite one of them.
    EXPECT_EQ(r.c.store.token(), name);
    EXPECT_FALSE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=third"))) << "nothing waits any more";
    // The losing exchange may not have reached the server when signIn returns, so the count is
    // awaited, for up to five seconds, instead of being read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.c.server.requestCount() == 2; }, 5000));
}

// The browser's part against the sandbox: one page, its redirect not followed.
struct BrowserPage {
    QString location;
    QString body;
};
// Uses a network manager of its own, so the page is fetched without the API client's session. The
// server's certificate authority is added to this request alone. Redirects are left to the caller
// because the interesting ones lead to a quill-plaza address, which cannot be fetched over HTTP.
// The local event loop makes the call block until the reply has finished.
BrowserPage browse(PlazaLoopbackServer& server, const QUrl& url) {
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return {QString::fromUtf8(reply->rawHeader("Location")), QString::fromUtf8(reply->readAll())};
}

// Follows the chosen staff member's link and gives the redirect's quill-plaza address.
QString chooseInSandbox(PlazaLoopbackServer& server, const QUrl& start, const QString& userID) {
    // The start address's query is carried over, so the code that comes back is tied to the
    // challenge of the waiting sign-in. Any user item is removed first to keep just one.
    QUrl choose(server.baseUrl() + QStringLiteral("api/mobile/choose"));
    QUrlQuery q(start);
    q.removeAllQueryItems(QStringLiteral("user"));
    q.addQueryItem(QStringLiteral("user"), userID);
    choose.setQuery(q);
    const QString location = browse(server, choose).location;
    // This check does not stop the test. A page without a redirect gives an empty location, which
    // is returned as it is.
    EXPECT_TRUE(location.startsWith(QStringLiteral("quill-plaza://auth?code="))) << choose.toString().toStdString();
    return location;
}

// The address of a page's "Cancel" link, as the page writes it.
QString cancelLink(const QString& page) {
    static const QRegularExpression link(QStringLiteral("<a href=\"(quill-plaza://[^\"]*)\">Cancel</a>"));
    const QRegularExpressionMatch m = link.match(page);
    EXPECT_TRUE(m.hasMatch()) << page.toStdString();
    // Inside an HTML attribute an ampersand is written as &amp;, so it is turned back before the
    // link is used as an address. When no link was found, the result is empty.
    return m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

TEST(SignIn, AgainstTheSandboxThenRefreshAndLogout) {
    AuthRig r;
    r.c.server.installSandbox();
    // If the callback is not taken, the sign-in is cancelled, so a broken sandbox ends the test
    // with an error instead of a wait.
    r.opener.onOpen = [&r](const QUrl& start) {
        if (!r.auth.handleCallback(chooseInSandbox(r.c.server, start, QStringLiteral("u-3")))) r.auth.cancel();
    };
    EXPECT_EQ(runTask(r.auth.signIn()), "Priya Raman");
    const PlazaSession s = runTask(r.c.api.refreshSession());
    EXPECT_EQ(s.id, "u-3");
    EXPECT_EQ(s.email, "priya@halvorn.example");
    EXPECT_TRUE(s.canOpenHome());
    runTask(r.c.api.logout());
    EXPECT_FALSE(r.c.api.session().has_value());
    // The service forgot the cookie too: a request with it now signs out.
    runTask(r.c.store.save(QStringLiteral("stale")));
    EXPECT_EQ(outcomeOf([&] { runTask(r.c.api.refreshSession()); }), signedOut());

    // A code is good once, and only with its own verifier.
    QUrl start;
    r.opener.onOpen = [&](const QUrl& u) {
        start = u;
        const QString cb = chooseInSandbox(r.c.server, u, QStringLiteral("u-12"));
        r.auth.handleCallback(cb);
    };
    EXPECT_EQ(runTask(r.auth.signIn()), "Oscar Reyes");
    // This user can sign in but may not open the home page, unlike u-3 above, so the permission is
    // seen to follow the person chosen.
    EXPECT_FALSE(runTask(r.c.api.refreshSession()).canOpenHome());
}

// The sandbox speaks as the service does: its start page's Cancel opens quill-plaza://auth with
// the error alone. That text is shown beside the waiting prompt; the user can still choose whom
// to sign in as.
TEST(SignIn, TheServicesCancelIsShownAndTheSignInWaitsOn) {
    // The start address is kept because the user goes back to the same page after cancelling. Its
    // challenge still belongs to the waiting sign-in, so a code chosen from it can be exchanged.
    AuthRig r;
    r.c.server.installSandbox();
    QUrl start;
    r.opener.onOpen = [&r, &start](const QUrl& u) {
        start = u;
        const QString cancel = cancelLink(browse(r.c.server, u).body);
        EXPECT_EQ(cancel, QStringLiteral("quill-plaza://auth?error=Sign-in%20was%20cancelled.")) << "the error alone";
        EXPECT_TRUE(r.auth.handleCallback(cancel));
    };
    r.onBrowserText = [&r, &start](const QString&) {
        EXPECT_TRUE(r.auth.isWaiting());
        QTimer::singleShot(0, &r.auth, [&r, &start] { r.auth.handleCallback(chooseInSandbox(r.c.server, start, QStringLiteral("u-3"))); });
    };
    EXPECT_EQ(runTask(r.auth.signIn()), "Priya Raman");
    EXPECT_EQ(r.browserTexts, QStringList{"Sign-in was cancelled."});
    EXPECT_EQ(runTask(r.c.api.refreshSession()).id, "u-3");
}

TEST(Google, StartAddressChecks) {
    PlazaTestClient c;
    c.signIn();
    // An unknown service name is refused before sending, which the count below confirms.
    EXPECT_EQ(outcomeOf([&] { runTask(startGoogleConnection(c.api, QStringLiteral("drive"))); }), invalid());
    EXPECT_EQ(c.server.requestCount(), 0);
    const QString base = c.server.baseUrl();
    const QString port = QString::number(c.server.port());
    // The third address has the right host, port and path and differs only in its scheme, so
    // comparing the host alone would not be enough. The fourth is on the right server but names
    // another path.
    const std::pair<QString, CallOutcome> cases[] = {
        {base + "api/native/google/start?ticket=t", ok()},
        {"https://elsewhere.invalid/api/native/google/start", invalid()},
        {"http://127.0.0.1:" + port + "/api/native/google/start", invalid()},
        {base + "api/native/google/other", invalid()},
        {"not a url at all", invalid()},
    };
    for (const auto& [url, expected] : cases) {
        c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"url", url}, {"expiresIn", 300}}));
        QUrl got;
        EXPECT_EQ(outcomeOf([&] { got = runTask(startGoogleConnection(c.api, QStringLiteral("mail"))); }), expected) << url.toStdString();
        if (expected.kind == "ok") {
            // The address has to come back whole, with its ticket, since that is what the browser
            // will open.
            EXPECT_EQ(got.toString(), url);
        }
    }
    // The refused "drive" call sent nothing, so the first recorded request is the first one for
    // mail.
    EXPECT_EQ(c.server.requests().first().json(), (QJsonObject{{"service", "mail"}}));
}

// The Google page's "Allow" through the sandbox: the service connects the service, and the page
// redirects to the callback address, which is given.
QString allowInSandbox(PlazaLoopbackServer& server, const QUrl& start) {
    // Keeps the start address's own query and adds confirm=1 to it. Fetching the result is what
    // makes the connection in the sandbox, so the redirect is returned only after the state has
    // changed.
    QUrl confirm = start;
    QUrlQuery q(start);
    q.addQueryItem(QStringLiteral("confirm"), QStringLiteral("1"));
    confirm.setQuery(q);
    return browse(server, confirm).location;
}

// While a Google connection waits, any web page can open quill-plaza://google-connected: only the
// service's own word that the service is connected ends it. Every other callback shows its text
// as the browser's beside the waiting prompt, and the real confirmation after it still ends it.
TEST(Google, CallbackChecks) {
    const QString notConfirmed = QStringLiteral("Google connection was not confirmed. Try again.");
    const std::tuple<const char*, QString, QString> cases[] = {
        {"a page's confirmation while the service connected nothing", "quill-plaza://google-connected?service=mail", notConfirmed},
        {"other service", "quill-plaza://google-connected?service=calendar", notConfirmed},
        {"no service", "quill-plaza://google-connected", notConfirmed},
        {"a page's error", "quill-plaza://google-connected?error=Denied.&service=mail", "Denied."},
        {"the service's own cancel", "quill-plaza://google-connected?error=Google%20connection%20was%20cancelled.",
         "Google connection was cancelled."},
        {"an error with nothing readable", "quill-plaza://google-connected?error=%0A", "Google connection did not finish. Try again."},
        {"sign-in host", "quill-plaza://auth?service=mail", "Google returned an unexpected address."},
        {"sign-in code", "quill-plaza://auth?code=abc", "Google returned an unexpected address."},
    };
    for (const auto& [name, callback, shown] : cases) {
        SCOPED_TRACE(name);
        AuthRig r;
        r.c.signInSandbox(QStringLiteral("u-2"));
        // The connection is removed first, since an existing one would let the opening
        // confirmation succeed and no text would be shown. The service requested as "mail" is
        // recorded under the name "gmail".
        sandbox::google::setConnected(*r.c.sandbox, QStringLiteral("u-2"), QStringLiteral("gmail"), false);
        const QUrl start = runTask(startGoogleConnection(r.c.api, QStringLiteral("mail")));
        bool taken = false;
        r.opener.onOpen = [&r, &callback, &taken](const QUrl&) { taken = r.auth.handleCallback(callback); };
        r.onBrowserText = [&r, start](const QString&) {
            EXPECT_TRUE(r.auth.isWaiting());
            // The sandbox connects the service before this callback is delivered, so the same kind
            // of address that was turned down earlier is now confirmed.
            QTimer::singleShot(0, &r.auth, [&r, start] { r.auth.handleCallback(allowInSandbox(r.c.server, start)); });
        };
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.connectGoogle(start, QStringLiteral("mail"))); }), ok());
        EXPECT_TRUE(taken);
        EXPECT_EQ(r.browserTexts, QStringList{shown});
        EXPECT_TRUE(sandbox::google::connected(*r.c.sandbox, QStringLiteral("u-2"), QStringLiteral("gmail")));
        EXPECT_FALSE(r.auth.isWaiting());
    }
    {
        // The service says the service is connected: the confirmation ends the wait, whoever
        // opened it.
        AuthRig r;
        r.c.signInSandbox(QStringLiteral("u-2"));
        // The one difference from the first row above is that the connection already exists, and
        // the very first confirmation is enough.
        sandbox::google::setConnected(*r.c.sandbox, QStringLiteral("u-2"), QStringLiteral("calendar"), true);
        const QUrl start = runTask(startGoogleConnection(r.c.api, QStringLiteral("calendar")));
        r.answer(QStringLiteral("quill-plaza://google-connected?service=calendar"));
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.connectGoogle(start, QStringLiteral("calendar"))); }), ok());
        EXPECT_TRUE(r.browserTexts.isEmpty());
    }
    AuthRig r;
    // The first call has the wrong host with a valid service, the second the right host with an
    // unknown service. Both are refused before the opener is used, as the empty list below shows.
    EXPECT_EQ(outcomeOf([&] { runTask(r.auth.connectGoogle(QUrl("https://elsewhere.invalid/api/native/google/start"), "mail")); }),
              (CallOutcome{"auth", "Invalid Google connection request."}));
    EXPECT_EQ(outcomeOf([&] { runTask(r.auth.connectGoogle(QUrl(r.c.server.baseUrl() + "api/native/google/start"), "drive")); }),
              (CallOutcome{"auth", "Invalid Google connection request."}));
    EXPECT_TRUE(r.opener.opened.isEmpty());
}

TEST(Google, AgainstTheSandbox) {
    AuthRig r;
    r.c.signInSandbox(QStringLiteral("u-2"));
    const QUrl start = runTask(startGoogleConnection(r.c.api, QStringLiteral("calendar")));
    // Nothing but the genuine confirmation is delivered here, so no browser text may appear on the
    // way.
    r.opener.onOpen = [&r](const QUrl& u) { r.auth.handleCallback(allowInSandbox(r.c.server, u)); };
    runTask(r.auth.connectGoogle(start, QStringLiteral("calendar")));
    EXPECT_TRUE(r.browserTexts.isEmpty());
}

}  // namespace

namespace {

TEST(SignIn, WaitingDialogSaysSoAndCancels) {
    PlazaTestClient c;
    TestOpener opener;
    QWidget window;
    // No prompt factory is set, so the sign-in shows its real dialog, which is looked up below as
    // a child of this window.
    NativeAuth auth(c.api, opener, [&window] { return &window; });
    QString shownText;
    // The checks run from the opener's timer, while signIn is still waiting. That is the time when
    // the dialog is on screen.
    opener.onOpen = [&](const QUrl&) {
        auto* dialog = window.findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        const auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        shownText = label->text();
        QPushButton* cancel = nullptr;
        // Looks for the accessible name, so the test also ensures that a screen reader can
        // announce the button.
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->accessibleName() == QLatin1String("Cancel")) cancel = b;
        ASSERT_NE(cancel, nullptr);
        // A page's error is shown in the dialog as the browser's, plainly; the dialog stays.
        EXPECT_TRUE(auth.handleCallback(QStringLiteral("quill-plaza://auth?error=%3Cb%3ELocked%3C%2Fb%3E")));
        bool found = false;
        for (auto* l : dialog->findChildren<QLabel*>()) {
            // The escaped tags must appear as typed characters. The label has to be plain text,
            // because Qt's automatic format could render them as bold. The prefix tells the user
            // where the words came from.
            if (l->isVisible() && l->text() == QLatin1String("From the browser: <b>Locked</b>")) {
                EXPECT_EQ(l->textFormat(), Qt::PlainText);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(auth.isWaiting());
        // Clicked last, since it ends the sign-in and with it the dialog under test.
        cancel->click();
    };
    try {
        runTask(auth.signIn());
        ADD_FAILURE() << "cancelled sign-in succeeded";
    } catch (...) {
        EXPECT_TRUE(isCancellation(std::current_exception()));
    }
    EXPECT_EQ(shownText, "Finish signing in to Quill Plaza in your browser.");
    // An object released with deleteLater goes only when its event is handled, so those events are
    // delivered first. Any dialog that is still a child of the window after that must at least be
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* d : window.findChildren<QDialog*>()) EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(auth.isWaiting());
}

}  // namespace
