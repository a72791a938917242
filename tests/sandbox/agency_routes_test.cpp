// The sandbox behaves as the agency's service does: sessions outlive a restart (with a state
// folder), calendar creation honours addMeet, chat uploads carry the media type of their
// bytes, and an agent request moves from queued through running to completed.
#include "support/loopback.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Holds copies, so it outlives the reply and its manager. The status stays 0 when no HTTP answer
// came.
struct Answer {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// Sends one request and waits for it in a nested event loop. Each call has its own manager and so
// an empty cookie jar: the session travels only in the cookie argument. The path is joined to
// baseUrl and is given without a leading slash.
Answer sendToAgency(const PlazaLoopbackServer& server, const QByteArray& method, const QString& path, const QByteArray& cookie = {},
            const QByteArray& body = {}, const QByteArray& csrf = {}) {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.baseUrl() + path));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Adds the server's own authority for this request only, leaving the process-wide TLS defaults
    // as they were.
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    // signIn reads the code from the Location of the 302, which would be lost if the redirect were
    // followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!cookie.isEmpty()) req.setRawHeader("Cookie", "plaza_session=" + cookie);
    if (!csrf.isEmpty()) req.setRawHeader("X-CSRF-Token", csrf);
    QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Everything is read out here because nam owns the reply and is destroyed on return.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location"), reply->readAll()};
    reply->deleteLater();
    return a;
}

// Signs in with a one-time code in two steps. The first request shows only the challenge, the
// SHA-256 of the verifier in unpadded base64url, and gets a code in the redirect. The second sends
// the code with the verifier itself, which the server can hash and compare. Returns the session
// cookie's value, or an empty array when the JSON lacks it.
QByteArray signIn(const PlazaLoopbackServer& server, const QString& user) {
    const QByteArray verifier(64, 'v');
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const Answer chosen = sendToAgency(server, "GET", "api/mobile/choose?user=" + user + "&challenge=" + QString::fromLatin1(challenge));
    EXPECT_EQ(chosen.status, 302);
    const QString code = QUrlQuery(QUrl(QString::fromLatin1(chosen.location))).queryItemValue("code", QUrl::FullyDecoded);
    const Answer exchanged = sendToAgency(server, "POST", "api/mobile/exchange", {},
                                  QJsonDocument(QJsonObject{{"code", code}, {"verifier", QString::fromLatin1(verifier)}}).toJson());
    EXPECT_EQ(exchanged.status, 200) << exchanged.body.toStdString();
    return QJsonDocument::fromJson(exchanged.body).object().value("cookie").toObject().value("value").toString().toLatin1();
}

}  // namespace

TEST(SandboxSessions, SurviveARestartWithAStateFolderOnly) {
    QTemporaryDir state;
    QByteArray kept, memoryOnly;
    {
        // The block's end destroys the server, so the later one can know this session only from
        // the state folder.
        PlazaLoopbackServer server;
        server.installSandbox(state.path());
        kept = signIn(server, "u-1");
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(sendToAgency(server, "GET", "api/session", kept).status, 200);
    }
    {
        PlazaLoopbackServer server;
        // No folder is given, so this session ends with its server and must get 401 from the
        // restarted one.
        server.installSandbox();
        memoryOnly = signIn(server, "u-2");
    }
    PlazaLoopbackServer restarted;
    restarted.installSandbox(state.path());
    const Answer session = sendToAgency(restarted, "GET", "api/session", kept);
    EXPECT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(session.body).object().value("id").toString(), "u-1");
    EXPECT_EQ(sendToAgency(restarted, "GET", "api/session", memoryOnly).status, 401);

    QFile file(state.path() + "/sessions.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mask keeps just the read bits of group and others; both must be off, since the file
    // holds live sessions. The owner's bits are not checked.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

namespace {
// A sandbox with u-1 signed in. The order in the constructor is fixed: the routes must exist
// before the sign-in, and the session reply that holds the CSRF token needs the cookie.
struct SignedIn {
    PlazaLoopbackServer server;
    QByteArray cookie, csrf;
    SignedIn() {
        server.installSandbox();
        cookie = signIn(server, "u-1");
        csrf = QJsonDocument::fromJson(sendToAgency(server, "GET", "api/session", cookie).body).object().value("csrf").toString().toLatin1();
    }
    // A status other than 200 fails the test but does not stop it, so callers may go on with an
    // empty object.
    QJsonObject post(const QString& path, const QJsonObject& body) {
        const Answer a = sendToAgency(server, "POST", path, cookie, QJsonDocument(body).toJson(), csrf);
        EXPECT_EQ(a.status, 200) << path.toStdString() << ": " << a.body.toStdString();
        return QJsonDocument::fromJson(a.body).object();
    }
    // The status is not checked here; a failed read shows up as missing values in the caller.
    QJsonObject get(const QString& path) { return QJsonDocument::fromJson(sendToAgency(server, "GET", path, cookie).body).object(); }
};
}  // namespace

TEST(SandboxRoutes, CalendarCreationHonoursAddMeet) {
    SignedIn s;
    ASSERT_FALSE(s.csrf.isEmpty());
    // Both values are tried, so a sandbox that adds the link to every event fails as surely as one
    // that never does.
    for (bool meet : {true, false}) {
        const QJsonObject reply = s.post("api/plaza-mail/rpc", {{"method", "calendar.create"},
                                                                 {"params", QJsonObject{{"title", "Kick-off"}, {"addMeet", meet}}}});
        EXPECT_EQ(reply.value("event").toObject().contains("conferenceUrl"), meet) << meet;
    }
}

TEST(SandboxRoutes, ChatUploadsCarryTheMediaTypeOfTheirBytes) {
    SignedIn s;
    // Only the opening bytes, not a whole picture; the media type has to be found from these.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // The first two names contradict their contents, so a type taken from the file extension would
    // fail: photo.txt holds image bytes and notes.png holds words.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    } cases[] = {{"photo.txt", png, "image/png"}, {"notes.png", "plain words\n", "text/plain"}, {"report.pdf", "%PDF-1.4\n", "application/pdf"}};
    for (const Case& c : cases) {
        const QJsonObject m = s.post("api/rooms/general/messages",
                                     {{"body", "file"}, {"attachments", QJsonArray{QJsonObject{{"name", c.name}, {"data", QString::fromLatin1(c.bytes.toBase64())}}}}});
        const QJsonObject attachment = m.value("attachments").toArray().first().toObject();
        EXPECT_EQ(attachment.value("media_type").toString(), c.type) << c.name;
    }
}

TEST(SandboxRoutes, AgentRequestMovesFromQueuedThroughRunningToCompleted) {
    SignedIn s;
    const QString id = s.post("api/agent-requests", {{"content", "Summarise the week"}}).value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    QStringList seen;
    QString reply;
    // Reads five times with no pause. Repeats are folded by comparing with the last status seen,
    // so queued, running, completed, completed, completed leaves three entries, while a skipped
    // state or a step back changes the list.
    for (int read = 0; read < 5; ++read)
        for (const QJsonValue& r : s.get("api/agent-requests").value("requests").toArray())
            if (r.toObject().value("id").toString() == id) {
                const QString status = r.toObject().value("status").toString();
                if (seen.isEmpty() || seen.last() != status) seen << status;
                // Overwritten on each read, so the check below sees the reply as it stood at the
                // last one.
                reply = r.toObject().value("reply").toString();
            }
    EXPECT_EQ(seen, (QStringList{"queued", "running", "completed"}));
    EXPECT_FALSE(reply.isEmpty());
    // Starts false so that a missing ar2 fails too. It must still be running after all these reads
    // of the same list.
    bool othersUntouched = false;
    for (const QJsonValue& r : s.get("api/agent-requests").value("requests").toArray())
        if (r.toObject().value("id") == "ar2") othersUntouched = r.toObject().value("status") == "running";
    EXPECT_TRUE(othersUntouched) << "only requests asked in this run move";
}
