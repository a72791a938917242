// Sandbox: the Quill agent's requests.
//
// A posted request goes through the agent's steps over the next reads of the list: queued,
// then running, then completed with a reply; a request that asks for something to fail
// (its text holds "fail") ends failed instead. The list is in order of asking, oldest first.
#include "routes/route_helpers.h"

namespace {

// Reads a request waits in each step before the next.
constexpr int kReadsPerStep = 1;

// Moves every posted request one read further; strips the sandbox's own bookkeeping from
// the reply.
QJsonArray advance(QJsonArray& requests) {
    // Works on the caller's array in place and returns a second, cleaned list for the answer. The
    // caller must store the changed array again, or the counters never move on.
    QJsonArray shown;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QJsonObject r = requests[i].toObject();
        // The counter marks a request as still moving. Entries without one, such as finished ones,
        // pass through unchanged on later reads.
        if (r.contains(QStringLiteral("_reads"))) {
            const int reads = r.value(QStringLiteral("_reads")).toInt() + 1;
            r.insert(QStringLiteral("_reads"), reads);
            const QString content = r.value(QStringLiteral("content")).toString();
            // With one read per step a fresh request (_reads 0) shows as queued at the first read
            // (1), running at the second (2) and finished at the third (3). The larger limit is
            // tested first, since 3 also passes the test for running.
            if (reads > 2 * kReadsPerStep) {
                // Dropping the counter makes the outcome final: the next read finds none and skips
                // the request, so no second reply is written.
                r.remove(QStringLiteral("_reads"));
                if (content.contains(QStringLiteral("fail"), Qt::CaseInsensitive)) {
                    r.insert(QStringLiteral("status"), QStringLiteral("failed"));
                } else {
                    r.insert(QStringLiteral("status"), QStringLiteral("completed"));
                    r.insert(QStringLiteral("reply"), QStringLiteral("Done. I worked through \u201C") + content +
                                                          QStringLiteral("\u201D and put the result where you asked. "
                                                                         "Tell me if you want changes."));
                }
            } else if (reads > kReadsPerStep) {
                r.insert(QStringLiteral("status"), QStringLiteral("running"));
            }
            requests[i] = r;
        }
        QJsonObject visible = r;
        // Taken from a copy, after r went back into requests, so the stored request keeps its
        // counter while the client does not see it.
        visible.remove(QStringLiteral("_reads"));
        shown.append(visible);
    }
    return shown;
}

}  // namespace

PLAZA_SANDBOX_ROUTES(agent) {
    using namespace sandbox;
    const QString file = QStringLiteral("agent");

    server.route("GET", "/api/agent-requests", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        // This read changes data: each GET is one tick of the agent's clock, so polling twice as
        // often finishes a request in half the time.
        const QJsonArray shown = advance(requests);
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"configured", a.value("configured")},
                                                   {"online", a.value("online")},
                                                   {"requests", shown}});
    });
    server.route("GET", "/api/agent-requests/blocked", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(QJsonObject{{"requests", object(state, file).value("blocked")}});
    });
    server.route("POST", "/api/agent-requests", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        // toString() gives an empty text for a missing or non-text content, so one test covers
        // absent, wrong type and blank.
        if (body.value("content").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Tell Quill what to do."));
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const QString id = newId(QStringLiteral("ar-"));
        // The zero counter is what puts the request under advance(); without it the status would
        // stay queued.
        QJsonObject r{{"id", id}, {"content", body.value("content")}, {"status", "queued"},
                      {"created_at", nowIso()}, {"origin", "desktop"}, {"_reads", 0}};
        if (body.contains("page")) r.insert("page", body.value("page"));
        requests.append(r);
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/agent-requests/:id/resume", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray blocked = a.value("blocked").toArray();
        const qsizetype i = indexOf(blocked, req.params.value(0));
        if (i < 0) return notFound();
        blocked.removeAt(i);
        a.insert("blocked", blocked);
        QJsonArray requests = a.value("requests").toArray();
        // Only the exact text reject turns the request down; any other decision, or none, queues
        // it.
        const QString status = req.json().value("decision").toString() == QLatin1String("reject") ? "rejected" : "queued";
        // The blocked list and the request list are separate, so an id may be blocked without
        // being listed. The answer gives the same status in both cases.
        if (const qsizetype j = indexOf(requests, req.params.value(0)); j >= 0) {
            QJsonObject r = requests[j].toObject();
            r.insert("status", status);
            if (status == QLatin1String("queued")) r.insert("_reads", 0);  // the agent picks it up again
            requests[j] = r;
        }
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}, {"status", status}});
    });
    server.route("PATCH", "/api/agent-requests/:id", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const qsizetype i = indexOf(requests, req.params.value(0));
        if (i < 0) return notFound();
        QJsonObject r = requests[i].toObject();
        // A body without a title stores an empty one, so this also clears it.
        r.insert("title", req.json().value("title").toString());
        requests[i] = r;
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}});
    });
    server.route("DELETE", "/api/agent-requests/:id", [&state, file](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject a = object(state, file);
        QJsonArray requests = a.value("requests").toArray();
        const qsizetype i = indexOf(requests, req.params.value(0));
        if (i < 0) return notFound();
        // Works in any state: a request that is still moving takes its counter with it.
        requests.removeAt(i);
        a.insert("requests", requests);
        store(state, file, a);
        return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)}});
    });
}
