// Sandbox: documents hub, e-signature envelopes and the Google Docs hand-off. A new draft,
// a built worksheet, a send and a save each keep the hub's row of the document current, so a
// reloaded hub lists what was just written.
#include "core/generate.h"
#include "ops_records_util.h"

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {

// The client's name in the client list; empty for an unknown or empty id.
QString clientName(PlazaSandboxState& state, const QString& id) {
    // Without this an empty id would match a client row that has no id, because a missing id also
    // reads as an empty string.
    if (id.isEmpty()) return {};
    for (const QJsonValue& c : state.data.value(QStringLiteral("clients")).toArray())
        if (c.toObject().value("id").toString() == id) return c.toObject().value("name").toString();
    return {};
}

// An unknown id gives an empty object, which the caller tests with isEmpty().
QJsonObject templateOf(const QJsonObject& docs, const QString& id) {
    const QJsonArray templates = docs.value("hub").toObject().value("templates").toArray();
    const qsizetype i = indexOf(templates, id);
    return i < 0 ? QJsonObject() : templates.at(i).toObject();
}

// Adds the hub row of a new document (newest first), or replaces the row with the same id.
void putHubItem(QJsonObject& docs, const QJsonObject& item) {
    // Works on copies of the hub and its rows and writes both back into docs. Nothing is stored
    // here; the caller still has to put the file.
    QJsonObject hub = docs.value("hub").toObject();
    QJsonArray items = hub.value("items").toArray();
    const qsizetype i = indexOf(items, item.value("id").toString());
    // A replaced row keeps its place in the list, so editing an old document does not move it to
    // the top.
    if (i < 0) items.prepend(item);
    else items.replace(i, item);
    hub.insert("items", items);
    docs.insert("hub", hub);
}

// Gives an empty object when the hub has no row for the id.
QJsonObject hubItem(const QJsonObject& docs, const QString& id) {
    const QJsonArray items = docs.value("hub").toObject().value("items").toArray();
    const qsizetype i = indexOf(items, id);
    return i < 0 ? QJsonObject() : items.at(i).toObject();
}

// After a save or a send: the row takes the envelope's title, signer and status.
void touchHubItem(QJsonObject& docs, const QJsonObject& envelope) {
    QJsonObject item = hubItem(docs, envelope.value("id").toString());
    // An envelope without a hub row gets none here; the caller still stores the envelope itself.
    if (item.isEmpty()) return;
    // A key the envelope lacks is removed from the row too, since inserting an undefined value
    // into a JSON object erases the key.
    for (const char* k : {"title", "status", "signer_name", "signer_email"})
        item.insert(QLatin1String(k), envelope.value(QLatin1String(k)));
    item.insert("updated_at", nowText());
    if (envelope.value("status").toString() == QLatin1String("Sent") && item.value("sent_at").isNull())
        item.insert("sent_at", nowText());
    putHubItem(docs, item);
}

}  // namespace

PLAZA_SANDBOX_ROUTES(documents) {
    server.route("GET", "/api/esign/hub", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject hub = fileObject(state, "documents").value("hub").toObject();
        // With generated rows switched on, the answer is built from the stored hub once and kept
        // for later requests. It is rebuilt only when the row count changes; the start value -1
        // never equals a positive count, so the first request always builds it.
        if (state.generateRows > 0) {
            static QJsonObject made;
            static int madeFor = -1;
            if (madeFor != state.generateRows) {
                made = PlazaSandboxGenerate::documentsHub(hub, state.generateRows);
                madeFor = state.generateRows;
            }
            return PlazaHttpResponse::json(made);
        }
        return PlazaHttpResponse::json(hub);
    });
    server.route("GET", "/api/documents", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString client = req.queryValue("client");
        QJsonArray out;
        // The older documents sit in their own list, apart from the envelopes, and are matched by
        // exact client id.
        for (const QJsonValue& d : fileObject(state, "documents").value("legacy").toArray())
            if (d.toObject().value("client_id").toString() == client) out.append(d);
        return PlazaHttpResponse::json(out);
    });
    server.route("GET", "/api/esign/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonValue e = fileObject(state, "documents").value("envelopes").toObject().value(req.params.at(0));
        // An unknown id reads as an undefined value, which is not an object and so ends in the
        // not-found answer.
        return e.isObject() ? PlazaHttpResponse::json(e) : notFound(QStringLiteral("This document"));
    });
    server.route("POST", "/api/esign", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject docs = fileObject(state, "documents");
        // The template supplies the document's kind and the text of its body, so nothing is
        // created without one.
        const QJsonObject templ = templateOf(docs, in.value("template").toString());
        if (templ.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a template."));
        // The trim is only for this test: a title of spaces is refused, but one with spaces around
        // it is stored as sent. A title that is not a string reads as empty and is refused too.
        if (in.value("title").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Give the document a title."));
        QJsonObject envelopes = docs.value("envelopes").toObject();
        const QString id = newId("e");
        const QString clientID = in.value("client_id").toString();
        // An id that is not in the client list still gets stored on the document, with an empty
        // client name beside it.
        const QString client = clientName(state, clientID);
        const QString kind = templ.value("name").toString();
        // The body starts as the title, a blank line and the template's description: the title
        // "Lease" with the description "Terms" gives "Lease", an empty line, then "Terms".
        QJsonObject e{{"id", id},
                      {"source", "esign"},
                      {"title", in.value("title")},
                      {"kind", kind},
                      {"status", "Draft"},
                      {"body", in.value("title").toString() + QStringLiteral("\n\n") + templ.value("description").toString()},
                      {"client_name", client},
                      {"signer_name", in.value("signer_name").toString()},
                      {"signer_email", in.value("signer_email").toString()},
                      {"expires_days", 14}};
        // The key is left out altogether for a document without a client, here and in the hub row
        // below.
        if (!clientID.isEmpty()) e.insert("client_id", clientID);
        envelopes.insert(id, e);
        docs.insert("envelopes", envelopes);
        // The row repeats the envelope's fields, so the hub can be listed without opening the
        // envelopes. It also keeps the template's id, while the envelope holds only the template's
        // name, as its kind. The value starts as JSON null.
        QJsonObject item{{"source", "esign"},      {"id", id},
                         {"title", e.value("title")}, {"kind", kind},
                         {"template", templ.value("id")}, {"client_name", client},
                         {"signer_name", e.value("signer_name")}, {"signer_email", e.value("signer_email")},
                         {"status", "Draft"},      {"value", QJsonValue()},
                         {"updated_at", nowText()}, {"needs_reminder", false}};
        if (!clientID.isEmpty()) item.insert("client_id", clientID);
        putHubItem(docs, item);
        // The envelope and its row are both in docs by now, so one write stores them together and
        // the hub cannot list a document that has no envelope.
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    server.route("PATCH", "/api/esign/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        QJsonObject e = envelopes.value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        // Once the status has moved on from Draft, the text and the signer stay as they were; the
        // 409 tells the client that the document exists but can no longer change.
        if (e.value("status").toString() != QLatin1String("Draft"))
            return PlazaHttpResponse::error(409, QStringLiteral("Only drafts can be edited."));
        const QJsonObject in = req.json();
        // Only these four keys are taken from the request, so an id, status or link in the body
        // has no effect. A key that is absent keeps its old value; one sent as null overwrites it.
        for (const char* k : {"title", "body", "signer_name", "signer_email"})
            if (in.contains(QLatin1String(k))) e.insert(QLatin1String(k), in.value(QLatin1String(k)));
        // The envelope goes back under its own id field, not the id from the path, so the two must
        // agree or a second entry would appear.
        envelopes.insert(e.value("id").toString(), e);
        docs.insert("envelopes", envelopes);
        // This changes docs in memory only and has to come before the file is put, or the hub
        // would keep the old title and signer.
        touchHubItem(docs, e);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    server.route("POST", "/api/esign/:id/send", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject docs = fileObject(state, "documents");
        QJsonObject envelopes = docs.value("envelopes").toObject();
        QJsonObject e = envelopes.value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        e.insert("status", "Sent");
        // A link relative to the service, as the service writes new ones.
        e.insert("link", QStringLiteral("/sign/") + QString::fromLatin1(QUrl::toPercentEncoding(e.value("id").toString())));
        envelopes.insert(e.value("id").toString(), e);
        docs.insert("envelopes", envelopes);
        // Runs after the status was set, because the row copies its status from the envelope.
        touchHubItem(docs, e);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(e);
    });
    // Even ids ask for a Google connection first; the others come back ready.
    server.route("POST", "/api/esign/:id/google-doc", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject e = fileObject(state, "documents").value("envelopes").toObject().value(req.params.at(0)).toObject();
        if (e.isEmpty()) return notFound(QStringLiteral("This document"));
        const QString id = e.value("id").toString();
        // Only the last character decides: an id ending in 12 gets the 409, one ending in 7 or in
        // a letter goes on. The empty check must come first, since back() needs at least one
        // character.
        if (!id.isEmpty() && id.back().isDigit() && id.back().digitValue() % 2 == 0) {
            // The connect address is built from the host the request named, so it leads back to
            // the server the client is already talking to.
            const QString host = QString::fromUtf8(req.header("host"));
            return PlazaHttpResponse::json(
                QJsonObject{{"needs_google", true},
                            {"connect_url", QStringLiteral("https://") + host + QStringLiteral("/api/native/google/start")},
                            {"error", "Connect Google to prepare this document."}},
                409);
        }
        // Every Google Doc prepared, as it would land in the user's Docs.
        QJsonObject docs = fileObject(state, "documents");
        // A missing list starts out empty. Each successful request adds an entry, so a document
        // prepared twice is listed twice.
        QJsonArray prepared = docs.value("google_docs").toArray();
        prepared.append(QJsonObject{{"document", id}});
        docs.insert("google_docs", prepared);
        putFile(state, "documents", docs);
        return PlazaHttpResponse::json(QJsonObject{
            {"url", QStringLiteral("https://docs.google.com/document/d/sandbox-") + id + QStringLiteral("/edit")},
            {"signer_email", e.value("signer_email")}});
    });
}

}  // namespace sandbox_ops
