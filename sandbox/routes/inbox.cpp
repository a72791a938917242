// Sandbox: customer conversations of the agency (texts with its clients), their actions, the
// agent's reply drafts, alerts, creating customers and conversations, message delivery and the
// bootstrap's boards. Data: inbox.json ({threads, notifications, boards}; the customers made from
// conversations are kept under created_customers).
#include "routes/crm_drafts.h"
#include "routes/route_helpers.h"

namespace {
// Names the one document that holds the threads, notifications, boards and created customers.
// Handlers work on copies of it, so a change lasts only once it is stored again.
const QString kInboxFile = QStringLiteral("inbox");

// Gives a copy of the thread list, empty when the document has none. Changing the result changes
// nothing in the state until storeThreads gets it back.
QJsonArray threadsOf(const PlazaSandboxState& state) { return sandbox::object(state, kInboxFile).value("threads").toArray(); }

// Reads the document afresh and replaces just its "threads" key, so that notifications, boards and
// created customers survive the write. Storing an older copy of the document after this call would
// undo it.
void storeThreads(PlazaSandboxState& state, const QJsonArray& threads) {
    QJsonObject d = sandbox::object(state, kInboxFile);
    d.insert("threads", threads);
    sandbox::store(state, kInboxFile, d);
}

QJsonArray people(const PlazaSandboxState& state) {
    QJsonArray out;
    // Reduces staff records to id and name, so whatever else such a record holds stays out of the
    // lists sent with a thread.
    for (const QJsonValue& m : sandbox::staff(state))
        out.append(QJsonObject{{"id", m.toObject().value("id")}, {"name", m.toObject().value("name")}});
    return out;
}

// A reply draft or note as the service keeps it: line ends unified, blanks at the ends of
// lines and blank lines at the end dropped.
QString storedBody(const QString& text) {
    QString unified = text;
    // The pair has to be replaced before the lone carriage return. The other way round, "\r\n"
    // would turn into two line feeds and each line end would gain a blank line.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    for (QString& line : lines) {
        // Walks back from the end of the line, so blanks at its start, such as an indent, are
        // kept. "Hi  \r\n  there\r\n\r\n" is split into "Hi  ", "  there", "" and "", and ends up
        // as "Hi\n  there".
        qsizetype e = line.size();
        while (e > 0 && line[e - 1].isSpace()) --e;
        line.truncate(e);
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines.join(u'\n');
}

// The time a thread was last active: the latest of its own updated_at and the created_at of its
// entries. The stamps are compared as text, which gives the order in time only while they share
// one ISO format and zone. A thread without entries falls back to updated_at.
QString lastActivity(const QJsonObject& t) {
    QString at = t.value("updated_at").toString();
    for (const QJsonValue& e : t.value("entries").toArray()) at = std::max(at, e.toObject().value("created_at").toString());
    return at;
}

// Builds one row of the conversation list. Optional facts are left out rather than sent empty: the
// client fields appear only for a linked thread, and the owner's name only when an owner is set.
QJsonObject inboxThreadSummary(const PlazaSandboxState& state, const QJsonObject& t) {
    const QJsonArray entries = t.value("entries").toArray();
    // New entries are appended, so the last one is the newest and supplies the preview. A thread
    // just created has none; the empty object then gives an empty preview and preview_draft false.
    QJsonObject last = entries.isEmpty() ? QJsonObject() : entries.last().toObject();
    QJsonObject s{{"id", t.value("id")},
                  {"kind", t.value("kind")},
                  {"customer_address", t.value("customer_address")},
                  {"preview", last.value("body").toString()},
                  {"preview_draft", last.value("status").toString() == QLatin1String("Draft")},
                  {"last_message_at", lastActivity(t)},
                  {"unreplied", t.value("unreplied").toBool() ? 1 : 0}};
    if (t.contains("client_id")) {
        s.insert("client_id", t.value("client_id"));
        s.insert("client_name", t.value("client_name"));
    }
    // The "assign" action stores an empty owner_id when the request names no owner, so an empty
    // string has to count as unassigned here, just like a missing key.
    if (!t.value("owner_id").toString().isEmpty()) s.insert("owner_name", sandbox::memberName(state, t.value("owner_id").toString()));
    return s;
}

// Sends the stored thread nearly whole: it starts from a copy, takes out what is kept for the
// list, and adds permissions and people to choose from. A field newly stored on a thread therefore
// reaches the client unless it is removed here.
QJsonObject inboxThreadDetail(const PlazaSandboxState& state, const QJsonObject& t) {
    QJsonObject d = t;
    d.remove("unreplied");
    d.remove("updated_at");
    // A client name is sent only together with its id. The presence of the client_id key is what
    // marks a thread as linked, here as well as in the list's "unmatched" view.
    if (!d.contains("client_id")) d.remove("client_name");
    if (d.value("owner_id").toString().isEmpty()) d.remove("owner_id");
    d.insert("can_edit", true);
    d.insert("can_send", true);
    d.insert("ai_configured", 1);
    d.insert("assignees", people(state));
    d.insert("mention_targets", people(state));
    return d;
}
}  // namespace

PLAZA_SANDBOX_ROUTES(inbox) {
    using namespace sandbox;

    // Returns the caller's own notifications in stored order. The path would also fit the pattern
    // /api/inbox/:id registered further down, so keep that in mind when moving the routes.
    server.route("GET", "/api/inbox/notifications", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        QJsonArray out;
        for (const QJsonValue& n : object(state, kInboxFile).value("notifications").toArray()) {
            QJsonObject o = n.toObject();
            if (o.value("user_id").toString() != user) continue;
            // user_id serves to pick the caller's notifications out of the shared list and is not
            // part of the answer.
            o.remove("user_id");
            out.append(o);
        }
        return PlazaHttpResponse::json(out);
    });

    // Dismisses the caller's notifications about one entry. Both the entry and the user must match
    // for one to go, so a colleague mentioned in the same entry keeps theirs. When nothing
    // matches, the list is stored unchanged and the answer is still ok.
    server.route("POST", "/api/inbox/notifications", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString entry = req.json().value("entry_id").toString();
        const QString user = state.userFor(req);
        QJsonObject d = object(state, kInboxFile);
        QJsonArray kept;
        for (const QJsonValue& n : d.value("notifications").toArray())
            if (!(n.toObject().value("entry_id").toString() == entry && n.toObject().value("user_id").toString() == user)) kept.append(n);
        d.insert("notifications", kept);
        store(state, kInboxFile, d);
        return ok();
    });

    server.route("GET", "/api/bootstrap", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(QJsonObject{{"boards", object(state, kInboxFile).value("boards")}});
    });

    server.route("POST", "/api/inbox/new", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        // Blanks around the number are dropped before the check. The plus sign counts towards the
        // length of eight: "+1410555" passes, "+141055" is refused.
        const QString number = body.value("customer_address").toString().trimmed();
        if (!number.startsWith(u'+') || number.size() < 8)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter the number in international form, like +14105550134."));
        // The name is looked up by id and doubles as the sign that the client exists. If it is
        // still empty after the loop, the request ends with 404 before a thread is made.
        QString clientName;
        for (const QJsonValue& c : state.file("clients").toArray())
            if (c.toObject().value("id").toString() == body.value("client_id").toString()) clientName = c.toObject().value("name").toString();
        if (clientName.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("That customer record no longer exists."));
        QJsonArray threads = threadsOf(state);
        const QString id = newId(QStringLiteral("t-"));
        // New threads go to the front because the list route returns them in stored order. The
        // caller becomes the owner, so the thread shows under scope "mine" at once, and updated_at
        // gives it a time while it has no entries.
        threads.prepend(QJsonObject{{"id", id}, {"kind", "Text"}, {"client_id", body.value("client_id")}, {"client_name", clientName},
                                    {"customer_address", number}, {"business_address", "+15125550100"}, {"owner_id", state.userFor(req)},
                                    {"entries", QJsonArray()}, {"unreplied", false}, {"updated_at", nowIso()}});
        storeThreads(state, threads);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });

    // Lists thread summaries narrowed by kind, scope and view. An empty or unknown scope or view
    // filters nothing, so a request without parameters gets the whole list.
    server.route("GET", "/api/inbox", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString scope = req.queryValue("scope"), view = req.queryValue("view"), kind = req.queryValue("kind");
        const QString user = state.userFor(req);
        QJsonArray out;
        int unreplied = 0;
        for (const QJsonValue& v : threadsOf(state)) {
            const QJsonObject t = v.toObject();
            if (!kind.isEmpty() && t.value("kind").toString() != kind) continue;
            if (scope == QLatin1String("mine") && t.value("owner_id").toString() != user) continue;
            // A thread counts as snoozed while snoozed_until holds text; the clock is not
            // consulted here. The "snooze" action with an empty "until" therefore ends the snooze.
            const bool snoozed = !t.value("snoozed_until").toString().isEmpty();
            // Counted after the kind and scope filters but before the view filters, so the number
            // stays the same whichever view is open. With two unreplied threads, one of them
            // snoozed, the "unreplied" view lists one and the count is 2.
            if (t.value("unreplied").toBool()) ++unreplied;
            if (view == QLatin1String("unreplied") && (!t.value("unreplied").toBool() || snoozed)) continue;
            if (view == QLatin1String("snoozed") && !snoozed) continue;
            if (view == QLatin1String("unmatched") && t.contains("client_id")) continue;
            out.append(inboxThreadSummary(state, t));
        }
        return PlazaHttpResponse::json(QJsonObject{{"threads", out}, {"unreplied_count", unreplied}});
    });

    server.route("GET", "/api/inbox/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonArray threads = threadsOf(state);
        const qsizetype i = indexOf(threads, req.params.value(0));
        if (i < 0) return notFound();
        return PlazaHttpResponse::json(inboxThreadDetail(state, threads[i].toObject()));
    });

    // One handler for the thread's actions. "assist" and "create-customer" answer on their own;
    // the others change the copies t and entries and meet at the shared write at the end. A
    // refused or unknown action returns before that write, so nothing of it is kept.
    server.route("POST", "/api/inbox/:id/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray threads = threadsOf(state);
        const qsizetype i = indexOf(threads, req.params.value(0));
        if (i < 0) return notFound();
        QJsonObject t = threads[i].toObject();
        const QString action = req.params.value(1);
        const QJsonObject body = req.json();
        const QString user = state.userFor(req);
        QJsonArray entries = t.value("entries").toArray();
        // Only proposes a text and stores nothing: a canned reply when there is no draft yet,
        // otherwise the draft with a closing line added. The client keeps it through the "draft"
        // action.
        if (action == QLatin1String("assist")) {
            const QString draft = body.value("draft").toString();
            return PlazaHttpResponse::json(QJsonObject{
                {"draft", draft.isEmpty() ? QStringLiteral("Thanks for reaching out! I'm looking into this now and will get back to you today.")
                                          : draft + QStringLiteral("\n\nThanks again, and let us know if anything else comes up.")}});
        }
        if (action == QLatin1String("create-customer")) {
            // The name is checked before an id is made or the thread changed, so a blank name
            // leaves no half-made customer behind.
            const QString name = body.value("name").toString().trimmed();
            if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the customer a name."));
            const QString client = newId(QStringLiteral("c-"));
            t.insert("client_id", client);
            t.insert("client_name", name);
            threads[i] = t;
            storeThreads(state, threads);
            // The customer records made from conversations, each once.
            QJsonObject d = object(state, kInboxFile);
            QJsonArray created = d.value("created_customers").toArray();
            created.append(QJsonObject{{"client_id", client}, {"name", name}, {"thread_id", t.value("id")}});
            d.insert("created_customers", created);
            store(state, kInboxFile, d);
            return PlazaHttpResponse::json(QJsonObject{{"client_id", client}});
        }
        if (action == QLatin1String("assign")) {
            t.insert("owner_id", body.value("owner_id").toString());
        } else if (action == QLatin1String("clear")) {
            t.insert("unreplied", false);
        } else if (action == QLatin1String("snooze")) {
            t.insert("snoozed_until", body.value("until").toString());
        } else if (action == QLatin1String("discard")) {
            // The position refers to the local entries copy, which the shared write puts back into
            // the thread. Once the newest entry is gone, the list preview falls back to the one
            // before it.
            const qsizetype e = indexOf(entries, body.value("entry_id").toString());
            if (e < 0) return PlazaHttpResponse::error(404, QStringLiteral("That draft is gone already."));
            entries.removeAt(e);
        } else if (action == QLatin1String("draft") || action == QLatin1String("note")) {
            // storedBody reduces a text of nothing but blanks and line ends to an empty string,
            // which is then refused. The client should expect the stored text to differ from what
            // it sent in its trailing blanks.
            const QString text = storedBody(body.value("body").toString());
            if (text.trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Write something first."));
            const QString id = newId(QStringLiteral("e-"));
            QJsonObject e{{"id", id}, {"direction", action == QLatin1String("note") ? "note" : "outbound"}, {"body", text},
                          {"author_name", memberName(state, user)}, {"created_at", nowIso()}, {"mentions", body.value("mentions")},
                          {"attachments", QJsonArray()}, {"can_discard", action == QLatin1String("draft")}};
            // Only a draft gets a status and a message_id. The message_id is what /api/messages
            // looks for, so a note, having none, is not something that route can send.
            if (action == QLatin1String("draft")) {
                e.insert("status", "Draft");
                e.insert("message_id", newId(QStringLiteral("m-")));
            }
            entries.append(e);
        } else if (action == QLatin1String("link")) {
            const QString client = body.value("client_id").toString();
            QString name;
            for (const QJsonValue& c : state.file("clients").toArray())
                if (c.toObject().value("id").toString() == client) name = c.toObject().value("name").toString();
            if (name.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("That customer record no longer exists."));
            // The name is copied into the thread next to the id, so that lists need no client
            // lookup. A later change of the client's name does not reach threads already linked.
            t.insert("client_id", client);
            t.insert("client_name", name);
        } else {
            return notFound();
        }
        // Values taken out of Qt's JSON types are copies, so the change has to be written back
        // level by level: entries into the thread, the thread into the list, the list into the
        // document.
        t.insert("entries", entries);
        threads[i] = t;
        storeThreads(state, threads);
        return ok();
    });

    // Moves a reply from Draft to queued to delivered. The id in the path is the entry's
    // message_id, not its entry id, and no thread is named, so the threads are searched until one
    // holds it.
    server.route("POST", "/api/messages/:id/:step", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString message = req.params.value(0);
        const QString step = req.params.value(1);
        QJsonArray threads = threadsOf(state);
        for (qsizetype i = 0; i < threads.size(); ++i) {
            QJsonObject t = threads[i].toObject();
            QJsonArray entries = t.value("entries").toArray();
            const qsizetype e = indexOf(entries, message, QStringLiteral("message_id"));
            if (e < 0) continue;
            QJsonObject entry = entries[e].toObject();
            if (step == QLatin1String("send")) {
                if (!req.json().value("confirm").toBool()) return PlazaHttpResponse::error(400, QStringLiteral("Confirm the send."));
                // Only a Draft may be sent. The first send changes the status to queued, so
                // repeating the request gets 409 and no second send.
                if (entry.value("status").toString() != QLatin1String("Draft"))
                    return PlazaHttpResponse::error(409, QStringLiteral("This reply was sent already."));
                entry.insert("status", "queued");
                entry.insert("provider_key", newId(QStringLiteral("SM")));
                entry.insert("can_discard", false);
                entries[e] = entry;
                t.insert("entries", entries);
                // Sending an answer settles the conversation, so it leaves the "unreplied" view in
                // the same write that queues the message.
                t.insert("unreplied", false);
                threads[i] = t;
                storeThreads(state, threads);
                return PlazaHttpResponse::json(QJsonObject{{"status", "queued"}, {"note", "Carrier accepted"}});
            }
            if (step == QLatin1String("delivery-status")) {
                // There is no carrier behind this: asking for the status is what moves a queued
                // message to delivered. Any other status is returned as it is, so an unsent Draft
                // stays Draft and a delivered one stays delivered.
                const QString status = entry.value("status").toString() == QLatin1String("queued") ? QStringLiteral("delivered")
                                                                                                  : entry.value("status").toString();
                entry.insert("status", status);
                entries[e] = entry;
                t.insert("entries", entries);
                threads[i] = t;
                storeThreads(state, threads);
                return PlazaHttpResponse::json(QJsonObject{{"status", status}, {"note", ""}});
            }
        }
        // Not a conversation's: a draft on a client's CRM activity.
        if (step == QLatin1String("send"))
            if (auto sent = sandbox::crm_drafts::sendDraft(state, req, message)) return *sent;
        // Reached when neither the conversations nor the CRM drafts could answer, and also for a
        // message that was found but asked for an unknown step.
        return notFound();
    });
}
