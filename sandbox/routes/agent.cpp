// Sandbox: the Quill agent's requests.
#include "routes/route_helpers.h"

PLAZA_SANDBOX_ROUTES(agent) {
    using namespace sandbox;
    const QString file = QStringLiteral("agent");

    server.route("GET", "/api/agent-requests", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject a = object(state, file);
        return PlazaHttpResponse::json(QJsonObject{{"configured", a.value("configured")},
                                                   {"online", a.value("online")},
                                                   {"requests", a.value("requests")}});
    });
    server.route("GET", "/api/agent-requests/blocked", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(QJsonObject{{"requests", object(state, file).value("blocked")}});
    });
    server.route("POST", "/api/agent-requests", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        if (body.value("content").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Tell Quill what to do."));
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const QString id = newId(QStringLiteral("ar-"));
        QJsonObject r{{"id", id}, {"content", body.value("content")}, {"status", "queued"},
                      {"created_at", nowIso()}, {"origin", "desktop"}};
        if (body.contains("page")) r.insert("page", body.value("page"));
        requests.prepend(r);
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/agent-requests/:id/resume", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray blocked = a.value("blocked").toArray();
        const qsizetype i = indexOf(blocked, req.params.value(0));
        if (i < 0) return notFound();
        blocked.removeAt(i);
        a.insert("blocked", blocked);
        QJsonArray requests = a.value("requests").toArray();
        const QString status = req.json().value("decision").toString() == QLatin1String("reject") ? "rejected" : "queued";
        if (const qsizetype j = indexOf(requests, req.params.value(0)); j >= 0) {
            QJsonObject r = requests[j].toObject();
            r.insert("status", status);
            requests[j] = r;
        }
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}, {"status", status}});
    });
    server.route("PATCH", "/api/agent-requests/:id", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const qsizetype i = indexOf(requests, req.params.value(0));
        if (i < 0) return notFound();
        QJsonObject r = requests[i].toObject();
        r.insert("title", req.json().value("title").toString());
        requests[i] = r;
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}});
    });
    server.route("DELETE", "/api/agent-requests/:id", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const qsizetype i = indexOf(requests, req.params.value(0));
        if (i < 0) return notFound();
        requests.removeAt(i);
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}});
    });
}
