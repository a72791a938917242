// Sandbox: the support board, task detail, time, comments, files, saved views, recurring
// deliverables and client pages.
#include "core/generate.h"
#include "ops_records_util.h"

#include <QDate>
#include <QRegularExpression>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {

// --generate N: the board's tasks are N generated ones, made once and kept like any others, so
// every route (the board, a task's detail, a change) finds the same tasks.
QJsonObject support(PlazaSandboxState& state) {
    // The returned object is a copy, as Qt's JSON types are values, so a change reaches the
    // sandbox only once it is put back with putFile, putBoard or putDetail.
    QJsonObject s = fileObject(state, "support");
    // The count used last time is kept beside the board as a marker. With --generate 50 the first
    // call builds 50 tasks and stores 50; later calls see the match and return early, which keeps
    // edits made since. A different count replaces the task list, while details, notes and files
    // stay as they were.
    if (state.generateRows <= 0 || s.value("generated").toInt() == state.generateRows) return s;
    QJsonObject b = s.value("board").toObject();
    b.insert("tasks", PlazaSandboxGenerate::supportTasks(state.generateRows, b.value("clients").toArray(), b.value("today").toString()));
    s.insert("board", b);
    s.insert("generated", state.generateRows);
    // Saved before returning, so the next call finds the marker and does not generate the tasks
    // again over a change.
    putFile(state, "support", s);
    return s;
}
// For reading only. A route that changes the board takes the whole support object and ends with
// putBoard.
QJsonObject board(PlazaSandboxState& state) { return support(state).value("board").toObject(); }
void putBoard(PlazaSandboxState& state, QJsonObject s, const QJsonObject& b) {
    // Writes the whole support object, so the details, files and notes carried in it go back too.
    // It must have been read after the last write in the same request, or that write is lost.
    s.insert("board", b);
    putFile(state, "support", s);
}

// Returns an empty object for an unknown id. The callers rely on that: a missing role reads as an
// empty string, which is not admin, and a missing name leads to the fallback name.
QJsonObject userRecord(PlazaSandboxState& state, const QString& id) {
    for (const QJsonValue& v : state.file(QStringLiteral("users")).toArray())
        if (v.toObject().value("id").toString() == id) return v.toObject();
    return {};
}
bool isAdmin(PlazaSandboxState& state, const QString& user) {
    return userRecord(state, user).value("role").toString() == QLatin1String("admin");
}
QString userName(PlazaSandboxState& state, const QString& user) {
    const QString name = userRecord(state, user).value("name").toString();
    return name.isEmpty() ? QStringLiteral("Maren Halvorn") : name;
}
// Looks the client up by its key, not its id. An unknown client or a missing flag counts as not
// writable.
bool clientWritable(const QJsonObject& b, const QString& key) {
    const QJsonArray clients = b.value("clients").toArray();
    const qsizetype c = indexOf(clients, key, "key");
    return c >= 0 && clients.at(c).toObject().value("writable").toBool();
}

// The board as the signed-in user sees it: the pulse counted from the tasks, `me`, and the
// saved views the user may see with their ownership.
QJsonObject boardFor(PlazaSandboxState& state, const QString& user) {
    // Works on a copy that is never stored, so pulse, me and the view flags are worked out afresh
    // for each request and cannot go stale when a task changes.
    QJsonObject b = board(state);
    const QString today = b.value("today").toString();
    qint64 late = 0, dueToday = 0, review = 0;
    for (const QJsonValue& v : b.value("tasks").toArray()) {
        const QJsonObject t = v.toObject();
        const QString status = t.value("status").toString();
        const QString due = t.value("due_date").toString();
        const bool done = status == QLatin1String("Done");
        // Dates are compared as text, which gives the right order only for the YYYY-MM-DD form.
        // With today at 2026-12-10, an unfinished task due 2026-12-09 is late and one due
        // 2026-12-10 counts as due today. The empty check matters because an empty string sorts
        // before every date, so a task with no due date would count as late.
        late += (!done && !due.isEmpty() && due < today) ? 1 : 0;
        dueToday += (!done && due == today) ? 1 : 0;
        // Counted apart from the dates, so a late task that needs review adds to both numbers.
        review += status == QLatin1String("Needs review") ? 1 : 0;
    }
    b.insert("pulse", QJsonObject{{"late", late}, {"due_today", dueToday}, {"review", review}});
    const bool admin = isAdmin(state, user);
    // Approving and administering come from the same role check, so the two flags are equal here.
    b.insert("me", QJsonObject{{"id", user}, {"name", userName(state, user)}, {"can_approve", admin}, {"admin", admin}});
    QJsonArray views;
    for (const QJsonValue& v : b.value("views").toArray()) {
        QJsonObject view = v.toObject();
        const bool mine = view.value("owner_id").toString() == user;
        // A teammate's private view is left out entirely, not just marked as unavailable.
        if (!mine && !view.value("shared").toBool()) continue;
        view.insert("mine", mine);
        // A shared view of someone else keeps the can_edit stored with it, if there is one.
        if (mine) view.insert("can_edit", true);
        // The reply tells the reader whether a view is theirs through mine, so the owner's id is
        // not sent. Only this copy loses it; the stored view still needs it for the ownership
        // check.
        view.remove("owner_id");
        views.append(view);
    }
    b.insert("views", views);
    return b;
}

// The task's detail as kept by the sandbox (comments, time, files, timer).
QJsonObject detailOf(PlazaSandboxState& state, const QString& id, const QString& user) {
    const QJsonObject b = board(state);
    // A task nobody has worked on has no entry here. The lookups then give empty objects and
    // arrays, so the reply holds empty lists and 0 minutes rather than an error.
    const QJsonObject d = support(state).value("details").toObject().value(id).toObject();
    QJsonArray subtasks;
    // Subtasks are ordinary tasks on the same board that name this one in parent_id. Only direct
    // children are listed.
    for (const QJsonValue& t : b.value("tasks").toArray())
        if (t.toObject().value("parent_id").toString() == id) subtasks.append(t);
    const QJsonArray time = d.value("time").toArray();
    qint64 minutes = 0;
    // Sums finished entries only: entries of 30 and 45 minutes give 75. A running timer adds
    // nothing until it is stopped and becomes an entry.
    for (const QJsonValue& t : time) minutes += t.toObject().value("minutes").toInteger();
    const QJsonArray tasks = b.value("tasks").toArray();
    const qsizetype i = indexOf(tasks, id);
    // The right to change a task comes from its client, not from the task. The index test comes
    // first because at() must not be called with a negative index.
    const bool writable = i >= 0 && clientWritable(b, tasks.at(i).toObject().value("client_key").toString());
    QJsonObject out{{"id", id}, {"writable", writable}, {"comment_list", d.value("comments").toArray()}, {"time", time},
                    {"file_list", d.value("files").toArray()}, {"subtask_list", subtasks}, {"minutes", minutes}};
    // The timer key exists only while a timer runs, so its absence means that none is running. The
    // reply says whether it is the reader's own, without giving the other user's id.
    if (d.contains("timer")) {
        const QJsonObject timer = d.value("timer").toObject();
        out.insert("timer", QJsonObject{{"mine", timer.value("user_id").toString() == user},
                                        {"started_at", timer.value("started_at")}});
    }
    return out;
}
void putDetail(PlazaSandboxState& state, const QString& id, const QJsonObject& d) {
    // Reads the support object again rather than taking one from the caller, so writes made
    // earlier in the request are kept. The detail for the id is replaced whole, so callers must
    // start from the stored one and change that.
    QJsonObject s = support(state);
    QJsonObject details = s.value("details").toObject();
    details.insert(id, d);
    s.insert("details", details);
    putFile(state, "support", s);
}

}  // namespace

// The handlers capture state by reference, so it must outlive the server. Each one starts with
// SANDBOX_AUTH, ahead of any read or change.
PLAZA_SANDBOX_ROUTES(support) {
    server.route("GET", "/api/support/board", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(boardFor(state, state.userFor(req)));
    });
    // The clients in fulfillment: each support client with a CRM record, in three stages by turn.
    server.route("GET", "/api/fulfillment", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject b = board(state);
        const QJsonArray stages{QJsonObject{{"id", "g-onboarding"}, {"title", "Onboarding"}},
                                QJsonObject{{"id", "g-build"}, {"title", "Website build"}},
                                QJsonObject{{"id", "g-live"}, {"title", "Live"}}};
        // Both lists have five entries, matched by the i % 5 below. Changing the length of either
        // means changing that divisor too.
        static const char* const statuses[] = {"Active", "Active", "Paused", "Active", "Onboarding"};
        static const char* const services[] = {"SEO, Website", "Google Ads", "Website", "SEO", "Local listings, SEO"};
        QJsonArray clients;
        const QJsonArray all = b.value("clients").toArray();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QJsonObject c = all.at(i).toObject();
            // The turn is the position among all clients, so a skipped client still uses up its
            // place, and the values of the others do not depend on how many were skipped.
            if (c.value("item_id").toString().isEmpty()) continue;
            // For the client at position 7: 7 % 3 is 1, so the stage is g-build; 7 % 5 is 2, so it
            // is Paused with Website; 7 % 4 is 3, so 3 of 4 onboarding steps are done; overdue is
            // 0, since 7 is not a multiple of 3.
            clients.append(QJsonObject{{"id", c.value("item_id")}, {"name", c.value("name")},
                                       {"group_id", stages.at(i % stages.size()).toObject().value("id")},
                                       {"status", statuses[i % 5]}, {"services", services[i % 5]},
                                       {"onboarding_done", qint64(i % 4)}, {"onboarding_total", 4}, {"overdue", qint64(i % 3 == 0)}});
        }
        return PlazaHttpResponse::json(QJsonObject{{"today", b.value("today")}, {"stages", stages}, {"clients", clients}});
    });
    server.route("GET", "/api/support/board/tasks/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Checked here because detailOf does not fail on an unknown id; it would return an empty
        // detail that looks like a real task.
        if (indexOf(board(state).value("tasks").toArray(), req.params.at(0)) < 0) return notFound(QStringLiteral("This task"));
        return PlazaHttpResponse::json(detailOf(state, req.params.at(0), state.userFor(req)));
    });
    server.route("POST", "/api/support/board/tasks", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        // Trimmed before the test, so a title of spaces alone is refused like an empty one.
        const QString title = in.value("title").toString().trimmed();
        if (title.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the task a title."));
        // Both levels are needed: b takes the new task, and s carries the rest of the support data
        // back through putBoard.
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        const QJsonArray clients = b.value("clients").toArray();
        const qsizetype c = indexOf(clients, in.value("client_key").toString(), "key");
        if (c < 0) return PlazaHttpResponse::error(400, QStringLiteral("Choose a client."));
        if (!clients.at(c).toObject().value("writable").toBool())
            return PlazaHttpResponse::error(403, QStringLiteral("You cannot add work for this client."));
        // The client's name is taken from the stored record, not from the request. Status,
        // priority and the other fields start at fixed values whatever was sent, and version
        // starts at 1 for the check in the PATCH route.
        QJsonObject task{{"id", newId("t")}, {"title", title}, {"client", clients.at(c).toObject().value("name")},
                         {"client_key", in.value("client_key")}, {"description", ""}, {"status", "To do"},
                         {"priority", "Normal"}, {"due_date", ""}, {"version", 1}, {"review_required", false},
                         {"updated_at", nowText()}};
        // Present only on subtasks; detailOf uses it to list them under their parent.
        if (in.contains("parent_id")) task.insert("parent_id", in.value("parent_id"));
        QJsonArray tasks = b.value("tasks").toArray();
        tasks.append(task);
        b.insert("tasks", tasks);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(task);
    });
    server.route("PATCH", "/api/support/board/tasks/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        QJsonArray tasks = b.value("tasks").toArray();
        const qsizetype i = indexOf(tasks, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This task"));
        QJsonObject task = tasks.at(i).toObject();
        const QJsonObject in = req.json();
        // The caller sends back the version it last read. If two people both hold version 3, the
        // first change is stored as version 4 and the second, still sending 3, gets a 409 instead
        // of overwriting it. A missing version reads as 0, so it does not match a task created by
        // the route above.
        if (in.value("version").toInteger() != task.value("version").toInteger())
            return PlazaHttpResponse::error(409, QStringLiteral("Someone changed this task. Reload and try again."));
        // Only these two fields can be changed here; anything else in the request is ignored.
        // Errors inside the loop leave nothing half changed, because task is a local copy until
        // putBoard.
        for (const char* key : {"status", "priority"}) {
            if (!in.contains(QLatin1String(key))) continue;
            const QString value = in.value(QLatin1String(key)).toString();
            // The allowed values come from the board's own lists, so a new status or priority is
            // added in the data and not in this code.
            const char* list = qstrcmp(key, "status") == 0 ? "statuses" : "priorities";
            if (!b.value(QLatin1String(list)).toArray().contains(value))
                return PlazaHttpResponse::error(400, QStringLiteral("Unknown %1.").arg(QLatin1String(key)));
            if (qstrcmp(key, "status") == 0 && value == QLatin1String("Done") && task.value("review_required").toBool() &&
                !b.value("me").toObject().value("can_approve").toBool())
                return PlazaHttpResponse::error(403, QStringLiteral("This task needs review before it is done."));
            task.insert(QLatin1String(key), value);
        }
        // Raised on every accepted request, even one that names neither field.
        task.insert("version", task.value("version").toInteger() + 1);
        task.insert("updated_at", nowText());
        tasks.replace(i, task);
        b.insert("tasks", tasks);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(task);
    });
    server.route("POST", "/api/support/board/tasks/:id/time", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.at(0);
        const QJsonArray tasks = board(state).value("tasks").toArray();
        const qsizetype i = indexOf(tasks, id);
        if (i < 0) return notFound(QStringLiteral("This task"));
        // One route serves two uses: a request with a timer key starts or stops the timer, and one
        // without it logs minutes entered by hand. Both end by writing d back.
        QJsonObject d = support(state).value("details").toObject().value(id).toObject();
        QJsonArray time = d.value("time").toArray();
        const QJsonObject in = req.json();
        if (in.contains("timer")) {
            const QString user = state.userFor(req);
            const QJsonObject running = d.value("timer").toObject();
            // A task holds one timer at a time, and only the user who started it can stop it. This
            // test comes before the start and stop cases so that it covers both.
            if (!running.isEmpty() && running.value("user_id").toString() != user)
                return PlazaHttpResponse::error(409, QStringLiteral("A teammate's timer is running on this task."));
            if (in.value("timer").toString() == QLatin1String("start")) {
                d.insert("timer", QJsonObject{{"user_id", user}, {"started_at", nowText()}});
            } else {
                // Any timer value other than start means stop, which needs a running timer.
                if (running.isEmpty()) return PlazaHttpResponse::error(409, QStringLiteral("No timer of yours is running."));
                const QJsonObject timer = running;
                const QDateTime started = QDateTime::fromString(timer.value("started_at").toString(), Qt::ISODate);
                // Whole minutes, rounded down but at least 1: 150 seconds gives 2, and 40 seconds
                // gives 0, raised to 1. A start time that cannot be parsed also counts as 1
                // minute.
                const qint64 minutes = started.isValid() ? std::max<qint64>(1, started.secsTo(QDateTime::currentDateTimeUtc()) / 60) : 1;
                time.append(QJsonObject{{"id", newId("tm")}, {"user_name", userName(state, user)},
                                        {"started_at", timer.value("started_at")}, {"ended_at", nowText()},
                                        {"minutes", minutes}, {"note", ""}});
                // Without this the task would still look as if a timer were running, and teammates
                // could not start theirs.
                d.remove("timer");
            }
        } else {
            // toInteger gives 0 for a missing, textual or fractional value, so such input is
            // refused by the next test.
            const qint64 minutes = in.value("minutes").toInteger();
            if (minutes <= 0) return PlazaHttpResponse::error(400, QStringLiteral("Enter the minutes worked."));
            // 1440 is 24 hours of 60 minutes; exactly 1440 is accepted.
            if (minutes > 1440) return PlazaHttpResponse::error(400, QStringLiteral("Log at most one day at a time."));
            time.append(QJsonObject{{"id", newId("tm")}, {"user_name", userName(state, state.userFor(req))}, {"started_at", nowText()},
                                    {"minutes", minutes}, {"note", in.value("note").toString()}});
        }
        d.insert("time", time);
        putDetail(state, id, d);
        // The task itself is returned as it was. Time is kept in the details, so logging it does
        // not raise the version and cannot cause a conflict for someone editing the task.
        return PlazaHttpResponse::json(tasks.at(i));
    });
    server.route("POST", "/api/support/tasks/:id/comments", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.at(0);
        const QString body = req.json().value("body").toString();
        // Trimming is only for this test; the comment is stored with the spacing it was sent with.
        if (body.trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Write a comment first."));
        QJsonObject d = support(state).value("details").toObject().value(id).toObject();
        QJsonArray comments = d.value("comments").toArray();
        const QJsonObject c{{"id", newId("cm")}, {"author", userName(state, state.userFor(req))}, {"body", body}, {"created_at", nowText()}};
        // Comments are kept oldest first.
        comments.append(c);
        d.insert("comments", comments);
        putDetail(state, id, d);
        return PlazaHttpResponse::json(c);
    });
    server.route("POST", "/api/support/board/tasks/:id/files", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.at(0);
        const QJsonObject in = req.json();
        const QByteArray data = QByteArray::fromBase64(in.value("data").toString().toLatin1());
        // The limit applies to the decoded bytes: 5 * 1024 * 1024 is 5242880, which takes 6990508
        // characters as base64 in the request. A request without data decodes to nothing and gets
        // the same error.
        if (data.isEmpty() || data.size() > 5 * 1024 * 1024)
            return PlazaHttpResponse::error(400, QStringLiteral("Choose a file up to 5 MB."));
        // A file is stored in two places joined by its id: the contents under files, and the name,
        // size and author in the task's detail. Opening a task therefore lists its files without
        // sending their contents.
        QJsonObject s = support(state);
        QJsonObject files = s.value("files").toObject();
        const QString fileID = newId("f");
        files.insert(fileID, QString::fromLatin1(data.toBase64()));
        s.insert("files", files);
        // The contents must be saved before the detail is read and written below. Writing this
        // older s after putDetail would drop the new list entry.
        putFile(state, "support", s);
        QJsonObject d = support(state).value("details").toObject().value(id).toObject();
        QJsonArray list = d.value("files").toArray();
        const QJsonObject f{{"id", fileID}, {"name", in.value("name").toString()}, {"size", data.size()},
                            {"author", "Maren Halvorn"}, {"created_at", nowText()}};
        list.append(f);
        d.insert("files", list);
        putDetail(state, id, d);
        return PlazaHttpResponse::json(f);
    });
    server.route("GET", "/api/support/board/files/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonValue f = support(state).value("files").toObject().value(req.params.at(0));
        // An unknown id gives an undefined value, which is not a string, so this one test covers
        // the missing file.
        if (!f.isString()) return notFound(QStringLiteral("This file"));
        // The contents are kept apart from the file's name, so the reply uses the general binary
        // type.
        return PlazaHttpResponse::raw(200, "application/octet-stream", QByteArray::fromBase64(f.toString().toLatin1()));
    });
    server.route("POST", "/api/support/board/views", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        QJsonArray views = b.value("views").toArray();
        const QString user = state.userFor(req);
        const QString name = in.value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the view a name."));
        // Anyone signed in may save a private view; only sharing needs the admin role.
        if (in.value("shared").toBool() && !isAdmin(state, user))
            return PlazaHttpResponse::error(403, QStringLiteral("Only admins can share views with the team."));
        QJsonObject v{{"id", newId("v")}, {"name", name}, {"config", in.value("config").toObject()},
                      {"owner_id", user}, {"owner", userName(state, user)},
                      {"shared", in.value("shared").toBool()}, {"updated_at", nowText()}};
        // Appended before the lines below change v, so the stored view keeps owner_id. The flags
        // mine and can_edit go only into the reply, in the shape boardFor gives for the owner.
        views.append(v);
        v.remove("owner_id");
        v.insert("mine", true);
        v.insert("can_edit", true);
        b.insert("views", views);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(v);
    });
    server.route("PATCH", "/api/support/board/views/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        QJsonArray views = b.value("views").toArray();
        const qsizetype i = indexOf(views, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This view"));
        QJsonObject v = views.at(i).toObject();
        const QString user = state.userFor(req);
        const bool mine = v.value("owner_id").toString() == user;
        // For a teammate's view, a stored can_edit decides alone, even against an admin. Otherwise
        // the owner may edit, and so may an admin if the view is shared. So a shared view without
        // can_edit is open to its owner and to admins, and closed to everyone else.
        const bool editable = v.contains("can_edit") && !mine ? v.value("can_edit").toBool()
                                                              : (mine || (v.value("shared").toBool() && isAdmin(state, user)));
        if (!editable) return PlazaHttpResponse::error(403, QStringLiteral("You cannot change this view."));
        const QJsonObject in = req.json();
        // Only turning sharing on needs an admin. An owner whose view is already shared can send
        // shared as true again, for example while renaming it.
        if (in.value("shared").toBool() && !v.value("shared").toBool() && !isAdmin(state, user))
            return PlazaHttpResponse::error(403, QStringLiteral("Only admins can share views with the team."));
        for (const char* k : {"name", "shared", "config"})
            if (in.contains(QLatin1String(k))) v.insert(QLatin1String(k), in.value(QLatin1String(k)));
        v.insert("updated_at", nowText());
        // Stored before owner_id is taken off for the reply; the other way round, the view would
        // lose its owner.
        views.replace(i, v);
        b.insert("views", views);
        putBoard(state, s, b);
        v.remove("owner_id");
        v.insert("mine", mine);
        return PlazaHttpResponse::json(v);
    });
    server.route("DELETE", "/api/support/board/views/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        QJsonArray views = b.value("views").toArray();
        const qsizetype i = indexOf(views, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This view"));
        views.removeAt(i);
        b.insert("views", views);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/support/board/recurring", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        const QJsonArray clients = b.value("clients").toArray();
        const qsizetype c = indexOf(clients, in.value("client_key").toString(), "key");
        if (c < 0) return PlazaHttpResponse::error(400, QStringLiteral("Choose a client."));
        if (!clients.at(c).toObject().value("writable").toBool())
            return PlazaHttpResponse::error(403, QStringLiteral("You cannot add work for this client."));
        const QString kind = in.value("kind").toString();
        // Checked against fixed names, because the kind also decides below whether the deliverable
        // needs review.
        if (kind != QLatin1String("social") && kind != QLatin1String("report") && kind != QLatin1String("custom"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose the kind of deliverable."));
        const QString title = in.value("title").toString().trimmed();
        if (title.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the deliverable a name."));
        const QJsonValue every = in.value("every_days");
        // isDouble refuses missing values and text such as "30". For a fraction such as 7.5,
        // toInteger gives 0, which differs from 7.5, so it is refused too. The range test then
        // leaves 1 to 365.
        if (!every.isDouble() || every.toDouble() != double(every.toInteger()) || every.toInteger() < 1 || every.toInteger() > 365)
            return PlazaHttpResponse::error(400, QStringLiteral("Repeat every 1 to 365 days."));
        const QString due = in.value("next_due").toString();
        static const QRegularExpression dayPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
        const QDate day = QDate::fromString(due, QStringLiteral("yyyy-MM-dd"));
        // The pattern demands the exact shape, so 2026-2-3 fails. The date check refuses days that
        // do not exist, such as 2026-02-30. Turning the date back into text must give the same
        // string, so what is stored is what was checked.
        if (!dayPattern.match(due).hasMatch() || !day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != due)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter the first due day as YYYY-MM-DD."));
        const QString id = newId("rc");
        QJsonArray list = b.value("recurring").toArray();
        // Marked writable so that the DELETE route below accepts it. Only the social kind is set
        // to need review.
        list.append(QJsonObject{{"id", id}, {"client", clients.at(c).toObject().value("name")}, {"title", title},
                                {"kind", kind}, {"every_days", every.toInteger()}, {"next_due", due}, {"source", "support"},
                                {"active", true}, {"writable", true}, {"needs_review", kind == QLatin1String("social")}});
        b.insert("recurring", list);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("DELETE", "/api/support/board/recurring/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject s = support(state);
        QJsonObject b = s.value("board").toObject();
        QJsonArray list = b.value("recurring").toArray();
        const qsizetype i = indexOf(list, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This deliverable"));
        // A deliverable without the writable flag reads as false, so it is protected from deletion
        // unless it is marked otherwise.
        if (!list.at(i).toObject().value("writable").toBool())
            return PlazaHttpResponse::error(403, QStringLiteral("This deliverable is managed by fulfillment."));
        list.removeAt(i);
        b.insert("recurring", list);
        putBoard(state, s, b);
        return PlazaHttpResponse::json(ok());
    });
    server.route("GET", "/api/support/clients/:key", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject b = board(state);
        const QString key = req.params.at(0);
        const QJsonArray clients = b.value("clients").toArray();
        const qsizetype c = indexOf(clients, key, "key");
        if (c < 0) return notFound(QStringLiteral("This client"));
        const QJsonObject client = clients.at(c).toObject();
        // Status and services sit at the top level of this object and are the same for every
        // client, while activity and logins are looked up by the client's key.
        const QJsonObject extra = support(state).value("client_extra").toObject();
        QJsonArray tasks;
        qint64 open = 0, overdue = 0;
        for (const QJsonValue& v : b.value("tasks").toArray()) {
            const QJsonObject t = v.toObject();
            if (t.value("client_key").toString() != key) continue;
            const bool done = t.value("status").toString() == QLatin1String("Done");
            // Every unfinished task is open, and an overdue one is counted in both numbers: two
            // unfinished tasks, one of them past its date, give 2 open and 1 overdue.
            open += done ? 0 : 1;
            const QString due = t.value("due_date").toString();
            overdue += (!done && !due.isEmpty() && due < b.value("today").toString()) ? 1 : 0;
            // Each task carries its comments, fetched from the details by task id, so the client
            // page does not need a separate detail request for them.
            tasks.append(QJsonObject{{"id", t.value("id")}, {"title", t.value("title")}, {"description", t.value("description")},
                                     {"status", t.value("status")}, {"priority", t.value("priority")}, {"due_date", due},
                                     {"version", t.value("version")},
                                     {"comments", support(state).value("details").toObject().value(t.value("id").toString()).toObject().value("comments").toArray()}});
        }
        const QString name = client.value("name").toString();
        // Made from the name by lowering the case and removing spaces: "Oak Street Dental" becomes
        // oakstreetdental.example. The .example ending is reserved, so the email and website built
        // from it reach no real site.
        const QString domain = name.toLower().remove(u' ') + QStringLiteral(".example");
        // The order of the reply is set here: saved notes first, then the fixed entry, then the
        // client's own activity. The list is not sorted by date.
        QJsonArray activity = support(state).value("notes").toObject().value(key).toArray();
        activity.append(QJsonObject{{"title", "Task finished"}, {"text", "Holiday hours updated."}, {"actor", "Tobias Lindqvist"},
                                    {"at", "2026-12-10T16:00:00Z"}});
        for (const QJsonValue& a : extra.value("activity").toObject().value(key).toArray()) activity.append(a);
        QJsonArray logins = extra.value("logins").toObject().value(key).toArray();
        // The sample login is used only when none is stored for the client, and it is not saved.
        if (logins.isEmpty())
            logins.append(QJsonObject{{"id", "lg1"}, {"label", "WordPress admin"}, {"vault", "Clients"},
                                      {"link", "https://start.1password.example/open/i?a=1"}});
        // The open_requests count of 1 is written by hand to match the single request listed
        // below, so the two must be changed together.
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"key", key}, {"name", name}, {"status", extra.value("status")},
                                   {"services", extra.value("services")}, {"email", QStringLiteral("owner@") + domain},
                                   {"phone", "(512) 555-0100"}, {"website", QStringLiteral("https://") + domain},
                                   {"domain", domain}, {"open", open}, {"overdue", overdue}, {"open_requests", 1},
                                   {"writable", client.value("writable")}}},
            {"tasks", tasks},
            {"requests", QJsonArray{QJsonObject{{"id", "rq1"}, {"name", "New staff photos"}, {"status", "Open"},
                                                {"description", "Replace the team page photos."}}}},
            {"activity", activity},
            {"logins", logins}});
    });
    server.route("POST", "/api/support/clients/:key/notes", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString body = req.json().value("body").toString().trimmed();
        if (body.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Write a note first."));
        QJsonObject s = support(state);
        QJsonObject notes = s.value("notes").toObject();
        QJsonArray list = notes.value(req.params.at(0)).toArray();
        // Put at the front so the newest note comes first, which is the order the client page
        // shows.
        list.prepend(QJsonObject{{"title", "Note"}, {"text", body}, {"actor", userName(state, state.userFor(req))}, {"at", nowText()}});
        notes.insert(req.params.at(0), list);
        s.insert("notes", notes);
        // Notes sit beside the board, not in it, so the support object is saved directly and board
        // replies do not carry them.
        putFile(state, "support", s);
        return PlazaHttpResponse::json(ok());
    });
}

}  // namespace sandbox_ops
