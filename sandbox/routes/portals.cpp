// Sandbox: client portal administration.
#include "ops_records_util.h"

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {
// Each call hands back the portals data as a value. A handler changes its own copy, and nothing is
// kept until that copy goes back through putFile, directly or by way of the put helpers below.
QJsonObject portals(PlazaSandboxState& state) { return fileObject(state, "portals"); }

// The name occurs twice on purpose: the outer "accounts" object holds the list of portals under
// its own "accounts" key, next to the shared "alerts". A missing level reads as an empty array, so
// lookups then find nothing.
QJsonArray accountList(const QJsonObject& p) { return p.value("accounts").toObject().value("accounts").toArray(); }

// Replaces the list entry at `i` and the detail-only fields of the account `id`.
void putAccount(PlazaSandboxState& state, QJsonObject p, qsizetype i, const QJsonObject& entry) {
    // Only the list entry is written here; the details table goes through putDetailExtras. The
    // index must come from accountList on the same data, since replace needs an existing position.
    // Because p is taken by value, the caller's own copy still holds the old entry afterwards, and
    // saving that copy later would undo this change.
    QJsonObject list = p.value("accounts").toObject();
    QJsonArray accounts = list.value("accounts").toArray();
    accounts.replace(i, entry);
    list.insert("accounts", accounts);
    p.insert("accounts", list);
    putFile(state, "portals", p);
}
// A portal with nothing stored under "details" gives an empty object, so callers can add their
// first field without a special case.
QJsonObject detailExtras(const QJsonObject& p, const QString& id) { return p.value("details").toObject().value(id).toObject(); }
// Replaces the entry `id` of the keyed table `table` (reports, performance, details).
void putEntry(PlazaSandboxState& state, QJsonObject p, const char* table, const QString& id, const QJsonObject& entry) {
    // Nested JSON objects are copies, so the change is put back level by level: entry into table,
    // table into p, p into the file. An id that is not in the table yet is added, and so is a
    // missing table. Everything else in the file is written as it stands in p, so p must be
    // freshly read.
    QJsonObject all = p.value(QLatin1String(table)).toObject();
    all.insert(id, entry);
    p.insert(QLatin1String(table), all);
    putFile(state, "portals", p);
}
// The extras replace the stored object as a whole. Callers therefore start from detailExtras,
// change what they need and pass the full result; passing just the changed field would drop the
// portal's notes, work and other details.
void putDetailExtras(PlazaSandboxState& state, QJsonObject p, const QString& id, const QJsonObject& extras) {
    putEntry(state, std::move(p), "details", id, extras);
}
// Sets a detail-only flag of the portal `id`; false when there is no such portal.
bool setDetailFlag(PlazaSandboxState& state, const QString& id, const char* key, bool on) {
    const QJsonObject p = portals(state);
    // The portal must be in the account list. Without this check an unknown id would gain an entry
    // in the details table that belongs to no portal.
    if (indexOf(accountList(p), id) < 0) return false;
    QJsonObject extras = detailExtras(p, id);
    extras.insert(QLatin1String(key), on);
    putDetailExtras(state, p, id, extras);
    return true;
}

// One portal in detail: the list entry, its detail-only fields (notes, work, events, keys,
// budget, the client record), a health summary worked out from its sources unless it has one
// of its own, its alerts and the reports made for it.
QJsonObject portalDetail(const QJsonObject& p, qsizetype i) {
    const QJsonArray accounts = accountList(p);
    QJsonObject detail = accounts.at(i).toObject();
    const QString id = detail.value("id").toString();
    const QJsonObject extras = detailExtras(p, id);
    // Detail-only fields are laid over the list entry, so where both have the same key the detail
    // one wins. Alerts are held back because they are joined with the shared ones further down.
    for (auto it = extras.begin(); it != extras.end(); ++it)
        if (it.key() != QLatin1String("alerts")) detail.insert(it.key(), it.value());
    // A stored health object has already been copied in by the loop above and is left untouched.
    // Otherwise one is worked out from the portal's sources.
    if (!extras.contains("health")) {
        QJsonArray reasons;
        qint64 live = 0;
        const QJsonObject sources = detail.value("sources").toObject();
        // A connected source raises the live count, and one in error adds a reason such as "GA4: "
        // followed by its message, for a source keyed "ga4". A source with some other status does
        // neither.
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            const QString status = it.value().toObject().value("status").toString();
            if (status == QLatin1String("connected")) ++live;
            else if (status == QLatin1String("error"))
                reasons.append(it.key().toUpper() + QStringLiteral(": ") + it.value().toObject().value("message").toString());
        }
        const bool active = detail.value("active").toBool();
        // This runs after the loop and prepends, so the pause is the first reason listed, ahead of
        // source errors.
        if (!active) reasons.prepend(QStringLiteral("The portal is paused."));
        // Paused outranks everything: an inactive portal is red even if its sources all work. An
        // active one is green with no reasons and amber with one or more, so a single source in
        // error among three gives amber with that one reason.
        const QString level = !active ? QStringLiteral("red") : reasons.isEmpty() ? QStringLiteral("green") : QStringLiteral("amber");
        // The figures are fixed sample values, apart from traffic, which depends on the list
        // position so that portals differ: index 0 shows 1234.9 and index 2 shows 1234.9 + 74 =
        // 1308.9. Uptime simply follows the active flag.
        detail.insert("health", QJsonObject{{"level", level}, {"reasons", reasons}, {"live_sources", live},
                                            {"traffic", QJsonObject{{"value", 1234.9 + 37 * i}, {"change", 12.5}}},
                                            {"leads", QJsonObject{{"value", 31}, {"change", -3.4}}},
                                            {"clicks", QJsonObject{{"value", 820}}},
                                            {"uptime", QJsonObject{{"ok", active}, {"checked_at", QStringLiteral("2026-12-16T06:00:00Z")}, {"latency_ms", 182.7}}}});
    }
    // Alerts live in two places: in the portal's own details, and in a list shared by all portals
    // where account_id names the owner. The portal's own come first, then the shared ones that
    // carry its id. The acknowledge route searches both places as well.
    QJsonArray alerts = extras.value("alerts").toArray();
    for (const QJsonValue& a : p.value("accounts").toObject().value("alerts").toArray())
        if (a.toObject().value("account_id").toString() == id) alerts.append(a);
    detail.insert("alerts", alerts);
    QJsonArray reports;
    const QJsonObject all = p.value("reports").toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject r = it.value().toObject();
        if (r.value("account_id").toString() != id) continue;
        // The list carries just a summary of each report; the full one is fetched by its id. Gaps
        // are filled for the answer alone: a missing published flag reads as false, a missing
        // created_at as the present time and a missing created_by as "Plaza".
        reports.append(QJsonObject{{"id", r.value("id")}, {"month", r.value("month")},
                                   {"published", r.value("published").toBool()},
                                   {"created_at", r.value("created_at").toString(nowText())},
                                   {"created_by", r.value("created_by").toString(QStringLiteral("Plaza"))}});
    }
    detail.insert("reports", reports);
    return detail;
}

bool isRange(int days, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (a == days) return true;
    return false;
}

// The settings an account update may change, and the JSON kind each takes.
bool isSettingsKey(const QString& key) {
    // These nine keys take text and are stored on the list entry. The active flag and the ads
    // budget are not listed because the account update checks them itself, each by its own rule.
    static const QStringList texts = {"name", "domain", "ga4_property", "gsc_site", "ads_customer_id", "calls_source",
                                      "cms_site_id", "cms_host", "form_probe_url"};
    return texts.contains(key);
}
}  // namespace

PLAZA_SANDBOX_ROUTES(portals) {
    // The handlers capture state by reference, so it has to outlive the routes registered here.
    // This one sends the whole "accounts" object, which includes the shared alerts as well as the
    // list.
    server.route("GET", "/api/portal-admin/accounts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(portals(state).value("accounts"));
    });
    server.route("GET", "/api/portal-admin/accounts/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject p = portals(state);
        // Path placeholders are read by position: params.at(0) is the first one in the route, and
        // params.at(1) the second where there is one. The index found here is also what
        // portalDetail needs.
        const qsizetype i = indexOf(accountList(p), req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        return PlazaHttpResponse::json(portalDetail(p, i));
    });
    server.route("GET", "/api/portal-admin/access", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(portals(state).value("access"));
    });
    server.route("GET", "/api/portal-admin/accounts/:id/dashboard", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonArray accounts = portals(state).value("accounts").toObject().value("accounts").toArray();
        if (indexOf(accounts, req.params.at(0)) < 0) return notFound(QStringLiteral("This portal"));
        // A missing or non-numeric range converts to 0, which fails the check below and gets the
        // 400 answer along with values such as 14.
        const int range = req.queryValue("range").toInt();
        if (range != 7 && range != 30 && range != 90) return PlazaHttpResponse::error(400, QStringLiteral("Choose 7, 30 or 90 days."));
        const QJsonObject own = portals(state).value("dashboards").toObject().value(req.params.at(0)).toObject();
        // A portal without a dashboard of its own gets the shared sample one. The range and time
        // are set on a copy for this answer and are not saved, and the figures stay the same
        // whichever range is chosen.
        QJsonObject d = own.isEmpty() ? portals(state).value("dashboard").toObject() : own;
        d.insert("range", range);
        d.insert("generated_at", nowText());
        return PlazaHttpResponse::json(d);
    });
    server.route("POST", "/api/portal-admin/alerts/:id/ack", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        QJsonObject accounts = p.value("accounts").toObject();
        QJsonArray alerts = accounts.value("alerts").toArray();
        qsizetype i = indexOf(alerts, req.params.at(0));
        // The shared list is tried first. The changed alert has to be put back at each level, from
        // list to accounts object to file data, because every step down produced a copy.
        if (i >= 0) {
            QJsonObject a = alerts.at(i).toObject();
            a.insert("acknowledged_at", nowText());
            alerts.replace(i, a);
            accounts.insert("alerts", alerts);
            p.insert("accounts", accounts);
            putFile(state, "portals", p);
            return PlazaHttpResponse::json(ok());
        }
        // An alert that is not in the shared list may belong to one portal's details, so each
        // portal's own alerts are searched until the id turns up. The table key of that entry is
        // the portal id under which the extras are saved.
        QJsonObject details = p.value("details").toObject();
        for (auto it = details.begin(); it != details.end(); ++it) {
            QJsonObject extras = it.value().toObject();
            QJsonArray own = extras.value("alerts").toArray();
            i = indexOf(own, req.params.at(0));
            if (i < 0) continue;
            QJsonObject a = own.at(i).toObject();
            a.insert("acknowledged_at", nowText());
            own.replace(i, a);
            extras.insert("alerts", own);
            putDetailExtras(state, p, it.key(), extras);
            return PlazaHttpResponse::json(ok());
        }
        return notFound(QStringLiteral("This alert"));
    });
    server.route("POST", "/api/portal-admin/accounts/:id/reports", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QJsonArray accounts = p.value("accounts").toObject().value("accounts").toArray();
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        const QString month = req.json().value("month").toString();
        // The anchored pattern must cover the whole string, so "2026-1" or a full date like
        // "2026-12-16" is refused.
        static const QRegularExpression monthPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}")));
        if (!monthPattern.match(month).hasMatch()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a month."));
        const QJsonObject account = accounts.at(i).toObject();
        QJsonObject reports = p.value("reports").toObject();
        // The report "pr1" serves as the template: its content is copied and the identifying
        // fields below are overwritten. If it has been deleted, the copy starts empty and the new
        // report has just the fields set here.
        QJsonObject report = reports.value("pr1").toObject();
        const QString id = newId("pr");
        report.insert("id", id);
        report.insert("account_id", account.value("id"));
        report.insert("created_at", nowText());
        report.insert("created_by", QStringLiteral("You"));
        // A new report starts unpublished, whatever the template says; the report PATCH route
        // changes that.
        report.insert("published", false);
        report.insert("month", month);
        report.insert("account", account.value("name"));
        report.insert("domain", account.value("domain"));
        // The id is both the table key and a field inside the report. Lookups by path use the key,
        // while the summaries in portalDetail read the field, so the two must agree.
        reports.insert(id, report);
        p.insert("reports", reports);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("GET", "/api/portal-admin/reports/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // An unknown id gives an undefined value, which is not an object and so leads to the 404
        // answer.
        const QJsonValue r = portals(state).value("reports").toObject().value(req.params.at(0));
        return r.isObject() ? PlazaHttpResponse::json(r) : notFound(QStringLiteral("This report"));
    });
    server.route("PATCH", "/api/portal-admin/reports/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        QJsonObject reports = p.value("reports").toObject();
        QJsonObject r = reports.value(req.params.at(0)).toObject();
        // A missing report reads as an empty object, so this one test covers an unknown id.
        if (r.isEmpty()) return notFound(QStringLiteral("This report"));
        const QJsonValue published = req.json().value("published");
        // Only a real JSON true or false passes. A missing field, the number 1 or the text "true"
        // is refused and the stored flag stays as it was.
        if (!published.isBool()) return PlazaHttpResponse::error(400, QStringLiteral("Say whether to publish the report."));
        r.insert("published", published);
        putEntry(state, p, "reports", req.params.at(0), r);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/portal-admin/accounts/:id/invite", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QJsonArray accounts = accountList(p);
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        const QJsonObject in = req.json();
        // Addresses are kept trimmed and lower-cased, as for team members.
        const QString email = in.value("email").toString().trimmed().toLower();
        if (!email.contains(u'@')) return PlazaHttpResponse::error(400, QStringLiteral("Enter an e-mail address."));
        QJsonObject account = accounts.at(i).toObject();
        QJsonArray people = account.value("people").toArray();
        people.append(QJsonObject{{"id", newId("pp")}, {"email", email}, {"name", in.value("name").toString()}, {"status", "invited"}});
        account.insert("people", people);
        // People are kept inside the portal's list entry rather than in its details, so the change
        // goes through putAccount.
        putAccount(state, p, i, account);
        return PlazaHttpResponse::json(QJsonObject{
            {"link", QStringLiteral("https://portal.halvorn.example/invite/") + newId("")}, {"expires_days", 7},
            {"emailed", !in.value("name").toString().isEmpty()}});
    });
    server.route("DELETE", "/api/portal-admin/accounts/:id/people/:person", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QJsonArray accounts = accountList(p);
        const qsizetype i = indexOf(accounts, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        QJsonObject account = accounts.at(i).toObject();
        QJsonArray people = account.value("people").toArray();
        // The person is searched for only within this portal, so an id that belongs to another
        // portal's person gives a 404.
        const qsizetype k = indexOf(people, req.params.at(1));
        if (k < 0) return notFound(QStringLiteral("This person"));
        people.removeAt(k);
        account.insert("people", people);
        putAccount(state, p, i, account);
        return PlazaHttpResponse::json(ok());
    });

    server.route("DELETE", "/api/portal-admin/reports/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        QJsonObject reports = p.value("reports").toObject();
        // Removing an absent key would do nothing, so the test is what lets the caller learn that
        // the report was not there.
        if (!reports.contains(req.params.at(0))) return notFound(QStringLiteral("This report"));
        reports.remove(req.params.at(0));
        p.insert("reports", reports);
        putFile(state, "portals", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("GET", "/api/portal-admin/profiles/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonValue profile = portals(state).value("profiles").toObject().value(req.params.at(0));
        return profile.isObject() ? PlazaHttpResponse::json(profile) : notFound(QStringLiteral("This client profile"));
    });
    server.route("GET", "/api/portal-admin/performance/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const int range = req.queryValue("range").toInt();
        // These ranges differ from the dashboard's: 28 days is accepted here and 30 is not. As
        // there, a missing or non-numeric value becomes 0 and is refused.
        if (!isRange(range, {7, 28, 90})) return PlazaHttpResponse::error(400, QStringLiteral("Choose 7, 28 or 90 days."));
        QJsonObject perf = portals(state).value("performance").toObject().value(req.params.at(0)).toObject();
        if (perf.isEmpty()) return notFound(QStringLiteral("This client"));
        // The chosen range is echoed in the answer only; the stored figures are neither changed
        // nor filtered by it.
        perf.insert("days", range);
        return PlazaHttpResponse::json(perf);
    });
    server.route("POST", "/api/portal-admin/performance/:id/sync", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        QJsonObject all = p.value("performance").toObject();
        QJsonObject perf = all.value(req.params.at(0)).toObject();
        if (perf.isEmpty()) return notFound(QStringLiteral("This client"));
        // The range must be present as a number, but it has no influence on what is saved: a sync
        // here just stamps the time.
        if (!req.json().value("range").isDouble()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a range."));
        perf.insert("synced_at", nowText());
        putEntry(state, p, "performance", req.params.at(0), perf);
        return PlazaHttpResponse::json(ok());
    });
    server.route("PATCH", "/api/portal-admin/performance/:id/settings", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        QJsonObject all = p.value("performance").toObject();
        QJsonObject perf = all.value(req.params.at(0)).toObject();
        if (perf.isEmpty()) return notFound(QStringLiteral("This client"));
        // A record without can_edit may be edited. Once the field is present, anything but true
        // blocks the change.
        if (perf.contains("can_edit") && !perf.value("can_edit").toBool())
            return PlazaHttpResponse::error(403, QStringLiteral("You cannot change this client's Google settings."));
        const QJsonObject in = req.json();
        // All three settings must be sent as strings on every call, because the settings object is
        // rebuilt from them below. An empty string is allowed, and for the location it means none.
        for (const char* key : {"ga4_property", "gsc_site", "gbp_location"})
            if (!in.value(QLatin1String(key)).isString()) return PlazaHttpResponse::error(400, QStringLiteral("Send every setting as text."));
        // Both prefixes are optional, so "accounts/12/locations/34", "locations/34" and plain "34"
        // pass, while "accounts/12" fails because no final number follows the account part.
        // Slashes at either end are stripped before the match, so "/locations/34/" is tested as
        // "locations/34".
        static const QRegularExpression location(QStringLiteral("^(accounts/[0-9]{1,25}/)?(locations/)?[0-9]{1,25}$"));
        QString gbp = in.value("gbp_location").toString();
        while (gbp.startsWith(u'/')) gbp.remove(0, 1);
        while (gbp.endsWith(u'/')) gbp.chop(1);
        if (!gbp.isEmpty() && !location.match(gbp).hasMatch())
            return PlazaHttpResponse::error(400, QStringLiteral("That Business Profile location is not valid."));
        // Settings are built afresh instead of merged, so leaving gbp_location out below is what
        // clears a location saved earlier.
        QJsonObject settings{{"ga4_property", in.value("ga4_property")}, {"gsc_site", in.value("gsc_site")}};
        if (!gbp.isEmpty()) settings.insert("gbp_location", in.value("gbp_location").toString());
        perf.insert("settings", settings);
        perf.insert("changed", QJsonArray{QStringLiteral("gbp_location")});
        putEntry(state, p, "performance", req.params.at(0), perf);
        // This comes after the save so that days goes into the answer without being stored. It is
        // 28 when the range is missing or not a whole number.
        perf.insert("days", in.value("range").toInt(28));
        return PlazaHttpResponse::json(perf);
    });
    server.route("POST", "/api/portal-admin/accounts/:id/refresh", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const qsizetype i = indexOf(accountList(p), req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        QJsonObject entry = accountList(p).at(i).toObject();
        // Nothing is fetched for a refresh: the list entry just gets a new time, and its other
        // fields are saved back unchanged.
        entry.insert("synced_at", nowText());
        putAccount(state, p, i, entry);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/portal-admin/accounts/:id/lead-key", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // What is stored is the flag that a key has been set, not the key itself, which goes out
        // in this answer. The flag call also does the lookup, so no key is made for an unknown
        // portal.
        if (!setDetailFlag(state, req.params.at(0), "lead_key_set", true)) return notFound(QStringLiteral("This portal"));
        return PlazaHttpResponse::json(QJsonObject{{"key", QStringLiteral("plk_") + newId("")},
                                                   {"endpoint", QStringLiteral("https://127.0.0.1/api/portal/leads")}});
    });
    server.route("POST", "/api/portal-admin/accounts/:id/quill-key", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!setDetailFlag(state, req.params.at(0), "quill_key_set", true)) return notFound(QStringLiteral("This portal"));
        return PlazaHttpResponse::json(QJsonObject{{"key", QStringLiteral("pqk_") + newId("")}});
    });
    server.route("DELETE", "/api/portal-admin/accounts/:id/quill-key", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // The flag is set to false rather than removed, so the portal's detail still carries the
        // field after the key is withdrawn.
        if (!setDetailFlag(state, req.params.at(0), "quill_key_set", false)) return notFound(QStringLiteral("This portal"));
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    server.route("POST", "/api/portal-admin/accounts/:id/people/:person/link", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject p = portals(state);
        const qsizetype i = indexOf(accountList(p), req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This portal"));
        // Both ids are checked before a link is made, and the person must belong to this very
        // portal. Nothing is written to the portals data.
        if (indexOf(accountList(p).at(i).toObject().value("people").toArray(), req.params.at(1)) < 0)
            return notFound(QStringLiteral("This person"));
        return PlazaHttpResponse::json(QJsonObject{
            {"link", QStringLiteral("https://portal.halvorn.example/sign-in/") + newId("")}, {"expires_days", 3}});
    });
    server.route("POST", "/api/portal-admin/accounts/:id/work", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QString id = req.params.at(0);
        if (indexOf(accountList(p), id) < 0) return notFound(QStringLiteral("This portal"));
        const QJsonObject in = req.json();
        // Each field must be sent as text, though detail and category may be empty. The title and
        // the day have stricter checks of their own below.
        for (const char* key : {"title", "detail", "category", "day"})
            if (!in.value(QLatin1String(key)).isString()) return PlazaHttpResponse::error(400, QStringLiteral("Send the title, detail, category and day."));
        if (in.value("title").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the work a title."));
        // Parsing also rejects dates that do not exist: "2026-02-30" has the right shape but gives
        // an invalid date and a 400 answer.
        const QDate day = QDate::fromString(in.value("day").toString(), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) return PlazaHttpResponse::error(400, QStringLiteral("Give the work a date."));
        QJsonObject extras = detailExtras(p, id);
        QJsonArray work = extras.value("work").toArray();
        const QString workID = newId("w");
        QJsonObject entry{{"id", workID}, {"created_by", QStringLiteral("You")}};
        // Just these four fields are copied from the request, so a body that also sends an id or
        // created_by cannot replace the values set above.
        for (const char* key : {"title", "detail", "category", "day"}) entry.insert(QLatin1String(key), in.value(QLatin1String(key)));
        // New work goes to the front, which keeps the latest addition first.
        work.prepend(entry);
        extras.insert("work", work);
        putDetailExtras(state, p, id, extras);
        return PlazaHttpResponse::json(QJsonObject{{"id", workID}});
    });
    server.route("DELETE", "/api/portal-admin/accounts/:id/work/:work", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QString id = req.params.at(0);
        if (indexOf(accountList(p), id) < 0) return notFound(QStringLiteral("This portal"));
        QJsonObject extras = detailExtras(p, id);
        QJsonArray work = extras.value("work").toArray();
        // The second placeholder is the work entry's id, looked up in this portal's work alone.
        const qsizetype k = indexOf(work, req.params.at(1));
        if (k < 0) return notFound(QStringLiteral("This work entry"));
        work.removeAt(k);
        extras.insert("work", work);
        putDetailExtras(state, p, id, extras);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/portal-admin/accounts/:id/notes", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QString id = req.params.at(0);
        if (indexOf(accountList(p), id) < 0) return notFound(QStringLiteral("This portal"));
        const QJsonObject in = req.json();
        // The month itself is checked as well as the shape: "2026-12" passes, while "2026-13",
        // "2026-00" and "1999-05" are refused.
        static const QRegularExpression monthPattern(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{2}-(0[1-9]|1[0-2])")));
        const QString month = in.value("month").toString();
        if (!monthPattern.match(month).hasMatch()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a month."));
        if (!in.value("body").isString() || !in.value("published").isBool())
            return PlazaHttpResponse::error(400, QStringLiteral("Send the note's text and whether the client sees it."));
        QJsonObject extras = detailExtras(p, id);
        QJsonArray notes = extras.value("notes").toArray();
        // Notes are found by their month instead of an id, which is how this route keeps to one
        // note per month: a second save for a month replaces the first.
        const qsizetype k = indexOf(notes, month, "month");
        const QString body = in.value("body").toString();
        // An empty body deletes the month's note. Doing so when there is none still answers ok. A
        // body of spaces counts as text and is saved.
        if (body.isEmpty()) {
            if (k >= 0) notes.removeAt(k);
        } else {
            // The request must send published as true or false, but the note stores it as 1 or 0,
            // so readers of the notes should expect a number.
            const QJsonObject note{{"month", month}, {"body", body}, {"published", in.value("published").toBool() ? 1 : 0},
                                   {"updated_by", QStringLiteral("You")}, {"updated_at", nowText()}};
            // A replaced note keeps its place in the list; a note for a new month goes to the
            // front.
            if (k >= 0) notes.replace(k, note);
            else notes.prepend(note);
        }
        extras.insert("notes", notes);
        putDetailExtras(state, p, id, extras);
        return PlazaHttpResponse::json(ok());
    });
    server.route("PATCH", "/api/portal-admin/accounts/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = portals(state);
        const QString id = req.params.at(0);
        const qsizetype i = indexOf(accountList(p), id);
        if (i < 0) return notFound(QStringLiteral("This portal"));
        const QJsonObject in = req.json();
        QJsonObject entry = accountList(p).at(i).toObject();
        QJsonObject extras = detailExtras(p, id);
        // Changes are collected in the two copies, entry and extras, and saved only after the
        // loop. A bad key or value anywhere in the request therefore returns with nothing changed,
        // even if earlier keys were fine.
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (isSettingsKey(it.key())) {
                if (!it.value().isString()) return PlazaHttpResponse::error(400, QStringLiteral("Send settings as text."));
                entry.insert(it.key(), it.value().toString());
            } else if (it.key() == QLatin1String("active")) {
                if (!it.value().isBool()) return PlazaHttpResponse::error(400, QStringLiteral("Say whether the portal is active."));
                entry.insert("active", it.value());
            } else if (it.key() == QLatin1String("ads_monthly_budget")) {
                // Null clears the budget. Otherwise it must be a number from 0 to 10000000, both
                // ends included, so 0 is stored as a real budget and differs from having none.
                if (it.value().isNull()) extras.remove("ads_monthly_budget");
                else if (!it.value().isDouble() || it.value().toDouble() < 0 || it.value().toDouble() > 10000000)
                    return PlazaHttpResponse::error(400, QStringLiteral("Enter a monthly ads budget in dollars."));
                else extras.insert("ads_monthly_budget", it.value());
            } else {
                // Unknown keys are refused rather than ignored, which also keeps fields like id
                // and people from being altered through this route.
                return PlazaHttpResponse::error(400, it.key() + QStringLiteral(" cannot be changed here."));
            }
        }
        // The name is tested on the merged entry, so a request that does not mention it is still
        // refused if the stored name is blank, and sending just spaces fails too.
        if (entry.value("name").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Name is required."));
        putAccount(state, p, i, entry);
        // The data must be read again between the two writes. putAccount worked on its own copy,
        // so this p still has the old list entry, and saving the extras from it would put that old
        // entry back.
        p = portals(state);
        putDetailExtras(state, p, id, extras);
        // Another fresh read makes the answer include both writes. The index still fits, because
        // the entry was replaced in place and the order of the list did not change.
        return PlazaHttpResponse::json(portalDetail(portals(state), i));
    });
}

}  // namespace sandbox_ops
