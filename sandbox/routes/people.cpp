// Sandbox: the command search's people search. (POST /api/appearance is answered by the
// session routes, which keep the choices on the signed-in user.)
#include "routes/route_helpers.h"

namespace {

// A hit matches when at least one of these five fields contains the text, whatever its case. A
// field that is missing or not a string reads as empty text, so it cannot match a non-empty query.
bool hitMatches(const QJsonObject& hit, const QString& q) {
    for (const char* key : {"name", "email", "company", "contact", "phone"})
        if (hit.value(QLatin1String(key)).toString().contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

// Matching hits are passed on whole and keep their stored order.
QJsonArray filtered(const QJsonArray& hits, const QString& q) {
    QJsonArray out;
    for (const QJsonValue& h : hits)
        if (hitMatches(h.toObject(), q)) out.append(h);
    return out;
}

}  // namespace

PLAZA_SANDBOX_ROUTES(people) {
    using namespace sandbox;

    server.route("GET", "/api/people-search", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString q = req.queryValue("q").trimmed();
        const QJsonObject p = object(state, QStringLiteral("people"));
        // A blank query is answered before any filtering, because every string contains the empty
        // string and each hit would otherwise match.
        if (q.isEmpty()) return PlazaHttpResponse::json(QJsonObject{{"clients", QJsonArray()}, {"prospects", QJsonArray()}});
        return PlazaHttpResponse::json(QJsonObject{{"clients", filtered(p.value("clients").toArray(), q)},
                                                   {"prospects", filtered(p.value("prospects").toArray(), q)}});
    });
}
