// Sandbox: the per-user Google connections and GET /api/google/status.
#include "routes/google_connections.h"

#include "routes/route_helpers.h"

namespace {

const QString kGoogleFile = QStringLiteral("google");

// A missing level in the chain reads as an empty object, so a user without an entry needs no
// special case in the functions below.
QJsonObject connectionOf(const PlazaSandboxState& state, const QString& userID) {
    return sandbox::object(state, kGoogleFile).value("connections").toObject().value(userID).toObject();
}

// Replaces the user's whole entry and keeps the other users and the remaining keys of the file.
// Callers that change one field must start from connectionOf, or the rest of the entry is lost.
void storeConnection(PlazaSandboxState& state, const QString& userID, const QJsonObject& connection) {
    QJsonObject d = sandbox::object(state, kGoogleFile);
    QJsonObject all = d.value("connections").toObject();
    all.insert(userID, connection);
    d.insert("connections", all);
    sandbox::store(state, kGoogleFile, d);
}

QString userEmail(const PlazaSandboxState& state, const QString& userID) {
    for (const QJsonValue& u : state.file(QStringLiteral("users")).toArray())
        if (u.toObject().value("id").toString() == userID) return u.toObject().value("email").toString();
    return {};
}

}  // namespace

namespace sandbox::google {

// A stored permission counts only while its service is connected: email_sending true with gmail
// off is reported as false.
QJsonObject status(const PlazaSandboxState& state, const QString& userID) {
    const QJsonObject c = connectionOf(state, userID);
    const QJsonObject services = c.value("services").toObject();
    QJsonObject out{{"configured", object(state, kGoogleFile).value("configured").toBool(true)},
                    {"services", services},
                    {"email_sending", c.value("email_sending").toBool() && services.value("gmail").toBool()},
                    {"calendar_writes", c.value("calendar_writes").toBool() && services.value("calendar").toBool()}};
    // The address and the last sync are left out when there are none; mailStatus, in contrast,
    // sends an empty address.
    if (!c.value("email").toString().isEmpty()) out.insert("email", c.value("email"));
    if (c.contains("last_sync")) out.insert("last_sync", c.value("last_sync"));
    return out;
}

QJsonObject mailStatus(const PlazaSandboxState& state, const QString& userID) {
    const QJsonObject c = connectionOf(state, userID);
    const QJsonObject services = c.value("services").toObject();
    const bool gmail = services.value("gmail").toBool();
    return QJsonObject{{"configured", object(state, kGoogleFile).value("configured").toBool(true)},
                       {"email", c.value("email").toString()},
                       {"gmail", gmail},
                       {"organize", gmail && c.value("organize").toBool()},
                       {"calendar", services.value("calendar").toBool()},
                       {"sending", gmail && c.value("email_sending").toBool()}};
}

bool connected(const PlazaSandboxState& state, const QString& userID, const QString& service) {
    return connectionOf(state, userID).value("services").toObject().value(service).toBool();
}

void setConnected(PlazaSandboxState& state, const QString& userID, const QString& service, bool on) {
    // Switching a service off changes only its own flag. The address and the permissions stay
    // stored, and the two status forms mask them.
    QJsonObject c = connectionOf(state, userID);
    QJsonObject services = c.value("services").toObject();
    services.insert(service, on);
    c.insert("services", services);
    if (on) {
        if (c.value("email").toString().isEmpty()) c.insert("email", userEmail(state, userID));
        // The defaults fill only keys that are absent, so a permission stored as false is still
        // false after the user reconnects.
        if (!c.contains("email_sending")) c.insert("email_sending", true);
        if (!c.contains("calendar_writes")) c.insert("calendar_writes", true);
        if (!c.contains("organize")) c.insert("organize", true);
        c.insert("last_sync", nowIso());
    }
    storeConnection(state, userID, c);
}

void disconnectAll(PlazaSandboxState& state, const QString& userID) {
    // The permissions go with the rest of the entry, so the next connection starts again from the
    // defaults in setConnected.
    storeConnection(state, userID, QJsonObject{{"services", QJsonObject{}}});
}

}  // namespace sandbox::google

PLAZA_SANDBOX_ROUTES(google) {
    server.route("GET", "/api/google/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(sandbox::google::status(state, state.userFor(req)));
    });
}
