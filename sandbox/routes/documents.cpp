// Sandbox: documents hub, e-signature envelopes and the Google Docs hand-off.
#include "ops_records_util.h"

using namespace sandbox_ops;

PLAZA_SANDBOX_ROUTES(documents) {
    server.route("GET", "/api/esign/hub", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(fileObject(state, "documents").value("hub"));
    });
    server.route("GET", "/api/documents", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QString client = req.queryValue("client");
        QJsonArray out;
        for (const QJsonValue& d : fileObject(state, "documents").value("legacy").toArray())
            if (d.toObject().value("client_id").toString() == client) out.append(d);
        return PlazaHttpResponse::json(out);
    });
    server.route("GET", "/api/esign/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonValue e = fileObject(state, "documents").value("envelopes").toObject().value(req.params.at(0));
        return e.isObject() ? PlazaHttpResponse::json(e) : notFound(QStringLiteral("This document"));
    });
    server.route("POST", "/api/esign", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        if (in.value("title").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Give the document a title."));
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        const QString id = newId("e");
        QJsonObject e{{"id", id}, {"source", "esign"}, {"title", in.value("title")}, {"kind", "Contract"},
                      {"status", "Draft"}, {"body", ""}, {"client_id", in.value("client_id")},
                      {"client_name", ""}, {"signer_name", in.value("signer_name").toString()},
                      {"signer_email", in.value("signer_email").toString()}, {"expires_days", 14}};
        envelopes.insert(id, e);
        docs.insert("envelopes", envelopes);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    server.route("PATCH", "/api/esign/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        QJsonObject e = envelopes.value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        if (e.value("status").toString() != QLatin1String("Draft"))
            return PlazaHttpResponse::error(409, QStringLiteral("Only drafts can be edited."));
        const QJsonObject in = req.json();
        for (const char* k : {"title", "body", "signer_name", "signer_email"})
            if (in.contains(QLatin1String(k))) e.insert(QLatin1String(k), in.value(QLatin1String(k)));
        envelopes.insert(e.value("id").toString(), e);
        docs.insert("envelopes", envelopes);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    server.route("POST", "/api/esign/:id/send", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        QJsonObject e = envelopes.value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        e.insert("status", "Sent");
        e.insert("link", QStringLiteral("https://sign.halvorn.example/s/") + e.value("id").toString());
        envelopes.insert(e.value("id").toString(), e);
        docs.insert("envelopes", envelopes);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    // Even ids ask for a Google connection first; the others come back ready.
    server.route("POST", "/api/esign/:id/google-doc", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject e = fileObject(state, "documents").value("envelopes").toObject().value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        const QString id = e.value("id").toString();
        if (!id.isEmpty() && id.back().isDigit() && id.back().digitValue() % 2 == 0) {
            const QString host = QString::fromUtf8(req.header("host"));
            return PlazaHttpResponse::json(
                QJsonObject{{"needs_google", true},
                            {"connect_url", QStringLiteral("https://") + host + QStringLiteral("/api/native/google/start")},
                            {"error", "Connect Google to prepare this document."}},
                409);
        }
        return PlazaHttpResponse::json(QJsonObject{
            {"url", QStringLiteral("https://docs.google.com/document/d/sandbox-") + id + QStringLiteral("/edit")},
            {"signer_email", e.value("signer_email")}});
    });
}
