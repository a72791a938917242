// Sandbox: market scans. A new scan starts queued; reading it moves it to running and then
// to done with the sample report of the first finished scan.
#include "ops_records_util.h"

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

PLAZA_SANDBOX_ROUTES(market_scan) {
    server.route("GET", "/api/market-scan", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(fileObject(state, "market_scan"));
    });
    server.route("GET", "/api/market-scan/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject index = fileObject(state, "market_scan");
        QJsonArray scans = index.value("scans").toArray();
        const qsizetype i = indexOf(scans, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This scan"));
        QJsonObject scan = scans.at(i).toObject();
        const QString status = scan.value("status").toString();
        if (status == QLatin1String("queued")) {
            scan.insert("status", "running");
        } else if (status == QLatin1String("running") && scan.value("sandbox_new").toBool()) {
            scan.insert("status", "done");
            for (const QJsonValue& s : scans)
                if (s.toObject().value("report").toObject().value("ok").toBool()) {
                    scan.insert("report", s.toObject().value("report"));
                    break;
                }
        }
        scans.replace(i, scan);
        index.insert("scans", scans);
        putFile(state, "market_scan", index);
        return PlazaHttpResponse::json(scan);
    });
    server.route("POST", "/api/market-scan", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject index = fileObject(state, "market_scan");
        const qint64 used = index.value("used_today").toInteger();
        if (used >= index.value("daily_limit").toInteger())
            return PlazaHttpResponse::error(429, QStringLiteral("You have used today's scans. Try again tomorrow."));
        const QJsonObject in = req.json();
        const QString mode = in.value("mode").toString();
        if (mode != QLatin1String("business") && mode != QLatin1String("market"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose a business or a market scan."));
        if (in.value("city").toString().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Enter a city."));
        const QString id = newId("s");
        QJsonObject scan{{"id", id}, {"business", in.value("business").toString()}, {"city", in.value("city").toString()},
                         {"website", in.value("website").toString()}, {"service", in.value("service").toString()},
                         {"status", "queued"}, {"mode", mode}, {"created_at", nowText()}, {"sandbox_new", true}};
        QJsonArray scans = index.value("scans").toArray();
        scans.prepend(scan);
        index.insert("scans", scans);
        index.insert("used_today", used + 1);
        putFile(state, "market_scan", index);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}, {"status", "queued"}});
    });
}

}  // namespace sandbox_ops
