// Sandbox: the payment desk over the card terminal. Charges need the agreed confirmation
// text and are kept once per request key, so a repeated attempt never charges twice.
#include "ops_records_util.h"

using namespace sandbox_ops;

namespace {
// The confirmation text the client sends with every charge (shared with the client build).
const QString kChargeConfirmation = QStringLiteral("CHARGE CARD");

QJsonObject payments(PlazaSandboxState& state) { return fileObject(state, "payments"); }
}  // namespace

PLAZA_SANDBOX_ROUTES(payments) {
    server.route("GET", "/api/payments", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(payments(state).value("payments"));
    });
    server.route("GET", "/api/payments-terminal/invoices", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(payments(state).value("invoices"));
    });
    server.route("GET", "/api/payments-terminal/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(payments(state).value("status"));
    });
    server.route("GET", "/api/payments-terminal/schedules", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(payments(state).value("schedules"));
    });
    server.route("GET", "/api/payments-terminal/refund-requests", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(payments(state).value("refunds"));
    });
    server.route("GET", "/api/payments-terminal/cards", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonValue cards = payments(state).value("cards").toObject().value(req.queryValue("client_id"));
        return PlazaHttpResponse::json(QJsonObject{{"cards", cards.isArray() ? cards : QJsonArray{}}});
    });
    server.route("POST", "/api/payments-terminal/card-sessions", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        if (in.value("client_id").toString().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a client."));
        QJsonObject p = payments(state);
        QJsonObject sessions = p.value("card_sessions").toObject();
        const QString id = newId("cs");
        sessions.insert(id, QJsonObject{{"client_id", in.value("client_id")}, {"save_card", in.value("save_card").toBool()}});
        p.insert("card_sessions", sessions);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(
            QJsonObject{{"id", id}, {"url", QStringLiteral("https://pay.maverick.example/hosted/") + id}});
    });
    server.route("POST", "/api/payments-terminal/card-sessions/:id/finish", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = payments(state);
        const QJsonObject session = p.value("card_sessions").toObject().value(req.params.at(0)).toObject();
        if (session.isEmpty()) return notFound(QStringLiteral("This card session"));
        const QString client = session.value("client_id").toString();
        const QJsonObject card{{"payment_profile_id", newId("pp-")}, {"card_type", "Visa"}, {"last4", "4242"},
                               {"expiration", "09/29"}, {"saved", session.value("save_card").toBool()}};
        if (session.value("save_card").toBool()) {
            QJsonObject cards = p.value("cards").toObject();
            QJsonArray list = cards.value(client).toArray();
            list.append(card);
            cards.insert(client, list);
            p.insert("cards", cards);
            putFile(state, "payments", p);
        }
        return PlazaHttpResponse::json(QJsonObject{{"card", card}});
    });
    server.route("POST", "/api/payments-terminal/charge", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        if (in.value("confirmation").toString() != kChargeConfirmation)
            return PlazaHttpResponse::error(400, QStringLiteral("The charge was not confirmed."));
        const QString key = in.value("request_key").toString();
        if (key.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("The charge has no request key."));
        QJsonObject p = payments(state);
        QJsonObject done = p.value("charges").toObject();
        if (done.contains(key)) return PlazaHttpResponse::json(done.value(key));  // the same attempt, never twice
        QJsonObject invoices = p.value("invoices").toObject();
        QJsonArray list = invoices.value("invoices").toArray();
        const qsizetype i = indexOf(list, in.value("invoice_id").toString());
        if (i < 0) return notFound(QStringLiteral("This invoice"));
        const QJsonObject inv = list.at(i).toObject();
        if (inv.value("amount") != in.value("amount"))
            return PlazaHttpResponse::error(409, QStringLiteral("The invoice amount changed. Reload and try again."));
        list.removeAt(i);
        invoices.insert("invoices", list);
        invoices.insert("total", invoices.value("total").toInteger() - inv.value("amount").toInteger());
        p.insert("invoices", invoices);
        const QJsonObject receipt{{"status", "captured"}, {"approved", true}, {"amount", inv.value("amount")},
                                  {"description", inv.value("title")}, {"client_name", inv.value("client_name")},
                                  {"card", QJsonObject{{"brand", "Visa"}, {"last4", "4242"}}}, {"at", nowText()},
                                  {"test", p.value("status").toObject().value("mode").toString() == QLatin1String("test")},
                                  {"invoice_id", inv.value("id")}};
        done.insert(key, receipt);
        p.insert("charges", done);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(receipt);
    });
    server.route("POST", "/api/payments-terminal/invoices/:id/record", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        if (in.value("paid_on").toString().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose the day it was paid."));
        QJsonObject p = payments(state);
        QJsonObject invoices = p.value("invoices").toObject();
        QJsonArray list = invoices.value("invoices").toArray();
        const qsizetype i = indexOf(list, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This invoice"));
        const QJsonObject inv = list.at(i).toObject();
        list.removeAt(i);
        invoices.insert("invoices", list);
        invoices.insert("total", invoices.value("total").toInteger() - inv.value("amount").toInteger());
        p.insert("invoices", invoices);
        const QString id = newId("pay-");
        QJsonArray history = p.value("payments").toArray();
        history.prepend(QJsonObject{{"id", id}, {"client_id", inv.value("client_id")}, {"amount", inv.value("amount")},
                                    {"currency", "USD"}, {"status", "Paid"}, {"reference", in.value("reference").toString()},
                                    {"paid_on", in.value("paid_on")}, {"client_name", inv.value("client_name")}});
        p.insert("payments", history);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/payments-terminal/plans/:id/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = payments(state);
        QJsonObject schedules = p.value("schedules").toObject();
        QJsonArray plans = schedules.value("plans").toArray();
        const qsizetype i = indexOf(plans, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This plan"));
        const QString action = req.params.at(1);
        if (action == QLatin1String("cancel")) {
            plans.removeAt(i);
        } else if (action == QLatin1String("pause") || action == QLatin1String("resume")) {
            QJsonObject plan = plans.at(i).toObject();
            plan.insert("status", action == QLatin1String("pause") ? "Paused" : "Active");
            plans.replace(i, plan);
        } else {
            return notFound(QStringLiteral("This action"));
        }
        schedules.insert("plans", plans);
        p.insert("schedules", schedules);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/payments-terminal/refund-requests", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject in = req.json();
        QJsonObject p = payments(state);
        const QJsonArray history = p.value("payments").toArray();
        const qsizetype i = indexOf(history, in.value("payment_id").toString());
        if (i < 0) return notFound(QStringLiteral("This payment"));
        const QJsonObject pay = history.at(i).toObject();
        const qint64 amount = in.value("amount").toInteger();
        if (amount <= 0 || amount > pay.value("amount").toInteger())
            return PlazaHttpResponse::error(400, QStringLiteral("Enter an amount up to the payment."));
        QJsonObject refunds = p.value("refunds").toObject();
        QJsonArray list = refunds.value("requests").toArray();
        const QString id = newId("rr");
        list.prepend(QJsonObject{{"id", id}, {"payment_id", pay.value("id")}, {"client_id", pay.value("client_id")},
                                 {"amount", amount}, {"reason", in.value("reason").toString()}, {"status", "Requested"},
                                 {"requested_by_name", "Maren Halvorn"}, {"requested_at", nowText()},
                                 {"client_name", pay.value("client_name").toString()}, {"reference", pay.value("reference")},
                                 {"paid_amount", pay.value("amount")}, {"mine", true}});
        refunds.insert("requests", list);
        p.insert("refunds", refunds);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/payments-terminal/refund-requests/:id/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = payments(state);
        QJsonObject refunds = p.value("refunds").toObject();
        QJsonArray list = refunds.value("requests").toArray();
        const qsizetype i = indexOf(list, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This refund request"));
        QJsonObject r = list.at(i).toObject();
        if (r.value("status").toString() != QLatin1String("Requested"))
            return PlazaHttpResponse::error(409, QStringLiteral("This request was already decided."));
        const QString action = req.params.at(1);
        QString status;
        if (action == QLatin1String("done")) status = QStringLiteral("Refunded");
        else if (action == QLatin1String("decline")) status = QStringLiteral("Declined");
        else if (action == QLatin1String("withdraw")) status = QStringLiteral("Withdrawn");
        else return notFound(QStringLiteral("This action"));
        r.insert("status", status);
        r.insert("decided_by_name", "Maren Halvorn");
        r.insert("decided_at", nowText());
        r.insert("note", req.json().value("note").toString());
        list.replace(i, r);
        refunds.insert("requests", list);
        p.insert("refunds", refunds);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"status", status}});
    });
}
