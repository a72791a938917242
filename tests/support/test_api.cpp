/*
 * Signs the test client in and prepares what the server answers. A test either stores a cookie and
 * sets a session directly, or signs in through the sandbox, which shares its tables with the
 * server's routes. Coroutines are run to their end before each helper returns, so the client is
 * ready for the next line of the test.
 */
#include "support/test_api.h"

#include <QTcpServer>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

PlazaSession testSession(const QString& id, const QString& csrf, QList<QString> apps) {
    PlazaSession s;
    s.id = id;
    s.name = QStringLiteral("Test User");
    s.email = QStringLiteral("test@halvorn.example");
    s.csrf = csrf;
    s.apps = std::move(apps);
    return s;
}

void PlazaTestClient::signIn(const QString& cookie, std::optional<PlazaSession> session) {
    runTask(store.save(cookie));
    api.setSession(std::move(session));
}

void PlazaTestClient::signInSandbox(const QString& userID) {
    // The sandbox is installed once; later sign-ins add their user to the same state.
    if (!sandbox) sandbox = &server.installSandbox();
    const QByteArray cookie = "test-session-" + userID.toUtf8();
    const QByteArray csrf = "test-csrf-" + userID.toUtf8();
    // Cookie and token are registered before the client refreshes its session, so the sandbox
    // already knows them by then.
    sandbox->sessions.insert(cookie, userID);
    sandbox->csrf.insert(cookie, csrf);
    runTask(store.save(QString::fromUtf8(cookie)));
    runTask(api.refreshSession());
}

PlazaHttpRequest PlazaTestClient::runOnce(const std::function<QCoro::Task<void>(PlazaAPI&)>& call, const QByteArray& reply) {
    // Forgets earlier requests, so the count of one below concerns this call alone.
    server.clearRequests();
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", reply));
    runTask(call(api));
    EXPECT_EQ(server.requestCount(), 1);
    return server.requests().value(0);
}

// Needs an installed sandbox. The JSON objects taken out are copies, so each changed level is put
// back into the one above it; without that the sandbox's data would stay as it was.
void PlazaTestClient::removeSandboxRecordFile(const QString& clientID, const QString& fileID) {
    QJsonObject crm = sandbox->data.value("crm").toObject();
    QJsonObject records = crm.value("records").toObject();
    QJsonObject r = records.value(clientID).toObject();
    QJsonArray kept;
    for (const QJsonValue& f : r.value("files_meta").toArray())
        if (f.toObject().value("id").toString() != fileID) kept.append(f);
    r.insert("files_meta", kept);
    records.insert(clientID, r);
    crm.insert("records", records);
    sandbox->data.insert("crm", crm);
}

PlazaEndpoint TestPlazaAPI::nowhere(const PlazaLoopbackServer& server) {
    // Listening briefly gets a free port from the system; once closed, nothing of this test
    // answers there. The other endpoint settings remain those of `server`.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    PlazaEndpoint e = endpointFor(server);
    e.homeURL = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port));
    return e;
}
