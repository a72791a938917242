// Sandbox: the command search's people search and the account's appearance.
#include "routes/ops1_common.h"

namespace {

bool hitMatches(const QJsonObject& hit, const QString& q) {
    for (const char* key : {"name", "email", "company", "contact", "phone"})
        if (hit.value(QLatin1String(key)).toString().contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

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
        if (q.isEmpty()) return PlazaHttpResponse::json(QJsonObject{{"clients", QJsonArray()}, {"prospects", QJsonArray()}});
        return PlazaHttpResponse::json(QJsonObject{{"clients", filtered(p.value("clients").toArray(), q)},
                                                   {"prospects", filtered(p.value("prospects").toArray(), q)}});
    });

    // Appearance is kept per user in memory: {"appearance": {user: {background, accent, text_size}}}.
    server.route("POST", "/api/appearance", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        QJsonObject all = object(state, QStringLiteral("appearance"));
        QJsonObject mine = all.value(user).toObject();
        if (!mine.contains("background")) mine.insert("background", "auto");
        const QJsonObject body = req.json();
        static const QStringList accents{"blue", "purple", "pink", "red", "orange", "green", "graphite"};
        static const QStringList sizes{"standard", "large", "larger"};
        static const QStringList backgrounds{"auto", "sky", "night", "slate"};
        if (body.contains("accent")) {
            const QString accent = body.value("accent").toString();
            if (!accents.contains(accent)) return PlazaHttpResponse::error(400, QStringLiteral("Choose an accent colour."));
            if (!(body.value("only_if_unset").toBool() && mine.contains("accent"))) mine.insert("accent", accent);
        }
        if (body.contains("text_size")) {
            const QString size = body.value("text_size").toString();
            if (!sizes.contains(size)) return PlazaHttpResponse::error(400, QStringLiteral("Choose a text size."));
            mine.insert("text_size", size);
        }
        if (body.contains("background")) {
            const QString background = body.value("background").toString();
            if (!backgrounds.contains(background)) return PlazaHttpResponse::error(400, QStringLiteral("Choose a background."));
            mine.insert("background", background);
        }
        all.insert(user, mine);
        store(state, QStringLiteral("appearance"), all);
        return PlazaHttpResponse::json(mine);
    });
}
