// Sandbox: the payment desk over the card terminal. Charges need the agreed confirmation
// text and are kept once per request key, so a repeated attempt never charges twice; new
// recurring charges need the plan phrase. A new card is typed on the card page the sandbox
// serves itself (/customerVault/public/form), which stands in for the processor's hosted page.
// Refund decisions belong to the owner; "done" writes the refund into the history.
#include "ops_records_util.h"
#include "payments_generate.h"

#include <QRegularExpression>
#include <algorithm>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {
// The confirmation texts the client sends (shared with the client build).
const QString kChargeConfirmation = QStringLiteral("CHARGE CARD");
// Compared exactly, capitals included. It differs from the charge phrase, so a confirmation given
// for a single charge cannot start a plan.
const QString kPlanConfirmation = QStringLiteral("START RECURRING");

// Looks a user up by id in the shared user list. An unknown id gives an empty object, from which
// callers read an empty name and a false "owner".
QJsonObject user(PlazaSandboxState& state, const QString& id) {
    for (const QJsonValue& u : state.data.value(QStringLiteral("users")).toArray())
        if (u.toObject().value("id").toString() == id) return u.toObject();
    // No match is not an error here; the empty object makes an unknown user a non-owner in
    // isOwner.
    return {};
}
// Ownership is read from the stored user on each request, so a change to that record takes effect
// at the next call.
bool isOwner(PlazaSandboxState& state, const PlazaHttpRequest& req) {
    return user(state, state.userFor(req)).value("owner").toBool();
}

// --generate N: N payments and N/10 refund requests, the same every time.
void generate(PlazaSandboxState& state, QJsonObject& p) {
    // The flag is stored with the rows, so generation runs once per stored state. Without it each
    // read would replace the history and undo the charges, refunds and edits made since.
    if (state.generateRows <= 0 || p.value("generated").toBool()) return;
    const QJsonArray payments =
        sandbox_payments::generatedPayments(state.generateRows, state.data.value(QStringLiteral("clients")).toArray());
    p.insert("payments", payments);
    // The requests are derived from the payments just made, so they are built after them. The
    // false "can_decide" is a placeholder; refundsFor sets the real value for each reader.
    p.insert("refunds", QJsonObject{{"can_decide", false}, {"requests", sandbox_payments::generatedRefundRequests(payments)}});
    // Set before putFile so that the flag and the rows are stored together.
    p.insert("generated", true);
    putFile(state, "payments", p);
}

// The way in to the payment state for the handlers here: it makes sure generated rows exist before
// anything is read. The result is a copy, so a handler that changes it must store it with putFile
// or the change is lost.
QJsonObject payments(PlazaSandboxState& state) {
    QJsonObject p = fileObject(state, "payments");
    generate(state, p);
    return p;
}

// The refund requests as the signed-in user sees them: the owner decides; "mine" is theirs.
QJsonObject refundsFor(PlazaSandboxState& state, const PlazaHttpRequest& req) {
    // Works on copies and stores nothing, since "mine" and "can_decide" depend on who asks and
    // would be wrong for the next reader.
    QJsonObject refunds = payments(state).value("refunds").toObject();
    const QString me = state.userFor(req);
    QJsonArray list;
    for (const QJsonValue& v : refunds.value("requests").toArray()) {
        QJsonObject r = v.toObject();
        // Must come before the removal of "requested_by_id" on the next line, which it compares.
        // The stored request keeps that id, because the withdraw action needs it to recognise the
        // requester.
        r.insert("mine", r.value("requested_by_id").toString() == me);
        r.remove("requested_by_id");
        list.append(r);
    }
    refunds.insert("requests", list);
    // Overwrites whatever the stored object holds, such as the false written by generate.
    refunds.insert("can_decide", isOwner(state, req));
    return refunds;
}

// Two checks, as neither is enough alone: the pattern demands zero-padded digits, so "2031-4-5"
// fails, and QDate refuses days that do not exist, such as "2031-02-30". The fixed width is also
// what lets other code compare days as plain text.
bool isPaymentDay(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return re.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}
// Exact spellings, capitals included: "paid" is refused.
bool isRecordStatus(const QString& s) { return s == "Paid" || s == "Pending" || s == "Refunded"; }
// Tells by the id prefix which history rows cannot be edited by hand. Card and plan charges get
// "provider-" and refund lines get "refund-", while rows recorded by hand get "pay-" and stay
// editable. Anything that adds rows must choose its prefix with this in mind.
bool isProtected(const QString& id) {
    return id.startsWith("provider-") || id.startsWith("saved-") || id.startsWith("refund-");
}

// The external account's balance from its starting point, the sent transfers and the owner's
// reconciliations.
QJsonObject balanceReply(const QJsonObject& stored) {
    // Derives the balance at each read instead of storing it. With a baseline of 100000, a sent
    // transfer of 30000 and an adjustment of 500, the result is 100000 - 30000 + 500 = 70500
    // cents.
    QJsonObject out = stored;
    // Fills in what the stored object may lack, so that a client finds these members in the reply
    // even before anything was recorded.
    if (!out.contains("transfers")) out.insert("transfers", QJsonArray{});
    if (!out.contains("adjustments")) out.insert("adjustments", QJsonArray{});
    if (!out.contains("matched_count")) out.insert("matched_count", 0);
    const QJsonObject baseline = out.value("baseline").toObject();
    // Without a starting point there is no balance to give. Leaving "balance_cents" out, rather
    // than sending 0, keeps "unknown" apart from an empty account, and the reconcile action relies
    // on its absence.
    if (baseline.isEmpty()) {
        out.remove("balance_cents");
        out.insert("estimated", true);
        return out;
    }
    qint64 balance = baseline.value("amount_cents").toInteger();
    // Transfers with another status do not lower the balance.
    for (const QJsonValue& t : out.value("transfers").toArray())
        if (t.toObject().value("status").toString() == QLatin1String("sent"))
            balance -= t.toObject().value("mercury_amount_cents").toInteger();
    // Adjustments carry their sign, so one sum covers corrections both up and down.
    for (const QJsonValue& a : out.value("adjustments").toArray()) balance += a.toObject().value("amount_cents").toInteger();
    out.insert("balance_cents", balance);
    // The figure counts as an estimate until the owner has reconciled it at least once.
    out.insert("estimated", out.value("adjustments").toArray().isEmpty());
    return out;
}

// The form's submit handler swaps the page text and returns false, so nothing typed here is sent.
// The card itself comes from the finish route, which the client calls afterwards.
const char* const kCardPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Maverick secure card entry (sandbox)</title>
<style>body{font:15px system-ui,sans-serif;margin:48px auto;max-width:420px;color:#12294d}label{display:block;margin:12px 0 4px}
input{width:100%;padding:8px;border:1px solid #c9d6ea;border-radius:7px}button{margin-top:18px;padding:9px 16px;border:0;border-radius:8px;background:#1f61e0;color:#fff}</style></head>
<body><h1>Secure card entry</h1><p>Sandbox: no real card is needed. Submit the form, then return to Quill Plaza and press "I entered the card".</p>
<form onsubmit="document.body.innerHTML='<h1>Card saved</h1><p>Return to Quill Plaza.</p>';return false;">
<label>Card number<input value="4242 4242 4242 4242"></label><label>Expires<input value="09/29"></label><label>CVC<input value="123"></label>
<button type="submit">Save card</button></form></body></html>)";
}  // namespace

PLAZA_SANDBOX_ROUTES(payments) {
    server.route("GET", "/api/payments", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Newest first by the day paid, as the service lists the history (same days keep their order).
        const QJsonArray stored = payments(state).value("payments").toArray();
        // The stored array is const and the order is meant for the reply alone, so the rows are
        // copied to a list for sorting and the stored order stays as it was.
        QList<QJsonValue> rows(stored.begin(), stored.end());
        // The first ten characters are the day, so a value with a time of day ranks equal to a
        // plain date. ISO days sort correctly as text. A row without "paid_on" compares as empty
        // text and ends up last.
        std::stable_sort(rows.begin(), rows.end(), [](const QJsonValue& a, const QJsonValue& b) {
            return a.toObject().value("paid_on").toString().left(10) > b.toObject().value("paid_on").toString().left(10);
        });
        QJsonArray sorted;
        for (const QJsonValue& v : rows) sorted.append(v);
        return PlazaHttpResponse::json(sorted);
    });
    server.route("GET", "/api/payments-terminal/invoices", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(payments(state).value("invoices"));
    });
    server.route("GET", "/api/payments-terminal/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(payments(state).value("status"));
    });
    server.route("GET", "/api/payments-terminal/schedules", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(payments(state).value("schedules"));
    });
    server.route("GET", "/api/payments-terminal/refund-requests", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(refundsFor(state, req));
    });
    server.route("GET", "/api/payments-terminal/cards", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Cards are stored in an object keyed by client id. A client without an entry gives an
        // undefined value, which the next line turns into an empty array, so the reply has a list
        // either way.
        const QJsonValue cards = payments(state).value("cards").toObject().value(req.queryValue("client_id"));
        return PlazaHttpResponse::json(QJsonObject{{"cards", cards.isArray() ? cards : QJsonArray{}}});
    });
    server.route("POST", "/api/payments-terminal/card-sessions", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        // Checked here because the finish route takes the client from the session and does not ask
        // again.
        if (in.value("client_id").toString().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose a client."));
        QJsonObject p = payments(state);
        QJsonObject sessions = p.value("card_sessions").toObject();
        const QString id = newId("cs");
        // Remembers who the card is for and whether to keep it. Later steps need just the session
        // id, so the choice cannot change between opening the page and finishing. A missing
        // "save_card" means false.
        sessions.insert(id, QJsonObject{{"client_id", in.value("client_id")}, {"save_card", in.value("save_card").toBool()}});
        p.insert("card_sessions", sessions);
        putFile(state, "payments", p);
        // The sandbox's own card page, on the address the client reached it by.
        QString host = QString::fromLatin1(req.header("host"));
        if (host.isEmpty()) host = QStringLiteral("127.0.0.1");
        return PlazaHttpResponse::json(
            QJsonObject{{"id", id}, {"url", QStringLiteral("https://%1/customerVault/public/form?session=%2").arg(host, id)}});
    });
    server.route("GET", "/customerVault/public/form", [](const PlazaHttpRequest&) {
        // Serves the same page for every session: the id in the link is not read here, since
        // finishing names the session in its own path.
        PlazaHttpResponse r;
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        r.body = kCardPage;
        return r;
    });
    server.route("POST", "/api/payments-terminal/card-sessions/:id/finish", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = payments(state);
        QJsonObject sessions = p.value("card_sessions").toObject();
        // An unknown id gives an empty object, and a session that was opened holds at least its
        // client id, so emptiness is enough to tell the two apart.
        const QJsonObject session = sessions.value(req.params.at(0)).toObject();
        if (session.isEmpty()) return notFound(QStringLiteral("This card session"));
        // Finishing again answers with the same card (the client may ask again after a failure).
        if (session.contains("card")) return PlazaHttpResponse::json(QJsonObject{{"card", session.value("card")}});
        const QString client = session.value("client_id").toString();
        // Made-up card details, the same each time except for the fresh profile id, which is what
        // charges and plans use to name the card.
        const QJsonObject card{{"payment_profile_id", newId("pp-")}, {"card_type", "Visa"}, {"last4", "4242"},
                               {"expiration", "09/29"}, {"saved", session.value("save_card").toBool()}};
        // An unsaved card is kept in the session alone. It can still pay an invoice, as the charge
        // route does not look it up first, but a plan refuses it because plans accept just the
        // client's listed cards.
        if (session.value("save_card").toBool()) {
            QJsonObject cards = p.value("cards").toObject();
            QJsonArray list = cards.value(client).toArray();
            list.append(card);
            cards.insert(client, list);
            p.insert("cards", cards);
        }
        QJsonObject finished = session;
        // Marks the session as finished; the check at the top of this handler depends on it.
        finished.insert("card", card);
        sessions.insert(req.params.at(0), finished);
        p.insert("card_sessions", sessions);
        // Sessions and cards are parts of the same object, so this one call stores both changes
        // together.
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"card", card}});
    });
    server.route("POST", "/api/payments-terminal/charge", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        // Checked before any state is read, so an unconfirmed attempt leaves no trace and its
        // request key stays unused.
        if (in.value("confirmation").toString() != kChargeConfirmation)
            return PlazaHttpResponse::error(400, QStringLiteral("The charge was not confirmed."));
        const QString key = in.value("request_key").toString();
        if (key.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("The charge has no request key."));
        QJsonObject p = payments(state);
        // Receipts of earlier attempts, keyed by request key.
        QJsonObject done = p.value("charges").toObject();
        // Has to come before the invoice lookup: a captured charge removes its invoice, so a
        // repeat would otherwise get 404 instead of its receipt. Declined receipts are replayed
        // too, so trying again after a decline takes a new key.
        if (done.contains(key)) return PlazaHttpResponse::json(done.value(key));  // the same attempt, never twice
        QJsonObject invoices = p.value("invoices").toObject();
        QJsonArray list = invoices.value("invoices").toArray();
        const qsizetype i = indexOf(list, in.value("invoice_id").toString());
        if (i < 0) return notFound(QStringLiteral("This invoice"));
        QJsonObject inv = list.at(i).toObject();
        // Compares the JSON values themselves, so a missing amount or the text "45000" does not
        // match the number 45000. This catches a client that shows an outdated invoice. The
        // refusal is not kept under the request key, so the same key may be used after a reload.
        if (inv.value("amount") != in.value("amount"))
            return PlazaHttpResponse::error(409, QStringLiteral("The invoice amount changed. Reload and try again."));
        const QString profile = in.value("payment_profile_id").toString();
        // Cards listed in the stored data as declining let a client exercise the failure path;
        // other profile ids are approved.
        const bool declined = p.value("declining_cards").toArray().contains(QJsonValue(profile));
        const bool test = p.value("status").toObject().value("mode").toString() == QLatin1String("test");
        // Built from the stored invoice rather than the request, and for both outcomes, since a
        // decline is also a receipt that has to be kept.
        QJsonObject receipt{{"status", declined ? "declined" : "captured"}, {"approved", !declined},
                            {"amount", inv.value("amount")}, {"description", inv.value("title")},
                            {"client_name", inv.value("client_name")}, {"at", nowText()}, {"test", test},
                            {"invoice_id", inv.value("id")}};
        // Adds brand and last digits when the card is among those listed for the invoice's client.
        // For an unsaved card nothing matches and the receipt simply has no "card".
        for (const QJsonValue& c : p.value("cards").toObject().value(inv.value("client_id").toString()).toArray())
            if (c.toObject().value("payment_profile_id").toString() == profile)
                receipt.insert("card", QJsonObject{{"brand", c.toObject().value("card_type")}, {"last4", c.toObject().value("last4")}});
        if (declined) {
            // A declined invoice stays open with a flag; the total and the history are left alone
            // because no money moved.
            inv.insert("declined", true);
            list.replace(i, inv);
        } else {
            // A paid invoice leaves the open list, and the total has to shrink by the same amount:
            // a total of 120000 less an invoice of 50000 leaves 70000.
            list.removeAt(i);
            invoices.insert("total", invoices.value("total").toInteger() - inv.value("amount").toInteger());
            QJsonArray history = p.value("payments").toArray();
            // The "provider-" prefix keeps this row from being edited by hand. The day comes from
            // the sandbox's stored "today", not from the clock, so it agrees with the day that
            // plans are checked against.
            history.prepend(QJsonObject{{"id", QStringLiteral("provider-") + newId("c")}, {"client_id", inv.value("client_id")},
                                        {"document_id", inv.value("id")}, {"amount", inv.value("amount")},
                                        {"currency", "USD"}, {"status", "Paid"},
                                        {"reference", QStringLiteral("Card charge ") + inv.value("id").toString()},
                                        {"paid_on", p.value("status").toObject().value("today")},
                                        {"client_name", inv.value("client_name")}});
            p.insert("payments", history);
        }
        // The list is a copy, so both outcomes have to be written back, through "invoices" and
        // then into the main object.
        invoices.insert("invoices", list);
        p.insert("invoices", invoices);
        // Stored in the same putFile as the invoice and the history, so the receipt and its
        // effects appear together.
        done.insert(key, receipt);
        p.insert("charges", done);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(receipt);
    });
    server.route("POST", "/api/payments-terminal/invoices/:id/record", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        // A bad day is refused before anything is touched; the day is stored as given, in the form
        // the history sort expects.
        if (!isPaymentDay(in.value("paid_on").toString())) return PlazaHttpResponse::error(400, QStringLiteral("Choose the day it was paid."));
        QJsonObject p = payments(state);
        QJsonObject invoices = p.value("invoices").toObject();
        QJsonArray list = invoices.value("invoices").toArray();
        const qsizetype i = indexOf(list, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This invoice"));
        // Copied out before the row is removed, because the total and the history row below still
        // need its fields.
        const QJsonObject inv = list.at(i).toObject();
        list.removeAt(i);
        invoices.insert("invoices", list);
        invoices.insert("total", invoices.value("total").toInteger() - inv.value("amount").toInteger());
        p.insert("invoices", invoices);
        // The "pay-" prefix marks a row recorded by hand, which can be edited later and can be
        // marked Refunded in place.
        const QString id = newId("pay-");
        QJsonArray history = p.value("payments").toArray();
        history.prepend(QJsonObject{{"id", id}, {"client_id", inv.value("client_id")}, {"amount", inv.value("amount")},
                                    {"currency", "USD"}, {"status", "Paid"}, {"reference", in.value("reference").toString()},
                                    {"paid_on", in.value("paid_on")}, {"client_name", inv.value("client_name")}});
        p.insert("payments", history);
        // Removing the invoice, lowering the total and adding the payment are stored in one step,
        // so the amount is not left both open and paid.
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/payments-terminal/plans", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        if (in.value("confirmation").toString() != kPlanConfirmation)
            return PlazaHttpResponse::error(400, QStringLiteral("The recurring charge was not confirmed."));
        // The complete set of cadences. The date step further down treats anything that is not one
        // of the first three as yearly, so a new cadence needs a branch there as well.
        const QStringList cadences{"weekly", "monthly", "quarterly", "yearly"};
        const QString cadence = in.value("cadence").toString();
        const QString start = in.value("start_date").toString();
        if (!cadences.contains(cadence)) return PlazaHttpResponse::error(400, QStringLiteral("Choose a cadence."));
        // Text such as "100" fails isDouble(). A fraction such as 12.5 passes it, but toInteger()
        // gives 0 for a number that is not whole, so it is refused as well.
        if (!in.value("amount").isDouble() || in.value("amount").toInteger() <= 0)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter an amount above zero."));
        QJsonObject p = payments(state);
        const QString today = p.value("status").toObject().value("today").toString();
        // Comparing the days as text works because isPaymentDay has just made sure of the
        // zero-padded form; keep that check first.
        if (!isPaymentDay(start) || start < today)
            return PlazaHttpResponse::error(400, QStringLiteral("The first charge must be today or later."));
        const QString client = in.value("client_id").toString();
        bool cardFound = false;
        // Looks just in this client's own list, so another client's card is not found. An unknown
        // client has an empty list and is refused the same way.
        for (const QJsonValue& c : p.value("cards").toObject().value(client).toArray())
            cardFound |= c.toObject().value("payment_profile_id").toString() == in.value("payment_profile_id").toString();
        if (!cardFound) return PlazaHttpResponse::error(400, QStringLiteral("That card does not belong to this client."));
        QString name;
        for (const QJsonValue& c : state.data.value(QStringLiteral("clients")).toArray())
            if (c.toObject().value("id").toString() == client) name = c.toObject().value("name").toString();
        QJsonObject schedules = p.value("schedules").toObject();
        QJsonArray plans = schedules.value("plans").toArray();
        const QString id = newId("plan-");
        const bool autopay = p.value("status").toObject().value("autopay").toBool();
        // A plan that starts today is billed at once (with autopay on): the card is charged, the
        // payment goes into the history and the plan's next day moves on by its cadence.
        QString next = start;
        // With autopay off, or with a later start, nothing is charged now and the first charge day
        // stays the start day.
        if (autopay && start == today) {
            // Adding months keeps to the end of a shorter month: a monthly plan started on
            // 2031-01-31 moves to 2031-02-28, a quarterly one to 2031-04-30.
            const QDate day = QDate::fromString(start, Qt::ISODate);
            const QDate moved = cadence == QLatin1String("weekly")      ? day.addDays(7)
                                : cadence == QLatin1String("monthly")   ? day.addMonths(1)
                                : cadence == QLatin1String("quarterly") ? day.addMonths(3)
                                                                        : day.addYears(1);
            next = moved.toString(Qt::ISODate);
            QJsonArray history = p.value("payments").toArray();
            // Gets the "provider-" prefix like a card charge, so it is protected from edits, and a
            // refund of it becomes a separate line.
            history.prepend(QJsonObject{{"id", QStringLiteral("provider-") + newId("plan")}, {"client_id", client},
                                        {"amount", in.value("amount")}, {"currency", "USD"}, {"status", "Paid"},
                                        {"reference", QStringLiteral("Recurring charge: ") + in.value("description").toString()},
                                        {"paid_on", today}, {"client_name", name}});
            p.insert("payments", history);
        }
        // "terminal" is what allows the plan to be paused, resumed or cancelled later; the action
        // route refuses plans without it.
        plans.append(QJsonObject{{"id", id}, {"client_name", name}, {"title", in.value("description").toString()},
                                 {"amount", in.value("amount")}, {"cadence", cadence}, {"next_date", next},
                                 {"status", "Active"}, {"terminal", true}});
        schedules.insert("plans", plans);
        p.insert("schedules", schedules);
        putFile(state, "payments", p);
        // Returns the day after any move, so the client can show it without knowing the cadence
        // rules.
        return PlazaHttpResponse::json(QJsonObject{{"id", id}, {"next_date", next}, {"autopay", autopay}});
    });
    server.route("POST", "/api/payments-terminal/plans/:id/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = payments(state);
        QJsonObject schedules = p.value("schedules").toObject();
        QJsonArray plans = schedules.value("plans").toArray();
        const qsizetype i = indexOf(plans, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This plan"));
        QJsonObject plan = plans.at(i).toObject();
        // A plan without the flag reads as false, so plans that came from elsewhere can be listed
        // but not changed here.
        if (!plan.value("terminal").toBool())
            return PlazaHttpResponse::error(409, QStringLiteral("This plan is billed outside the terminal."));
        // Cancelling is final: this check comes before the action is read, so even "resume" cannot
        // bring the plan back. Active and paused plans can move freely between the two.
        if (plan.value("status").toString() == QLatin1String("Cancelled"))
            return PlazaHttpResponse::error(409, QStringLiteral("This plan was cancelled."));
        const QString action = req.params.at(1);
        // Changes the status alone; "next_date" stays as it was, also when a paused plan is
        // resumed. An unknown action returns before anything is stored.
        if (action == QLatin1String("cancel")) plan.insert("status", "Cancelled");
        else if (action == QLatin1String("pause")) plan.insert("status", "Paused");
        else if (action == QLatin1String("resume")) plan.insert("status", "Active");
        else return notFound(QStringLiteral("This action"));
        plans.replace(i, plan);
        schedules.insert("plans", plans);
        p.insert("schedules", schedules);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/payments", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        const QString status = in.value("status").toString();
        if (!isRecordStatus(status)) return PlazaHttpResponse::error(400, QStringLiteral("Choose Paid, Pending or Refunded."));
        // Zero, negative, fractional and text amounts are all refused, so the status, not a minus
        // sign, tells a refund from a payment.
        if (!in.value("amount").isDouble() || in.value("amount").toInteger() <= 0)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter an amount above zero."));
        if (!isPaymentDay(in.value("paid_on").toString())) return PlazaHttpResponse::error(400, QStringLiteral("Choose the day it was paid."));
        // Trimmed for the test alone, so spaces by themselves are refused; the text is stored as
        // it was sent.
        if (in.value("reference").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Say how it was paid."));
        // Comes after the field checks, so an incomplete request gets 400 whoever sends it.
        if (status == QLatin1String("Refunded") && !isOwner(state, req))
            return PlazaHttpResponse::error(403, QStringLiteral("Only the owner records refunds."));
        QJsonObject p = payments(state);
        const QString client = in.value("client_id").toString();
        // Starts without client members. They are added below when a client was named, so a
        // payment with no client has none rather than empty ones.
        QJsonObject row{{"id", newId("pay-")}, {"amount", in.value("amount")}, {"currency", "USD"}, {"status", status},
                        {"reference", in.value("reference")}, {"paid_on", in.value("paid_on")}};
        if (!client.isEmpty()) {
            QString name;
            for (const QJsonValue& c : state.data.value(QStringLiteral("clients")).toArray())
                if (c.toObject().value("id").toString() == client) name = c.toObject().value("name").toString();
            // Naming no client is allowed, but naming one that is not in the list is an error, and
            // nothing has been stored at this point.
            if (name.isEmpty()) return notFound(QStringLiteral("This client"));
            row.insert("client_id", client);
            row.insert("client_name", name);
        }
        QJsonArray history = p.value("payments").toArray();
        history.prepend(row);
        p.insert("payments", history);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", row.value("id")}});
    });
    server.route("PATCH", "/api/payments/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.at(0);
        // Decided from the id alone, before the history is searched, so an unknown id with a
        // protected prefix gets 409, not 404.
        if (isProtected(id))
            return PlazaHttpResponse::error(
                409, QStringLiteral("Processor-verified payments and recorded refunds cannot be changed manually"));
        const QJsonObject in = req.json();
        if (!isRecordStatus(in.value("status").toString()))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose Paid, Pending or Refunded."));
        if (!isPaymentDay(in.value("paid_on").toString())) return PlazaHttpResponse::error(400, QStringLiteral("Choose the day it was paid."));
        QJsonObject p = payments(state);
        QJsonArray history = p.value("payments").toArray();
        const qsizetype i = indexOf(history, id);
        if (i < 0) return notFound(QStringLiteral("This payment"));
        QJsonObject row = history.at(i).toObject();
        // Just these three members can change. Amount and client keep their values, which the
        // refund limit depends on. The row also keeps its place in the stored history; the list
        // route sorts by day when it is read.
        row.insert("status", in.value("status"));
        row.insert("reference", in.value("reference"));
        row.insert("paid_on", in.value("paid_on"));
        history.replace(i, row);
        p.insert("payments", history);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/payments-terminal/refund-requests", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject p = payments(state);
        const QJsonArray history = p.value("payments").toArray();
        const qsizetype i = indexOf(history, in.value("payment_id").toString());
        if (i < 0) return notFound(QStringLiteral("This payment"));
        const QJsonObject pay = history.at(i).toObject();
        // Refund lines carry the status "Paid" themselves, so the status test would let them
        // through; the prefix test is what stops a refund of a refund.
        if (pay.value("id").toString().startsWith("refund-") || pay.value("status").toString() != QLatin1String("Paid"))
            return PlazaHttpResponse::error(409, QStringLiteral("Only a paid payment can be refunded."));
        QJsonObject refunds = p.value("refunds").toObject();
        QJsonArray list = refunds.value("requests").toArray();
        // Sums what earlier requests have used up. Open requests count as well as completed ones,
        // so several open requests cannot promise more than was paid. Declined and withdrawn ones
        // free their amount again.
        qint64 taken = 0;
        for (const QJsonValue& v : list) {
            const QJsonObject r = v.toObject();
            const QString s = r.value("status").toString();
            if (r.value("payment_id") == pay.value("id") && (s == "Requested" || s == "Refunded"))
                taken += r.value("amount").toInteger();
        }
        const qint64 amount = in.value("amount").toInteger();
        // Of a payment of 100000 with 30000 refunded and 20000 requested, 50000 is left, so 50000
        // passes and 50001 fails. A missing or fractional amount reads as 0 and is refused.
        if (amount <= 0 || amount > pay.value("amount").toInteger() - taken)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter an amount up to what is left to refund."));
        const QString me = state.userFor(req);
        const QString id = newId("rr");
        // Copies the payment's client, reference and amount, so the request can be shown without a
        // lookup and keeps the values from the time it was made. "mine" is a placeholder that
        // refundsFor replaces for each reader.
        list.prepend(QJsonObject{{"id", id}, {"payment_id", pay.value("id")}, {"client_id", pay.value("client_id")},
                                 {"amount", amount}, {"reason", in.value("reason").toString()}, {"status", "Requested"},
                                 {"requested_by_id", me}, {"requested_by_name", user(state, me).value("name").toString()},
                                 {"requested_at", nowText()}, {"client_name", pay.value("client_name").toString()},
                                 {"reference", pay.value("reference")}, {"paid_amount", pay.value("amount")}, {"mine", false}});
        refunds.insert("requests", list);
        p.insert("refunds", refunds);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/payments-terminal/refund-requests/:id/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = payments(state);
        QJsonObject refunds = p.value("refunds").toObject();
        QJsonArray list = refunds.value("requests").toArray();
        const qsizetype i = indexOf(list, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This refund request"));
        QJsonObject r = list.at(i).toObject();
        // A request is decided once. Without this check, a repeated "done" would add a second
        // refund line for the same money.
        if (r.value("status").toString() != QLatin1String("Requested"))
            return PlazaHttpResponse::error(409, QStringLiteral("This request was already decided."));
        const QString action = req.params.at(1);
        const QString me = state.userFor(req);
        const bool owner = isOwner(state, req);
        const QString note = req.json().value("note").toString().trimmed();
        // Maps the action to the stored status. Unknown actions end here with 404, so the steps
        // below deal with three known cases.
        QString status;
        if (action == QLatin1String("done")) status = QStringLiteral("Refunded");
        else if (action == QLatin1String("decline")) status = QStringLiteral("Declined");
        else if (action == QLatin1String("withdraw")) status = QStringLiteral("Withdrawn");
        else return notFound(QStringLiteral("This action"));
        // Two rules in one condition: withdrawing is open to the owner and to the person who made
        // the request, while "done" and "decline" are for the owner alone.
        if (action == QLatin1String("withdraw") ? (!owner && r.value("requested_by_id").toString() != me) : !owner)
            return PlazaHttpResponse::error(403, QStringLiteral("Only the owner decides refund requests."));
        // The note becomes part of the refund line's reference below, so "done" cannot go without
        // it; for the other actions it is optional.
        if (action == QLatin1String("done") && note.isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Add Maverick's refund reference."));
        if (status == QLatin1String("Refunded")) {
            // The refund goes into the history: a hand-recorded payment refunded in full at once is
            // marked Refunded; any other refund (a part, the rest after a part, a processor
            // payment) adds a refund line, so the payment and its lines never count twice.
            QJsonArray history = p.value("payments").toArray();
            const qsizetype at = indexOf(history, r.value("payment_id").toString());
            // When the payment is not in the history, no line is written, but the decision itself
            // is still stored.
            if (at >= 0) {
                QJsonObject pay = history.at(at).toObject();
                const bool handRecorded = !isProtected(pay.value("id").toString());
                // Compares with the full amount, not with what is left. For a hand-recorded 50000,
                // one request of 50000 marks the row; requests of 20000 and then 30000 are each
                // below 50000 and add two lines.
                if (handRecorded && r.value("amount").toInteger() >= pay.value("amount").toInteger()) {
                    pay.insert("status", "Refunded");
                    history.replace(at, pay);
                } else {
                    // Takes the lowest free number: with refund-1 and refund-2 in the history, the
                    // new line is refund-3. The line's amount is positive and its status "Paid",
                    // so its id prefix is what marks it as a refund.
                    int n = 1;
                    while (indexOf(history, QStringLiteral("refund-%1").arg(n)) >= 0) ++n;
                    history.prepend(QJsonObject{{"id", QStringLiteral("refund-%1").arg(n)}, {"client_id", pay.value("client_id")},
                                                {"amount", r.value("amount")}, {"currency", "USD"}, {"status", "Paid"},
                                                {"reference", QStringLiteral("Refund of %1 \u00B7 %2").arg(pay.value("reference").toString(), note)},
                                                {"paid_on", p.value("status").toObject().value("today")},
                                                {"client_name", pay.value("client_name")}});
                }
                p.insert("payments", history);
            }
        }
        // Declined and withdrawn requests get the same decision members as refunded ones, so for a
        // withdrawal "decided_by_name" is whoever withdrew it.
        r.insert("status", status);
        r.insert("decided_by_name", user(state, me).value("name").toString());
        r.insert("decided_at", nowText());
        r.insert("note", note);
        list.replace(i, r);
        refunds.insert("requests", list);
        p.insert("refunds", refunds);
        // Stores the history line and the decided request together, so a refund is not recorded on
        // one side alone.
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(QJsonObject{{"status", status}});
    });
    server.route("GET", "/api/external-balance", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isOwner(state, req)) return PlazaHttpResponse::error(403, QStringLiteral("Only the owner sees the external balance."));
        // The balance is worked out for this reply and not stored.
        return PlazaHttpResponse::json(balanceReply(payments(state).value("external_balance").toObject()));
    });
    server.route("POST", "/api/external-balance/:kind", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isOwner(state, req)) return PlazaHttpResponse::error(403, QStringLiteral("Only the owner sets the external balance."));
        const QJsonObject in = req.json();
        const QString kind = req.params.at(0);
        // Both kinds share the checks that follow; an unknown kind is turned away before the body
        // is looked at.
        if (kind != QLatin1String("baseline") && kind != QLatin1String("reconcile")) return notFound(QStringLiteral("This action"));
        // Zero and negative balances are accepted, unlike payment amounts, because an account can
        // be empty or overdrawn.
        if (!in.value("amount_cents").isDouble()) return PlazaHttpResponse::error(400, QStringLiteral("Enter a balance."));
        if (!isPaymentDay(in.value("as_of").toString())) return PlazaHttpResponse::error(400, QStringLiteral("Choose the balance date."));
        QJsonObject p = payments(state);
        QJsonObject stored = p.value("external_balance").toObject();
        if (kind == QLatin1String("baseline")) {
            // Replaces the earlier baseline as a whole, so no member of the old one lingers.
            stored.insert("baseline", QJsonObject{{"amount_cents", in.value("amount_cents")}, {"as_of", in.value("as_of")},
                                                  {"source", in.value("source").toString()}, {"confirmed", 0},
                                                  {"updated_at", nowText()}});
        } else {
            // Uses the same calculation that the owner sees, with earlier adjustments included, so
            // the difference is against the figure on screen.
            const QJsonObject current = balanceReply(stored);
            if (!current.contains("balance_cents"))
                return PlazaHttpResponse::error(409, QStringLiteral("Set a starting balance first."));
            // Records the gap rather than the new balance: a computed 70500 and an entered 72000
            // give an adjustment of 1500, after which balanceReply returns 72000. A gap of 0 is
            // recorded too, and it ends the "estimated" state.
            const qint64 difference = in.value("amount_cents").toInteger() - current.value("balance_cents").toInteger();
            QJsonArray adjustments = stored.value("adjustments").toArray();
            adjustments.prepend(QJsonObject{{"id", newId("adj-")}, {"amount_cents", difference}, {"as_of", in.value("as_of")},
                                            {"note", in.value("note").toString()}, {"recorded_at", nowText()}});
            stored.insert("adjustments", adjustments);
        }
        // Stores the raw parts, not the reply, so the derived balance cannot go stale in the
        // state.
        p.insert("external_balance", stored);
        putFile(state, "payments", p);
        return PlazaHttpResponse::json(balanceReply(stored));
    });
}

}  // namespace sandbox_ops
