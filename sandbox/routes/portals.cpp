// Sandbox: client portal administration.
#include "ops_records_util.h"

using namespace sandbox_ops;

namespace {
QJsonObject portals(PlazaSandboxState& state) { return fileObject(state, "portals"); }
}  // namespace

PLAZA_SANDBOX_ROUTES(portals) {
    server.route("GET", "/api/portal-admin/accounts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(portals(state).value("accounts"));
    });
    // One portal in detail: the account with a health summary worked out from its sources and
    // the reports made for it.
    server.route("GET", "/api/portal-admin/accounts/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject p = portals(state);
        const QJsonArray accounts = p.value("accounts").toObject().value("accounts").toArray();
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        QJsonObject detail = accounts.at(i).toObject();
        QJsonArray reasons;
        qint64 live = 0;
        const QJsonObject sources = detail.value("sources").toObject();
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            const QString status = it.value().toObject().value("status").toString();
            if (status == QLatin1String("connected")) ++live;
            else if (status == QLatin1String("error"))
                reasons.append(it.key().toUpper() + QStringLiteral(": ") + it.value().toObject().value("message").toString());
        }
        const bool active = detail.value("active").toBool();
        if (!active) reasons.prepend(QStringLiteral("The portal is paused."));
        const QString level = !active ? QStringLiteral("red") : reasons.isEmpty() ? QStringLiteral("green") : QStringLiteral("amber");
        detail.insert("health", QJsonObject{{"level", level}, {"reasons", reasons}, {"live_sources", live},
                                            {"traffic", QJsonObject{{"value", 1200 + 37 * i}, {"change", 4.5}}},
                                            {"uptime", QJsonObject{{"ok", active}, {"checked_at", nowText()}}}});
        QJsonArray reports;
        const QJsonObject all = p.value("reports").toObject();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QJsonObject r = it.value().toObject();
            if (r.value("account_id").toString() != detail.value("id").toString() &&
                r.value("account").toString() != detail.value("name").toString())
                continue;
            reports.append(QJsonObject{{"id", r.value("id")}, {"month", r.value("month")},
                                       {"published", r.value("published").toBool()},
                                       {"created_at", r.value("created_at").toString(nowText())},
                                       {"created_by", r.value("created_by").toString(QStringLiteral("Plaza"))}});
        }
        detail.insert("reports", reports);
        detail.insert("events", QJsonArray());
        return PlazaHttpResponse::json(detail);
    });
    server.route("GET", "/api/portal-admin/access", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(portals(state).value("access"));
    });
    server.route("GET", "/api/portal-admin/accounts/:id/dashboard", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonArray accounts = portals(state).value("accounts").toObject().value("accounts").toArray();
        if (indexOf(accounts, req.params.at(0)) < 0) return notFound(QStringLiteral("This portal"));
        const int range = req.queryValue("range").toInt();
        if (range != 7 && range != 30 && range != 90) return PlazaHttpResponse::error(400, QStringLiteral("Choose 7, 30 or 90 days."));
        QJsonObject d = portals(state).value("dashboard").toObject();
        d.insert("range", range);
        d.insert("generated_at", nowText());
        return PlazaHttpResponse::json(d);
    });
    server.route("POST", "/api/portal-admin/alerts/:id/ack", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = portals(state);
        QJsonObject accounts = p.value("accounts").toObject();
        QJsonArray alerts = accounts.value("alerts").toArray();
        const qsizetype i = indexOf(alerts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This alert"));
        QJsonObject a = alerts.at(i).toObject();
        a.insert("acknowledged_at", nowText());
        alerts.replace(i, a);
        accounts.insert("alerts", alerts);
        p.insert("accounts", accounts);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/portal-admin/accounts/:id/reports", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = portals(state);
        const QJsonArray accounts = p.value("accounts").toObject().value("accounts").toArray();
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        const QString month = req.json().value("month").toString();
        static const QRegularExpression monthPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}")));
        if (!monthPattern.match(month).hasMatch()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a month."));
        const QJsonObject account = accounts.at(i).toObject();
        QJsonObject reports = p.value("reports").toObject();
        QJsonObject report = reports.value("pr1").toObject();
        const QString id = newId("pr");
        report.insert("id", id);
        report.insert("published", false);
        report.insert("month", month);
        report.insert("account", account.value("name"));
        report.insert("domain", account.value("domain"));
        reports.insert(id, report);
        p.insert("reports", reports);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("GET", "/api/portal-admin/reports/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonValue r = portals(state).value("reports").toObject().value(req.params.at(0));
        return r.isObject() ? PlazaHttpResponse::json(r) : notFound(QStringLiteral("This report"));
    });
    server.route("PATCH", "/api/portal-admin/reports/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = portals(state);
        QJsonObject reports = p.value("reports").toObject();
        QJsonObject r = reports.value(req.params.at(0)).toObject();
        if (r.isEmpty()) return notFound(QStringLiteral("This report"));
        const QJsonValue published = req.json().value("published");
        if (!published.isBool()) return PlazaHttpResponse::error(400, QStringLiteral("Say whether to publish the report."));
        r.insert("published", published);
        reports.insert(req.params.at(0), r);
        p.insert("reports", reports);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/portal-admin/accounts/:id/invite", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = portals(state);
        QJsonObject list = p.value("accounts").toObject();
        QJsonArray accounts = list.value("accounts").toArray();
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        const QJsonObject in = req.json();
        const QString email = in.value("email").toString().trimmed();
        if (!email.contains(u'@')) return PlazaHttpResponse::error(400, QStringLiteral("Enter an e-mail address."));
        QJsonObject account = accounts.at(i).toObject();
        QJsonArray people = account.value("people").toArray();
        people.append(QJsonObject{{"id", newId("pp")}, {"email", email}, {"name", in.value("name").toString()}, {"status", "invited"}});
        account.insert("people", people);
        accounts.replace(i, account);
        list.insert("accounts", accounts);
        p.insert("accounts", list);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(QJsonObject{
            {"link", QStringLiteral("https://portal.halvorn.example/invite/") + newId("")}, {"expires_days", 7},
            {"emailed", !in.value("name").toString().isEmpty()}});
    });
    server.route("DELETE", "/api/portal-admin/accounts/:id/people/:person", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = portals(state);
        QJsonObject list = p.value("accounts").toObject();
        QJsonArray accounts = list.value("accounts").toArray();
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        QJsonObject account = accounts.at(i).toObject();
        QJsonArray people = account.value("people").toArray();
        const qsizetype k = indexOf(people, req.params.at(1));
        if (k < 0) return notFound(QStringLiteral("This person"));
        people.removeAt(k);
        account.insert("people", people);
        accounts.replace(i, account);
        list.insert("accounts", accounts);
        p.insert("accounts", list);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(ok());
    });
}
