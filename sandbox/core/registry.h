// Route sets of the sandbox service. Each file under sandbox/routes/ registers one family:
//
//   PLAZA_SANDBOX_ROUTES(rooms) { server.route("GET", "/api/rooms", ...); }
//
// The body gets `PlazaHttpServer& server` and `PlazaSandboxState& state`.
#pragma once

#include "httpd.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

// Shared state of one running sandbox: the signed-in sessions and the editable data set.
struct PlazaSandboxState {
    QString dataDir;                       // sandbox/data (JSON files, read on start)
    QString stateDir;                      // where sessions outlive a restart; none keeps them in memory
    QJsonObject data;                      // file name without .json -> its parsed content
    QHash<QByteArray, QString> sessions;   // cookie value -> user id
    QHash<QByteArray, QByteArray> csrf;    // cookie value -> CSRF token
    int generateRows = 0;                  // --generate N: large data sets for benchmarks
    // The fault switch (/__sandbox/fault) answers only requests carrying this in the
    // X-Sandbox-Token header: the test that made the state, or the sandbox's owner, who finds
    // it in the state folder (writeFaultToken).
    QByteArray faultToken = newFaultToken();

    static QByteArray newFaultToken();
    // Writes the token to <dir>/fault-token, readable by the owner only.
    bool writeFaultToken(const QString& dir) const;

    // The user id of the request's session cookie, or empty.
    QString userFor(const PlazaHttpRequest& req) const;
    // Null when the request may proceed; else the 401 (no session) or 403 (bad CSRF) reply.
    std::optional<PlazaHttpResponse> checkAuth(const PlazaHttpRequest& req) const;
    QJsonValue file(const QString& name) const { return data.value(name); }
};

using PlazaRouteInstaller = void (*)(PlazaHttpServer&, PlazaSandboxState&);

struct PlazaSandboxRegistry {
    static QList<QPair<const char*, PlazaRouteInstaller>>& all();
    // Installs every registered route set.
    static void installAll(PlazaHttpServer& server, PlazaSandboxState& state);
    // Loads every JSON file of `dir` into state.data.
    static bool loadData(PlazaSandboxState& state, const QString& dir);
};

struct PlazaSandboxRegistrar {
    PlazaSandboxRegistrar(const char* name, PlazaRouteInstaller f) { PlazaSandboxRegistry::all().append({name, f}); }
};

#define PLAZA_SANDBOX_ROUTES(name)                                                                  \
    static void plazaSandboxRoutes_##name(PlazaHttpServer& server, PlazaSandboxState& state);       \
    static const PlazaSandboxRegistrar plazaSandboxRegistrar_##name(#name, &plazaSandboxRoutes_##name); \
    static void plazaSandboxRoutes_##name([[maybe_unused]] PlazaHttpServer& server,                 \
                                          [[maybe_unused]] PlazaSandboxState& state)
