// Browser sign-in (PKCE) and Google connection, against the loopback server and the
// sandbox's own sign-in routes.
#include "api/native_auth.h"
#include "api/session_ops.h"
#include "api_test_util.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Records opened addresses and plays the browser: `onOpen` answers with a callback.
class TestOpener : public PlazaUrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        if (!succeed) return false;
        if (onOpen) QTimer::singleShot(0, [this, url] { onOpen(url); });
        return true;
    }
    QList<QUrl> opened;
    bool succeed = true;
    std::function<void(const QUrl&)> onOpen;
};

class TestPrompt : public NativeAuthPrompt {
public:
    explicit TestPrompt(int& shown, int& closed, std::function<void()>& cancel) : m_shown(shown), m_closed(closed), m_cancel(cancel) {}
    void show(const QString& text, std::function<void()> cancel) override {
        EXPECT_FALSE(text.isEmpty());
        ++m_shown;
        m_cancel = std::move(cancel);
    }
    void close() override { ++m_closed; }

private:
    int& m_shown;
    int& m_closed;
    std::function<void()>& m_cancel;
};

struct AuthRig {
    PlazaTestClient c;
    TestOpener opener;
    NativeAuth auth{c.api, opener};
    int shown = 0;
    int closed = 0;
    std::function<void()> cancel;

    AuthRig() {
        auth.setPromptFactory([this](QWidget*) { return std::make_unique<TestPrompt>(shown, closed, cancel); });
    }
    // The browser answers every start address with this callback.
    void answer(const QString& callback) {
        opener.onOpen = [this, callback](const QUrl&) { auth.handleCallback(callback); };
    }
};

const QRegularExpression kBase64Url(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));

TEST(Pkce, VerifierAndChallenge) {
    const QString verifier = NativeAuth::randomURLSafe(48);
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_TRUE(kBase64Url.match(verifier).hasMatch()) << verifier.toStdString();
    EXPECT_NE(verifier, NativeAuth::randomURLSafe(48));
    const QString challenge = NativeAuth::challenge(verifier);
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_TRUE(kBase64Url.match(challenge).hasMatch());
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(NativeAuth::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SignIn, StartAddressAndExchangeRequest) {
    AuthRig r;
    r.c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", "cookie-9"}}},
                                                             {"user", QJsonObject{{"name", "Priya Raman"}}}}));
    r.answer(QStringLiteral("quill-plaza://auth?code=abc%2Bdef"));
    EXPECT_EQ(runTask(r.auth.signIn()), "Priya Raman");
    EXPECT_EQ(r.c.store.token(), "cookie-9");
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
    const QString state = QUrlQuery(start).queryItemValue(QStringLiteral("state"));
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_EQ(state.size(), 32);
    EXPECT_TRUE(kBase64Url.match(state).hasMatch());
    EXPECT_EQ(start.query(QUrl::FullyEncoded), QStringLiteral("challenge=") + challenge + QStringLiteral("&state=") + state)
        << "the challenge and the state, nothing else";

    ASSERT_EQ(r.c.server.requestCount(), 1);
    const PlazaHttpRequest ex = r.c.server.requests().first();
    EXPECT_EQ(ex.method, "POST");
    EXPECT_EQ(ex.path, "/api/mobile/exchange");
    EXPECT_EQ(ex.header("content-type"), "application/json");
    EXPECT_FALSE(ex.hasHeader("cookie"));
    EXPECT_FALSE(ex.hasHeader("x-csrf-token"));
    const QJsonObject body = ex.json();
    EXPECT_EQ(body.value("code").toString(), "abc+def");
    EXPECT_EQ(NativeAuth::challenge(body.value("verifier").toString()), challenge);
}

struct CallbackCase {
    const char* name;
    QString callback;
    CallOutcome expected;  // "cancelled": the callback was passed over and the user gave up
    bool exchangeSent;
};

TEST(SignIn, CallbackChecks) {
    const auto passedOver = CallOutcome{"cancelled", {}};
    const auto unexpected = CallOutcome{"auth", "Sign-in returned an unexpected address."};
    const QString longText = QStringLiteral("<b>Your account is locked</b>\ncall ") + QString(400, u'9');
    // "{state}" stands for the state the sign-in sent with its start address.
    const CallbackCase cases[] = {
        {"error with a value wins over a code", "quill-plaza://auth?error=Access%20denied.&code=abc&state={state}",
         {"auth", "Access denied."}, false},
        {"an error without the sign-in's state is passed over (any page can open the address)",
         "quill-plaza://auth?error=Your%20account%20is%20locked.%20Call%20555-0100", passedOver, false},
        {"an error with another state is passed over", "quill-plaza://auth?error=Locked.&state=x{state}", passedOver, false},
        {"error without a value is passed over", "quill-plaza://auth?error&code=abc&state={state}", ok(), true},
        {"error with an empty value still fails, with a message", "quill-plaza://auth?error=&code=abc&state={state}",
         {"auth", "Google sign-in did not finish. Try again."}, false},
        {"error text is one plain line, cut to 200 characters",
         "quill-plaza://auth?state={state}&error=" + QString::fromLatin1(QUrl::toPercentEncoding(longText)),
         {"auth", QStringLiteral("<b>Your account is locked</b> call ") + QString(200 - 35, u'9') + QChar(0x2026)}, false},
        {"error of control characters only", "quill-plaza://auth?error=%0D%0A%07&state={state}",
         {"auth", "Google sign-in did not finish. Try again."}, false},
        {"empty code", "quill-plaza://auth?code=", passedOver, false},
        {"code without value", "quill-plaza://auth?code", passedOver, false},
        {"no query", "quill-plaza://auth", passedOver, false},
        {"code with a space", "quill-plaza://auth?code=a%20b", passedOver, false},
        {"code with a line break", "quill-plaza://auth?code=a%0Ab", passedOver, false},
        {"code past any sane length", "quill-plaza://auth?code=" + QString(3000, u'a'), passedOver, false},
        {"google host", "quill-plaza://google-connected?code=abc", unexpected, false},
        {"a code with the sign-in's state", "quill-plaza://auth?code=abc&state={state}", ok(), true},
        {"a code with another state is passed over", "quill-plaza://auth?code=abc&state=anything", passedOver, false},
        {"other items are no concern", "quill-plaza://auth?code=abc&lang=en", ok(), true},
    };
    for (const CallbackCase& k : cases) {
        SCOPED_TRACE(k.name);
        AuthRig r;
        r.c.server.route("POST", "/api/mobile/exchange", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", "c"}}}, {"user", QJsonObject{{"name", "N"}}}});
        });
        bool taken = false;
        r.opener.onOpen = [&r, &k, &taken](const QUrl& start) {
            QString callback = k.callback;
            callback.replace(QStringLiteral("{state}"), QUrlQuery(start).queryItemValue(QStringLiteral("state")));
            taken = r.auth.handleCallback(callback);
            // A passed-over callback leaves the sign-in waiting for a real one.
            if (!taken) {
                EXPECT_TRUE(r.auth.isWaiting());
                r.cancel();
            }
        };
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), k.expected);
        EXPECT_EQ(taken, k.expected != passedOver);
        EXPECT_EQ(r.c.server.requestCount(), k.exchangeSent ? 1 : 0);
        EXPECT_EQ(r.c.store.token().has_value(), k.expected.kind == "ok");
    }
}

PlazaHttpResponse withError(PlazaHttpResponse r, const QString& error) {
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact);
    return r;
}

struct ExchangeCase {
    const char* name;
    PlazaHttpResponse reply;
    CallOutcome expected;
};

TEST(SignIn, ExchangeOutcomes) {
    using R = PlazaHttpResponse;
    const QJsonObject good{{"cookie", QJsonObject{{"value", "cookie-1"}}}, {"user", QJsonObject{{"name", "Ana"}}}};
    const auto expired = CallOutcome{"auth", "Sign-in expired. Start again."};
    const ExchangeCase cases[] = {
        {"200", R::json(good), ok()},
        {"201 is a failure", R::json(good, 201), expired},
        {"redirect is not followed", R::redirect(302, "/api/mobile/exchange2"), expired},
        {"redirect with error text", withError(R::redirect(307, "/x"), "Moved."), {"auth", "Moved."}},
        {"400 with error", R::error(400, "This code was already used."), {"auth", "This code was already used."}},
        {"400 with empty error", R::error(400, ""), expired},
        {"500 html", R::raw(500, "text/html", "<html>"), expired},
        {"200 with empty cookie", R::json(QJsonObject{{"cookie", QJsonObject{{"value", ""}}}, {"user", QJsonObject{{"name", "A"}}}}),
         invalid()},
        {"200 without user", R::json(QJsonObject{{"cookie", QJsonObject{{"value", "c"}}}}), {"decode", {}}},
        {"200 past the reply size limit",
         R::raw(200, "application/json", R"({"cookie":{"value":"c"},"user":{"name":")" +
                                             QByteArray(PlazaAPI::maxReplyBytes, 'x') + R"("}})"),
         {"auth", "Sign-in returned an invalid response."}},
    };
    for (const ExchangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        AuthRig r;
        r.c.server.pushFault(k.reply);
        r.answer(QStringLiteral("quill-plaza://auth?code=abc"));
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), k.expected);
        EXPECT_EQ(r.c.server.requestCount(), 1);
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
        EXPECT_FALSE(r.c.store.token().has_value());
    }
    {
        AuthRig r;
        PlazaHttpResponse drop;
        drop.dropConnection = true;
        r.c.server.route("POST", "/api/mobile/exchange", [drop](const PlazaHttpRequest&) { return drop; });
        r.answer(QStringLiteral("quill-plaza://auth?code=abc"));
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }).kind, "network");
        EXPECT_EQ(r.c.server.requestCount(), 1) << "a lost exchange reply is not sent again";
        EXPECT_FALSE(r.c.store.token().has_value());
    }
    {
        AuthRig r;
        r.opener.onOpen = [&r](const QUrl&) { r.cancel(); };  // the user presses Cancel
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
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.signIn()); }), (CallOutcome{"auth", "Could not open Google sign-in."}));
        EXPECT_FALSE(r.auth.isWaiting());
    }
}

TEST(SignIn, OnlyTheFirstCallbackCounts) {
    AuthRig r;
    r.c.server.route("POST", "/api/mobile/exchange", [](const PlazaHttpRequest& req) {
        return PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", req.json().value("code").toString()}}},
                                                   {"user", QJsonObject{{"name", "N"}}}});
    });
    r.opener.onOpen = [&r](const QUrl&) {
        EXPECT_TRUE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=first")));
        EXPECT_FALSE(r.auth.handleCallback(QStringLiteral("quill-plaza://auth?code=second")));
        EXPECT_FALSE(r.auth.handleCallback(QStringLiteral("https://elsewhere.invalid/?code=x")));
    };
    runTask(r.auth.signIn());
    EXPECT_EQ(r.c.store.token(), "first");
}

// The browser's part against the sandbox: follow the chosen staff member's link and hand the
// redirect's quill-plaza address over.
QString chooseInSandbox(PlazaLoopbackServer& server, const QUrl& start, const QString& userID) {
    QUrl choose(server.baseUrl() + QStringLiteral("api/mobile/choose"));
    QUrlQuery q(start);
    q.removeAllQueryItems(QStringLiteral("user"));
    q.addQueryItem(QStringLiteral("user"), userID);
    choose.setQuery(q);
    QNetworkAccessManager nam;
    QNetworkRequest req(choose);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    EXPECT_TRUE(location.startsWith(QStringLiteral("quill-plaza://auth?code=")))
        << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() << " " << reply->errorString().toStdString() << " "
        << choose.toString().toStdString();
    return location;
}

TEST(SignIn, AgainstTheSandboxThenRefreshAndLogout) {
    AuthRig r;
    r.c.server.installSandbox();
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
    EXPECT_FALSE(runTask(r.c.api.refreshSession()).canOpenHome());
}

TEST(Google, StartAddressChecks) {
    PlazaTestClient c;
    c.signIn();
    EXPECT_EQ(outcomeOf([&] { runTask(startGoogleConnection(c.api, QStringLiteral("drive"))); }), invalid());
    EXPECT_EQ(c.server.requestCount(), 0);
    const QString base = c.server.baseUrl();
    const QString port = QString::number(c.server.port());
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
            EXPECT_EQ(got.toString(), url);
        }
    }
    EXPECT_EQ(c.server.requests().first().json(), (QJsonObject{{"service", "mail"}}));
}

TEST(Google, CallbackChecks) {
    const std::tuple<const char*, QString, CallOutcome> cases[] = {
        {"confirmed", "quill-plaza://google-connected?service=mail", ok()},
        {"other service", "quill-plaza://google-connected?service=calendar", {"auth", "Google connection was not confirmed. Try again."}},
        {"no service", "quill-plaza://google-connected", {"auth", "Google connection was not confirmed. Try again."}},
        {"error", "quill-plaza://google-connected?error=Denied.&service=mail", {"auth", "Denied."}},
        {"sign-in host", "quill-plaza://auth?service=mail", {"auth", "Google returned an unexpected address."}},
    };
    for (const auto& [name, callback, expected] : cases) {
        SCOPED_TRACE(name);
        AuthRig r;
        r.answer(callback);
        const QUrl start(r.c.server.baseUrl() + QStringLiteral("api/native/google/start?ticket=t"));
        EXPECT_EQ(outcomeOf([&] { runTask(r.auth.connectGoogle(start, QStringLiteral("mail"))); }), expected);
        EXPECT_FALSE(r.auth.isWaiting());
    }
    AuthRig r;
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
    r.opener.onOpen = [&r](const QUrl& u) {
        QUrl confirm = u;
        QUrlQuery q(u);
        q.addQueryItem(QStringLiteral("confirm"), QStringLiteral("1"));
        confirm.setQuery(q);
        // The confirmation page redirects to the callback address.
        QNetworkAccessManager nam;
        QNetworkRequest req(confirm);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(r.c.server.ca());
        req.setSslConfiguration(conf);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(req));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        r.auth.handleCallback(QString::fromUtf8(reply->rawHeader("Location")));
    };
    runTask(r.auth.connectGoogle(start, QStringLiteral("calendar")));
}

}  // namespace

namespace {

TEST(SignIn, WaitingDialogSaysSoAndCancels) {
    PlazaTestClient c;
    TestOpener opener;
    QWidget window;
    NativeAuth auth(c.api, opener, [&window] { return &window; });
    QString shownText;
    opener.onOpen = [&](const QUrl&) {
        auto* dialog = window.findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        const auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        shownText = label->text();
        QPushButton* cancel = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->accessibleName() == QLatin1String("Cancel")) cancel = b;
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    };
    try {
        runTask(auth.signIn());
        ADD_FAILURE() << "cancelled sign-in succeeded";
    } catch (...) {
        EXPECT_TRUE(isCancellation(std::current_exception()));
    }
    EXPECT_EQ(shownText, "Finish signing in to Quill Plaza in your browser.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* d : window.findChildren<QDialog*>()) EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(auth.isWaiting());
}

}  // namespace
