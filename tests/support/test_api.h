// A PlazaAPI pointed at a PlazaLoopbackServer, and a ready-made client for tests:
//
//   PlazaTestClient c;                       // server + fake keyring + store + badge + api
//   c.server.route("GET", "/api/rooms", ...);
//   c.signIn();                              // cookie "test-cookie", session with csrf "test-csrf"
//   auto rooms = runTask(c.api.request<QList<PlazaRoom>>("/api/rooms"));
#pragma once

#include "api/plaza_api.h"
#include "api/session_store.h"
#include "api/write_holds.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "support/loopback.h"

#include <QCoroTask>
#include <functional>

// The loopback service answers a fault without running the route, and finishes a route before
// it answers: it is never still working on a write the client stopped hearing about. So a test
// client gives a read no grace after a drop, a gateway's error or a time-out; a test of the grace
// itself sets one (holds().setTimeoutGrace), as the table of every write does.
class TestPlazaAPI : public PlazaAPI {
public:
    TestPlazaAPI(const PlazaLoopbackServer& server, NativeSessionStore& store, PlazaBadge& badge,
                 QObject* parent = nullptr)
        : PlazaAPI(endpointFor(server), store, badge, parent) {
        holds().setTimeoutGrace(std::chrono::milliseconds(0));
    }
    TestPlazaAPI(PlazaEndpoint endpoint, NativeSessionStore& store, PlazaBadge& badge, QObject* parent = nullptr)
        : PlazaAPI(std::move(endpoint), store, badge, parent) {
        holds().setTimeoutGrace(std::chrono::milliseconds(0));
    }

    using PlazaAPI::setTransferTimeout;

    static PlazaEndpoint endpointFor(const PlazaLoopbackServer& server) {
        PlazaEndpoint e;
        e.homeURL = QUrl(server.baseUrl());
        e.extraCAsPem = server.ca().toPem();
        return e;
    }
    // The same service at a port of 127.0.0.1 where nothing listens: every request is refused,
    // as when Plaza cannot be reached.
    static PlazaEndpoint nowhere(const PlazaLoopbackServer& server);
};

// A session record for tests (all optional fields empty unless set afterwards).
PlazaSession testSession(const QString& id = QStringLiteral("u-1"), const QString& csrf = QStringLiteral("test-csrf"),
                         QList<QString> apps = {QStringLiteral("Home")});

struct PlazaTestClient {
    PlazaLoopbackServer server;
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    TestPlazaAPI api{server, store, badge};

    // Stores `cookie` (in memory and in the fake keyring) and publishes `session`.
    void signIn(const QString& cookie = QStringLiteral("test-cookie"), std::optional<PlazaSession> session = testSession());
    // The same against the sandbox's own session routes: installs the sandbox (once) and
    // signs in as the user with this id through its test hook.
    void signInSandbox(const QString& userID);
    // Runs `call` against one canned reply (HTTP 200, the JSON `reply`) and returns the request
    // it sent; a test failure unless it sent exactly one.
    PlazaHttpRequest runOnce(const std::function<QCoro::Task<void>(PlazaAPI&)>& call, const QByteArray& reply);
    // The sandbox forgets one file of a client's CRM record (someone removed it elsewhere).
    void removeSandboxRecordFile(const QString& clientID, const QString& fileID);

    PlazaSandboxState* sandbox = nullptr;
};
