// Sandbox: the owner's books (accounting family).
#include "ops_records_util.h"

using namespace sandbox_ops;

namespace {

QJsonObject overview(PlazaSandboxState& state) { return fileObject(state, "books").value("overview").toObject(); }
void putOverview(PlazaSandboxState& state, const QJsonObject& o) {
    QJsonObject books = fileObject(state, "books");
    books.insert("overview", o);
    putFile(state, "books", books);
}

// Voids one document of a books collection: status "Voided" or a voided entry id.
PlazaHttpResponse voidIn(PlazaSandboxState& state, const PlazaHttpRequest& req, const char* collection, bool byStatus) {
    QJsonObject o = overview(state);
    QJsonArray list = o.value(QLatin1String(collection)).toArray();
    const qsizetype i = indexOf(list, req.params.at(0));
    if (i < 0) return notFound(QStringLiteral("This record"));
    QJsonObject doc = list.at(i).toObject();
    if (req.json().value("date").toString().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a date."));
    const QString entry = newId("j");
    if (byStatus) {
        if (doc.value("status").toString() == QLatin1String("Voided"))
            return PlazaHttpResponse::error(409, QStringLiteral("This document is already voided."));
        if (doc.value("remaining") != doc.value("amount"))
            return PlazaHttpResponse::error(409, QStringLiteral("Void the payments on this document first."));
        doc.insert("status", "Voided");
    } else {
        if (doc.contains("voided_entry_id")) return PlazaHttpResponse::error(409, QStringLiteral("This is already voided."));
        doc.insert("voided_entry_id", entry);
    }
    list.replace(i, doc);
    o.insert(QLatin1String(collection), list);
    putOverview(state, o);
    return PlazaHttpResponse::json(QJsonObject{{"entry_id", entry}});
}

}  // namespace

PLAZA_SANDBOX_ROUTES(books) {
    server.route("GET", "/api/accounting", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(overview(state));
    });
    server.route("GET", "/api/accounting/report", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject r = fileObject(state, "books").value("report").toObject();
        const qint64 revenue = r.value("revenue").toInteger(), expenses = r.value("expenses").toInteger();
        return PlazaHttpResponse::json(QJsonObject{{"start", req.queryValue("start")}, {"end", req.queryValue("end")},
                                                   {"revenue", revenue}, {"expenses", expenses},
                                                   {"net_income", revenue - expenses}});
    });
    server.route("GET", "/api/accounting/register", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonArray all = fileObject(state, "books").value("register_entries").toArray();
        const qint64 limit = std::clamp<qint64>(req.queryValue("limit").toLongLong(), 1, 500);
        const qint64 offset = std::max<qint64>(0, req.queryValue("offset").toLongLong());
        QJsonArray page;
        for (qint64 i = offset; i < all.size() && i < offset + limit; ++i) page.append(all.at(i));
        return PlazaHttpResponse::json(QJsonObject{{"start", req.queryValue("start")}, {"end", req.queryValue("end")},
                                                   {"account_id", req.queryValue("account_id")},
                                                   {"total", all.size()}, {"limit", limit}, {"offset", offset},
                                                   {"entries", page}});
    });
    server.route("POST", "/api/accounting/entries/:id/reverse", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        if (indexOf(overview(state).value("entries").toArray(), req.params.at(0)) < 0)
            return notFound(QStringLiteral("This entry"));
        return PlazaHttpResponse::json(QJsonObject{{"id", newId("j")}});
    });
    server.route("POST", "/api/accounting/bills/:id/void",
                 [&state](const PlazaHttpRequest& req) { SANDBOX_AUTH(req); return voidIn(state, req, "bills", true); });
    server.route("POST", "/api/accounting/customer-invoices/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return voidIn(state, req, "customer_invoices", true);
    });
    server.route("POST", "/api/accounting/bill-payments/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return voidIn(state, req, "bill_payments", false);
    });
    server.route("POST", "/api/accounting/customer-receipts/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return voidIn(state, req, "customer_receipts", false);
    });
    server.route("PATCH", "/api/accounting/source-link", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject o = overview(state);
        o.insert("source_linked", req.json().value("enabled").toBool());
        putOverview(state, o);
        return PlazaHttpResponse::json(QJsonObject{{"source_linked", o.value("source_linked")}});
    });
    server.route("POST", "/api/accounting/source-post", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        const QString kind = in.value("kind").toString();
        if (kind != QLatin1String("invoice") && kind != QLatin1String("payment"))
            return PlazaHttpResponse::error(400, QStringLiteral("Unknown record kind."));
        QJsonObject o = overview(state);
        QJsonObject review = o.value("source_review").toObject();
        const char* key = kind == QLatin1String("invoice") ? "invoices" : "payments";
        QJsonArray list = review.value(QLatin1String(key)).toArray();
        const qsizetype i = indexOf(list, in.value("id").toString());
        if (i < 0) return notFound(QStringLiteral("This record"));
        list.removeAt(i);
        review.insert(QLatin1String(key), list);
        o.insert("source_review", review);
        putOverview(state, o);
        return PlazaHttpResponse::json(QJsonObject{{"id", newId("j")}});
    });
    server.route("POST", "/api/accounting/bank-import", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        QJsonObject o = overview(state);
        QJsonArray rows = o.value("bank_rows").toArray();
        qint64 imported = 0, duplicates = 0;
        for (const QJsonValue& v : in.value("rows").toArray()) {
            const QJsonObject r = v.toObject();
            bool dup = false;
            for (const QJsonValue& e : rows) {
                const QJsonObject x = e.toObject();
                dup = dup || (x.value("row_date") == r.value("date") && x.value("amount") == r.value("amount") &&
                              x.value("description") == r.value("description"));
            }
            if (dup) { ++duplicates; continue; }
            rows.append(QJsonObject{{"id", newId("br")}, {"bank_account_id", in.value("bank_account_id")},
                                    {"row_date", r.value("date")}, {"description", r.value("description")},
                                    {"amount", r.value("amount")}, {"source", "CSV"}});
            ++imported;
        }
        o.insert("bank_rows", rows);
        putOverview(state, o);
        return PlazaHttpResponse::json(QJsonObject{{"imported", imported}, {"duplicates", duplicates}});
    });
    auto settleRow = [&state](const PlazaHttpRequest& req, bool posted) {
        QJsonObject o = overview(state);
        QJsonArray rows = o.value("bank_rows").toArray();
        const qsizetype i = indexOf(rows, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This bank row"));
        const QJsonObject row = rows.at(i).toObject();
        rows.removeAt(i);
        QJsonArray matched = o.value("bank_matched").toArray();
        QJsonObject m{{"id", row.value("id")}, {"row_date", row.value("row_date")},
                      {"description", row.value("description")}, {"amount", row.value("amount")}};
        if (posted) m.insert("source_type", "bank");
        matched.append(m);
        o.insert("bank_rows", rows);
        o.insert("bank_matched", matched);
        putOverview(state, o);
        return PlazaHttpResponse::json(
            QJsonObject{{"entry_id", posted ? newId("j") : req.json().value("entry_id").toString()}});
    };
    server.route("POST", "/api/accounting/bank-rows/:id/match", [&state, settleRow](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return settleRow(req, false);
    });
    server.route("POST", "/api/accounting/bank-rows/:id/post", [&state, settleRow](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return settleRow(req, true);
    });
    server.route("POST", "/api/accounting/bank-rows/:id/unmatch", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject o = overview(state);
        QJsonArray matched = o.value("bank_matched").toArray();
        const qsizetype i = indexOf(matched, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This bank row"));
        const QJsonObject m = matched.at(i).toObject();
        matched.removeAt(i);
        QJsonArray rows = o.value("bank_rows").toArray();
        rows.append(QJsonObject{{"id", m.value("id")}, {"bank_account_id", "a1000"}, {"row_date", m.value("row_date")},
                                {"description", m.value("description")}, {"amount", m.value("amount")}, {"source", "CSV"}});
        o.insert("bank_rows", rows);
        o.insert("bank_matched", matched);
        putOverview(state, o);
        return PlazaHttpResponse::json(ok());
    });
    server.route("GET", "/api/accounting/reconciliation", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QString bank = req.queryValue("bank_account_id");
        qint64 balance = 0, unmatched = 0;
        for (const QJsonValue& a : overview(state).value("accounts").toArray())
            if (a.toObject().value("id").toString() == bank)
                balance = a.toObject().value("debits").toInteger() - a.toObject().value("credits").toInteger();
        for (const QJsonValue& r : overview(state).value("bank_rows").toArray())
            if (r.toObject().value("bank_account_id").toString() == bank) ++unmatched;
        return PlazaHttpResponse::json(QJsonObject{
            {"bank_account_id", bank}, {"statement_date", req.queryValue("statement_date")},
            {"last_closed_date", "2026-11-30"}, {"ledger_balance", balance}, {"outstanding_total", 0},
            {"adjusted_balance", balance}, {"imported_count", 12}, {"unmatched_count", unmatched},
            {"future_match_count", 0}});
    });
    server.route("POST", "/api/accounting/reconciliations", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        return PlazaHttpResponse::json(QJsonObject{
            {"id", newId("rec")},
            {"preview", QJsonObject{{"bank_account_id", in.value("bank_account_id")},
                                    {"statement_date", in.value("statement_date")}, {"ledger_balance", in.value("statement_balance")},
                                    {"outstanding_total", 0}, {"adjusted_balance", in.value("statement_balance")},
                                    {"imported_count", 12}, {"unmatched_count", 0}, {"future_match_count", 0}}}});
    });
    server.route("PATCH", "/api/accounting/company", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QString name = req.json().value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter the legal business name."));
        QJsonObject o = overview(state);
        o.insert("company", name);
        putOverview(state, o);
        return PlazaHttpResponse::json(QJsonObject{{"company", name}});
    });
}
