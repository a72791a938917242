// Sandbox: the lead dialer, the client search and CRM contacts. Data: sales.json.
#include "routes/route_helpers.h"

namespace {

// State entry that holds the config, the leads, the placed calls and the sales contacts. object()
// hands out a copy of it, so a handler that changes anything has to store the whole object again.
const QString kSalesFile = QStringLiteral("sales");
// The offset counts leads, not pages: offset 0 gives leads 0 to 49, offset 50 gives 50 to 99.
constexpr int kLeadPageSize = 50;

// A stored lead as the service shows it: a callback set "callback_days" from today is due at
// 15:00 UTC that day (an outcome's own callback time replaces it).
QJsonObject withCallback(QJsonObject lead) {
    // A stored callback_at wins over callback_days. The relative form keeps sample callbacks
    // current whatever day the sandbox runs: 0 is due today, 1 tomorrow and -1 was due yesterday.
    if (!lead.contains("callback_at") && lead.contains("callback_days")) {
        const QDateTime at(QDate::currentDate().addDays(lead.value("callback_days").toInt()), QTime(15, 0), Qt::UTC);
        lead.insert("callback_at", at.toString(Qt::ISODate));
    }
    // The relative field goes even when callback_at was already there, so replies show just the
    // absolute time. The lead came in by value, so the stored one keeps its field.
    lead.remove("callback_days");
    return lead;
}

// Shapes a lead for the list reply. It drops source and can_edit, so filters that need them must
// look at the stored lead before this runs.
QJsonObject row(QJsonObject lead) {
    lead = withCallback(std::move(lead));
    lead.remove("source");
    lead.remove("can_edit");
    // A lead that was never called may have no counter in the data; the list still gets a number.
    if (!lead.contains("attempts")) lead.insert("attempts", 0);
    return lead;
}

// An appointment set or "not interested" takes a lead off every calling list but "all".
bool closed(const QJsonObject& lead) {
    // Just the latest outcome counts. A lead without one reads as an empty string and is open, and
    // a closed lead opens again when a different outcome is recorded later.
    const QString last = lead.value("last_outcome").toString();
    return last == QLatin1String("appointment_set") || last == QLatin1String("not_interested");
}

bool callbackDue(const QJsonObject& lead) {
    // The relative callback is resolved first, so a lead that has nothing but callback_days can be
    // due as well.
    const QJsonObject l = withCallback(lead);
    if (!l.contains("callback_at") || closed(l)) return false;
    const QDateTime at = QDateTime::fromString(l.value("callback_at").toString(), Qt::ISODate);
    // Dates are compared without the hour, so a callback set for 15:00 counts as due earlier that
    // day, and an overdue one stays due. A time that does not parse is never due.
    return at.isValid() && at.date() <= QDate::currentDate();
}

// The lists: "queue" (every open lead, callbacks due first), "callbacks" (open leads with a
// callback), "ppc" and "prospects" (by source), "new" (never called), "all".
bool inList(const QJsonObject& lead, const QString& list) {
    // Tested before closed(), because "all" is the one list that keeps closed leads. A request
    // without a list parameter gets the same.
    if (list == QLatin1String("all") || list.isEmpty()) return true;
    if (closed(lead)) return false;
    if (list == QLatin1String("queue")) return true;
    // Callbacks still in the future are listed too; callbackDue() is the narrower test.
    if (list == QLatin1String("callbacks")) return withCallback(lead).contains("callback_at");
    if (list == QLatin1String("ppc")) return lead.value("source").toString() == QLatin1String("ppc");
    if (list == QLatin1String("prospects")) return lead.value("source").toString() == QLatin1String("prospect");
    // A missing counter reads as 0, so such a lead is new.
    if (list == QLatin1String("new")) return lead.value("attempts").toInt() == 0;
    // An unknown list name matches no lead, which gives an empty page instead of an error.
    return false;
}

// Shapes one lead for the detail view and for the reply to an outcome. Unlike row(), it keeps
// can_edit, which is true unless the data says otherwise, and leaves out the attempts, the last
// outcome and the callback time.
QJsonObject leadDetail(const QJsonObject& lead) {
    // The main number comes first, and the second one follows when the lead has it.
    QJsonArray phones{lead.value("phone")};
    if (lead.contains("alt_phone")) phones.append(lead.value("alt_phone"));
    return QJsonObject{{"id", lead.value("id")}, {"name", lead.value("name")}, {"phones", phones},
                       {"phone", lead.value("phone")}, {"email", lead.value("email")}, {"website", lead.value("website")},
                       {"contact", lead.value("contact")}, {"city", lead.value("city")}, {"state", lead.value("state")},
                       {"status", lead.value("status")}, {"details", lead.value("details").toString()},
                       {"can_edit", lead.value("can_edit").toBool(true)}};
}

}  // namespace

// The handlers keep a reference to state, so it must outlive the server's routes. Those that write
// work on a copy and store it last, so an early error reply leaves the data as it was.
PLAZA_SANDBOX_ROUTES(sales) {
    using namespace sandbox;

    server.route("GET", "/api/sales/config", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(object(state, kSalesFile).value("config"));
    });

    server.route("GET", "/api/sales/leads", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString list = req.queryValue("list");
        const QString q = req.queryValue("q").trimmed();
        // A missing, negative or non-numeric offset becomes 0.
        const int offset = std::max(0, req.queryValue("offset").toInt());
        QJsonArray matching;
        QJsonArray due;
        int callbacksDue = 0;
        for (const QJsonValue& lv : object(state, kSalesFile).value("leads").toArray()) {
            const QJsonObject l = lv.toObject();
            const bool isDue = callbackDue(l);
            // Counted before the list and search filters, so callbacks_due is the same number
            // whichever list or search is shown.
            if (isDue) ++callbacksDue;
            if (!inList(l, list)) continue;
            // Name and contact ignore case. The phone is matched as a plain piece of the stored
            // text, so spaces and dashes must be typed as they are stored.
            if (!q.isEmpty() && !l.value("name").toString().contains(q, Qt::CaseInsensitive) &&
                !l.value("phone").toString().contains(q) && !l.value("contact").toString().contains(q, Qt::CaseInsensitive))
                continue;
            // The call queue starts with the callbacks that are due.
            if (isDue && list == QLatin1String("queue")) due.append(row(l));
            else matching.append(row(l));
        }
        // Walking backwards keeps the order of the due leads: with due A, B and matching C, B goes
        // in front first, then A, giving A, B, C.
        for (qsizetype i = due.size() - 1; i >= 0; --i) matching.prepend(due[i]);
        QJsonArray page;
        // Paging comes after sorting and filtering, and total is the count before the cut. With
        // 120 matches, offset 100 returns 20 leads and offset 200 an empty page.
        for (qsizetype i = offset; i < matching.size() && i < offset + kLeadPageSize; ++i) page.append(matching[i]);
        return PlazaHttpResponse::json(QJsonObject{{"leads", page}, {"total", matching.size()}, {"offset", offset},
                                                   {"callbacks_due", callbacksDue}});
    });

    server.route("GET", "/api/sales/leads/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonArray leads = object(state, kSalesFile).value("leads").toArray();
        const qsizetype i = indexOf(leads, req.params.value(0));
        if (i < 0) return notFound();
        return PlazaHttpResponse::json(leadDetail(leads[i].toObject()));
    });

    // Records a call without touching the lead: attempts goes up when the outcome is posted, not
    // here. All checks come before the write, so a refused call leaves no entry in placed_calls.
    server.route("POST", "/api/sales/leads/:id/call", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kSalesFile);
        if (indexOf(d.value("leads").toArray(), req.params.value(0)) < 0) return notFound();
        if (!d.value("leads").toArray().at(indexOf(d.value("leads").toArray(), req.params.value(0))).toObject().value("can_edit").toBool(true))
            return PlazaHttpResponse::error(403, QStringLiteral("This lead belongs to another salesperson."));
        if (d.value("config").toObject().value("my_cell").toString().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Save your callback number first."));
        if (req.json().value("recipient").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("This lead has no phone number."));
        // Every call placed, as the telephony provider would bill it.
        const QString callID = newId(QStringLiteral("call-"));
        QJsonObject placed = d;
        // With no calls stored yet this is an empty array, and the first call creates the entry.
        QJsonArray calls = placed.value("placed_calls").toArray();
        calls.append(QJsonObject{{"id", callID}, {"lead", req.params.value(0)}, {"recipient", req.json().value("recipient")}});
        placed.insert("placed_calls", calls);
        state.data.insert(kSalesFile, placed);
        return PlazaHttpResponse::json(QJsonObject{{"call_id", callID}});
    });

    server.route("POST", "/api/sales/leads/:id/outcome", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = object(state, kSalesFile);
        QJsonArray leads = d.value("leads").toArray();
        const qsizetype i = indexOf(leads, req.params.value(0));
        if (i < 0) return notFound();
        const QJsonObject body = req.json();
        const QString outcome = body.value("outcome").toString();
        if (outcome.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose an outcome."));
        QJsonObject l = leads[i].toObject();
        if (!l.value("can_edit").toBool(true))
            return PlazaHttpResponse::error(403, QStringLiteral("This lead belongs to another salesperson."));
        // Without this, withCallback() would bring the old callback back as soon as callback_at is
        // removed below.
        l.remove("callback_days");
        l.insert("last_outcome", outcome);
        l.insert("attempts", l.value("attempts").toInt() + 1);
        // Any other outcome ends an earlier callback, and so does "callback" sent without a time.
        if (outcome == QLatin1String("callback") && body.contains("callback_at")) l.insert("callback_at", body.value("callback_at"));
        else l.remove("callback_at");
        // New notes replace the lead's details; empty or missing notes leave them alone.
        if (!body.value("notes").toString().isEmpty()) l.insert("details", body.value("notes"));
        leads[i] = l;
        d.insert("leads", leads);
        store(state, kSalesFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"id", newId(QStringLiteral("out-"))}, {"lead", leadDetail(l)}});
    });

    server.route("GET", "/api/clients", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString q = req.queryValue("q").trimmed();
        QJsonArray out;
        // The agency's clients (clients.json), in the one client id space of every screen.
        for (const QJsonValue& v : state.file(QStringLiteral("clients")).toArray()) {
            const QJsonObject c = v.toObject();
            // An empty search returns every client.
            if (!q.isEmpty() && !c.value("name").toString().contains(q, Qt::CaseInsensitive)) continue;
            out.append(QJsonObject{{"id", c.value("id")}, {"name", c.value("name")}, {"board", c.value("board")}});
        }
        return PlazaHttpResponse::json(out);
    });

    server.route("DELETE", "/api/rir360/contacts/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = object(state, kSalesFile);
        QJsonArray contacts = d.value("contacts").toArray();
        // The id is looked for in three places in turn: the sales contacts, the contacts stored on
        // CRM records, and last the primary contact that exists by its id alone.
        const qsizetype i = indexOf(contacts, req.params.value(0));
        if (i < 0) {
            // A contact kept on a CRM client record.
            QJsonObject crm = object(state, QStringLiteral("crm"));
            QJsonObject records = crm.value("records").toObject();
            for (auto it = records.begin(); it != records.end(); ++it) {
                QJsonObject r = it.value().toObject();
                QJsonArray list = r.value("contacts").toArray();
                const qsizetype c = indexOf(list, req.params.value(0));
                if (c < 0) continue;
                list.removeAt(c);
                r.insert("contacts", list);
                // Each level is a copy, so the change has to be put back from the inside out: list
                // into record, record into records, records into crm, then the store. The search
                // ends at the first match.
                it.value() = r;
                crm.insert("records", records);
                store(state, QStringLiteral("crm"), crm);
                return ok();
            }
            // The client's own primary contact, while its contacts are not stored yet.
            const QString id = req.params.value(0);
            // Such an id is the client's id plus "-p1": for "c12-p1", chopping three characters
            // gives client "c12".
            if (id.endsWith(QStringLiteral("-p1"))) {
                const QString client = id.chopped(3);
                QJsonObject r = records.value(client).toObject();
                if (!r.contains("contacts")) {
                    // The empty list marks the contacts as stored, which is how the deletion is
                    // remembered: deleting the same id again finds the key and gets a 404.
                    r.insert("contacts", QJsonArray());
                    records.insert(client, r);
                    crm.insert("records", records);
                    store(state, QStringLiteral("crm"), crm);
                    return ok();
                }
            }
            return notFound();
        }
        contacts.removeAt(i);
        d.insert("contacts", contacts);
        store(state, kSalesFile, d);
        return ok();
    });
}
