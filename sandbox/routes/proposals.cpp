// Sandbox: proposal catalog, website check and proposal build.
#include "ops_records_util.h"

using namespace sandbox_ops;

PLAZA_SANDBOX_ROUTES(proposals) {
    server.route("GET", "/api/proposals/catalog", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(fileObject(state, "proposals").value("catalog"));
    });
    server.route("POST", "/api/proposals/site-check", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QString url = req.json().value("url").toString();
        if (url.trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter a website address."));
        const bool https = url.trimmed().startsWith(QLatin1String("https://"));
        QJsonArray issues;
        if (!https) issues.append("The site is not served over HTTPS.");
        issues.append("No tap-to-call phone link on mobile.");
        return PlazaHttpResponse::json(QJsonObject{
            {"facts", QJsonObject{{"url", url}, {"status", 200}, {"https", https}, {"load_seconds", 3.4},
                                  {"mobile", true}, {"tap_to_call", false}}},
            {"issues", issues}});
    });
    server.route("POST", "/api/proposals/build", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        const QJsonArray chosen = in.value("services").toArray();
        if (chosen.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose at least one service."));
        // Monthly total in cents, from the catalog's dollar prices of the monthly services.
        qint64 cents = 0;
        for (const QJsonValue& s : fileObject(state, "proposals").value("catalog").toObject().value("services").toArray()) {
            const QJsonObject o = s.toObject();
            if (!chosen.contains(o.value("id")) || o.value("billing").toString() != QLatin1String("monthly")) continue;
            if (o.contains("price")) cents += qRound64(o.value("price").toDouble() * 100);
            else if (o.value("id").toString() == QLatin1String("ppc"))
                cents += qRound64(in.value("ppc_budget").toDouble() * 100 * o.value("percent_of_budget").toDouble(20) / 100);
        }
        QJsonArray findings;
        for (const QJsonValue& i : in.value("site_check").toObject().value("issues").toArray()) findings.append(i);
        return PlazaHttpResponse::json(
            QJsonObject{{"id", newId("prop")}, {"monthly", double(cents) / 100.0}, {"findings", findings}});
    });
}
