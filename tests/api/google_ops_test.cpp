// The Google connection status: the request as sent, and the sandbox's per-user store that the
// mail status and the connection start page share.
#include "operation_test_support.h"

#include "api/google.h"
#include "api/mail.h"
#include "api/native_auth.h"
#include "routes/google_connections.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {

// Presses "Allow" on the connection start page and gives the address it redirects to.
QString allow(PlazaTestClient& c, const QUrl& start) {
    // Keeps the query the start address already carries and adds confirm=1 to it, so whatever
    // identifies the request goes back unchanged.
    QUrl confirm = start;
    QUrlQuery q(start);
    q.addQueryItem(QStringLiteral("confirm"), QStringLiteral("1"));
    confirm.setQuery(q);
    QNetworkAccessManager nam;
    QNetworkRequest req(confirm);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The test server's own authority is added to the default ones; without it the TLS handshake
    // would fail and there would be no redirect to read.
    conf.addCaCertificate(c.server.ca());
    req.setSslConfiguration(conf);
    // The redirect leads to the app's own URL scheme, which a network manager can't fetch, so it
    // is left unfollowed and its Location header read instead.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The caller owns the reply. Declared after the manager, it is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Qt emits finished after an error as well, so the wait still ends; without a Location header
    // the result is an empty string.
    loop.exec();
    return QString::fromUtf8(reply->rawHeader("Location"));
}

TEST(GoogleOps, StatusRequestAndReply) {
    // Each row gives a name, the call, the canned reply, then the method, path and body expected
    // in the request. The GET expects no body, while the disconnect POST expects an empty JSON
    // object.
    runOpTable({
        {"status", [](PlazaAPI& a) { runTask(googleStatus(a)); },
         R"({"configured": true, "services": {}, "email_sending": false, "calendar_writes": false})", "GET",
         "/api/google/status", std::nullopt},
        {"disconnect", [](PlazaAPI& a) { runTask(disconnectGoogle(a)); }, R"({"ok": true})", "POST", "/api/google/disconnect",
         QJsonObject()},
    });
    // The two services have opposite values, so a mix-up between them would show.
    const QByteArray full =
        R"({"configured": true, "email": "m@h.example", "services": {"gmail": true, "calendar": false},
            "last_sync": "2026-03-02T08:15:00Z", "email_sending": true, "calendar_writes": false})";
    CannedReplyClient client;
    client.reply(full);
    const PlazaGoogleConnectionStatus s = runTask(googleStatus(client.api()));
    EXPECT_TRUE(s.mailConnected());
    EXPECT_FALSE(s.calendarConnected());
    EXPECT_EQ(s.email, "m@h.example");

    // A string where a boolean belongs makes the whole reply unreadable; it is not taken as true
    // or false.
    EXPECT_EQ(outcomeWithReply(R"({"configured": true, "services": {"gmail": "yes"}, "email_sending": true, "calendar_writes": true})",
                               [](PlazaAPI& a) { runTask(googleStatus(a)); }),
              invalid());
    EXPECT_EQ(outcomeWithReply(R"({"error": "Google is not set up."})", [](PlazaAPI& a) { runTask(googleStatus(a)); }),
              server("Google is not set up."));
}

TEST(GoogleOps, SandboxKeepsOneConnectionPerUser) {
    struct Case {
        const char* user;
        bool mail;
        bool calendar;
    };
    // The users cover both services, calendar alone and neither, so a store shared between users
    // could not match all three rows.
    for (const Case& k : {Case{"u-1", true, true}, Case{"u-3", false, true}, Case{"u-4", false, false}}) {
        SCOPED_TRACE(k.user);
        PlazaTestClient c;
        c.signInSandbox(QString::fromLatin1(k.user));
        const PlazaGoogleConnectionStatus s = runTask(googleStatus(c.api));
        EXPECT_EQ(s.mailConnected(), k.mail);
        EXPECT_EQ(s.calendarConnected(), k.calendar);
        const PlazaMailStatus m = runTask(mailStatus(c.api));
        EXPECT_EQ(m.gmail, k.mail) << "the mail status reads the same store";
        EXPECT_EQ(m.calendar, k.calendar);
    }

    // "Allow" on the start page connects the service for the user who asked, and only for them.
    PlazaTestClient c;
    // The loop above showed that u-4 begins with neither service, so a connection seen later must
    // come from pressing "Allow".
    c.signInSandbox(QStringLiteral("u-4"));
    const QUrl start = runTask(startGoogleConnection(c.api, QStringLiteral("calendar")));
    EXPECT_FALSE(runTask(googleStatus(c.api)).calendarConnected()) << "issuing the start page connects nothing";
    EXPECT_EQ(allow(c, start), "quill-plaza://google-connected?service=calendar");
    const PlazaGoogleConnectionStatus after = runTask(googleStatus(c.api));
    EXPECT_TRUE(after.calendarConnected());
    EXPECT_FALSE(after.mailConnected());
    EXPECT_EQ(after.email, "daniel@halvorn.example");
    // Asks the sandbox's store directly about another user, without signing in as them.
    EXPECT_FALSE(sandbox::google::connected(*c.sandbox, QStringLiteral("u-6"), QStringLiteral("calendar")));

    const QUrl mail = runTask(startGoogleConnection(c.api, QStringLiteral("mail")));
    // Called for its effect only. The service is named "mail" when starting a connection but shows
    // up as gmail in the mail status.
    allow(c, mail);
    EXPECT_TRUE(runTask(mailStatus(c.api)).gmail);
    EXPECT_TRUE(runTask(googleStatus(c.api)).mailConnected());
}

}  // namespace
