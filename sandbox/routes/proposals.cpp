// Sandbox: proposal catalog, website check and proposal build.
#include "ops_records_util.h"

#include <QJsonDocument>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

PLAZA_SANDBOX_ROUTES(proposals) {
    server.route("GET", "/api/proposals/catalog", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // If the file has no catalog, value() gives an undefined JSON value here rather than an
        // empty object.
        return PlazaHttpResponse::json(fileObject(state, "proposals").value("catalog"));
    });
    server.route("POST", "/api/proposals/site-check", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // The site itself is not contacted. The reply is worked out from the text of the address,
        // and apart from url and https the facts are fixed.
        const QString url = req.json().value("url").toString();
        if (url.trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter a website address."));
        // Spaces around the address are ignored for the checks, while the reply returns it as it
        // was sent.
        const bool https = url.trimmed().startsWith(QLatin1String("https://"));
        QJsonArray issues;
        // An http address therefore gets two issues and an https address gets one.
        if (!https) issues.append("The site is not served over HTTPS.");
        issues.append("No tap-to-call phone link on mobile.");
        return PlazaHttpResponse::json(QJsonObject{
            {"facts", QJsonObject{{"url", url}, {"status", 200}, {"https", https}, {"load_seconds", 3.4},
                                  {"mobile", true}, {"tap_to_call", false}}},
            {"issues", issues}});
    });
    server.route("POST", "/api/proposals/build", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        const QJsonArray chosen = in.value("services").toArray();
        if (chosen.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose at least one service."));
        // Monthly total in cents, from the catalog's dollar prices of the monthly services.
        qint64 cents = 0;
        // The loop walks the catalog, not the chosen ids. Prices thus come from the stored
        // catalog, an id the catalog lacks adds nothing, and an id sent twice is counted once.
        for (const QJsonValue& s : fileObject(state, "proposals").value("catalog").toObject().value("services").toArray()) {
            const QJsonObject o = s.toObject();
            if (!chosen.contains(o.value("id")) || o.value("billing").toString() != QLatin1String("monthly")) continue;
            // Rounding matters because 19.99 * 100 falls just under 1999 in floating point and
            // would be cut to 1998. A ppc entry without a price costs a share of the sent budget,
            // 20 percent unless the catalog gives a number: a budget of 1500 gives 1500 * 100 * 20
            // / 100 = 30000 cents.
            if (o.contains("price")) cents += qRound64(o.value("price").toDouble() * 100);
            else if (o.value("id").toString() == QLatin1String("ppc"))
                cents += qRound64(in.value("ppc_budget").toDouble() * 100 * o.value("percent_of_budget").toDouble(20) / 100);
        }
        QJsonArray findings;
        // The issues come from the site check sent with the request and go back in the reply. They
        // are not stored with the document.
        for (const QJsonValue& i : in.value("site_check").toObject().value("issues").toArray()) findings.append(i);
        // The built worksheet is a draft document: the documents hub lists it and opens it.
        const QString id = newId("prop");
        const QString clientID = in.value("client_id").toString();
        // The company typed for the recipient is the fallback. A client found by client_id
        // replaces it with the stored name, and an unknown client_id leaves it standing.
        QString client = in.value("recipient").toObject().value("company").toString();
        for (const QJsonValue& c : state.data.value(QStringLiteral("clients")).toArray())
            if (!clientID.isEmpty() && c.toObject().value("id").toString() == clientID)
                client = c.toObject().value("name").toString();
        const QString title = client.isEmpty() ? QStringLiteral("Worksheet") : QStringLiteral("Worksheet — ") + client;
        const QString signer = in.value("recipient").toObject().value("name").toString();
        const QString email = in.value("recipient").toObject().value("email").toString();
        // value is in cents, unlike the monthly figure in the reply. The body lists the chosen
        // services as compact JSON, such as ["seo","ppc"].
        QJsonObject envelope{{"id", id},           {"source", "esign"},       {"title", title},
                             {"kind", "Worksheet"}, {"status", "Draft"},
                             {"body", title + QStringLiteral("\n\nServices: ") +
                                          QJsonDocument(chosen).toJson(QJsonDocument::Compact)},
                             {"client_name", client}, {"signer_name", signer}, {"signer_email", email},
                             {"expires_days", 14},  {"value", cents}};
        // The hub row repeats the envelope's title, client, signer, status and value, so a change
        // to one of these must be made in both objects.
        QJsonObject item{{"source", "esign"},  {"id", id},          {"title", title},
                         {"kind", "Worksheet"}, {"template", "worksheet-builder"},
                         {"client_name", client}, {"signer_name", signer}, {"signer_email", email},
                         {"status", "Draft"},  {"value", cents},    {"updated_at", nowText()},
                         {"needs_reminder", false}};
        // Without a client the key is left out of both objects rather than stored as an empty
        // text.
        if (!clientID.isEmpty()) {
            envelope.insert("client_id", clientID);
            item.insert("client_id", clientID);
        }
        // documents holds the envelopes keyed by id and, apart from them, the hub's ordered items.
        // Both are changed in one copy and stored with a single putFile, so neither appears
        // without the other.
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        envelopes.insert(id, envelope);
        docs.insert("envelopes", envelopes);
        QJsonObject hub = docs.value("hub").toObject();
        QJsonArray items = hub.value("items").toArray();
        // Newest first: the worksheet just built heads the list.
        items.prepend(item);
        hub.insert("items", items);
        docs.insert("hub", hub);
        putFile(state, "documents", docs);
        // monthly turns the cents back into dollars, so 30000 becomes 300.
        return PlazaHttpResponse::json(
            QJsonObject{{"id", id}, {"monthly", double(cents) / 100.0}, {"findings", findings}});
    });
}

}  // namespace sandbox_ops
