// Team, work plan and sales operations.
#include "operation_test_support.h"

#include "api/sales.h"
#include "api/team.h"
#include "api/workplan.h"

namespace {

// Pins down the requests that the team, work plan and sales operations send, and which replies
// they accept. Most cases are rows for runOpTable, pairing a call and a canned reply with the
// expected method, target and body. outcomeWithReply covers a single call whose result or request
// count matters, and CannedReplyClient serves tests that need several replies or routes. The
// canned replies here are mostly empty but decode, so the rows using them are about the request.
// Input that an operation refuses by itself shows up as a request count of zero.
const QByteArray kTeamTask = R"({"id": "at-1", "title": "Lease", "notes": "", "assignee": "", "status": "Open", "due_date": ""})";
const QByteArray kPlan = R"({"person": {"id": "u1", "name": "M"}, "date": "2026-12-16", "overdue": [], "today": [], "week": [], "upcoming": []})";
const QByteArray kCalls = R"({"calls": [], "team": false, "can_coach": false, "people": []})";
const QByteArray kLeads = R"({"leads": [], "total": 0, "offset": 0, "callbacks_due": 0})";
// The raw string runs over two lines; the line break falls between two members, where JSON allows
// white space.
const QByteArray kLead = R"({"id": "l1", "name": "N", "phones": [], "phone": "", "email": "", "website": "", "contact": "",
    "city": "", "state": "", "status": "", "details": "", "can_edit": true})";

// Builds an entry with the plain fields only. version, can_complete and reminder_id keep their
// defaults, so each test sets just those it is about.
PlazaWorkEntry entry(const char* id, const char* kind) {
    PlazaWorkEntry e;
    e.id = id;
    e.kind = kind;
    e.title = "t";
    e.due = "2026-12-16";
    return e;
}

}  // namespace

// An id is encoded as a single path segment: "u 2/?%" becomes u%202%2F%3F%25, so a slash or
// question mark in it cannot change the route or start a query.
TEST(TeamOps, RequestsAsSent) {
    // A row holds a name, the call, the reply, the method, the target and the expected body, which
    // is nullopt for the GET rows and an empty object for the DELETE row. The member row sends
    // apps even when empty, while the admin row drops the list it was given. For access, an empty
    // list and nullopt mean different things: the first goes out as [] and leaves the member with
    // no apps, the second as an explicit null that ends the custom access.
    runOpTable({
        {"member gets apps", [](PlazaAPI& a) { runTask(createTeamMember(a, "Aiko", "aiko@h", "member", {})); }, R"({"id": "u13"})",
         "POST", "/api/team", json(R"({"name": "Aiko", "email": "aiko@h", "role": "member", "apps": []})")},
        {"admin gets no apps", [](PlazaAPI& a) { runTask(createTeamMember(a, "Ingrid", "i@h", "admin", {"Books"})); }, R"({"id": "u14"})",
         "POST", "/api/team", json(R"({"name": "Ingrid", "email": "i@h", "role": "admin"})")},
        {"access list", [](PlazaAPI& a) { runTask(updateTeamAccess(a, "u 2", QList<QString>{"Chat"})); },
         R"({"apps": ["Chat"], "custom_access": true})", "PATCH", "/api/team/u%202/access", json(R"({"apps": ["Chat"]})")},
        {"access empty list", [](PlazaAPI& a) { runTask(updateTeamAccess(a, "u2", QList<QString>{})); },
         R"({"apps": [], "custom_access": true})", "PATCH", "/api/team/u2/access", json(R"({"apps": []})")},
        {"access cleared with an explicit null", [](PlazaAPI& a) { runTask(updateTeamAccess(a, "u2", std::nullopt)); },
         R"({"apps": ["Home"], "custom_access": false})", "PATCH", "/api/team/u2/access", json(R"({"apps": null})")},
        {"team list", [](PlazaAPI& a) { runTask(teammates(a)); }, "[]", "GET", "/api/team", std::nullopt},
        {"end other sessions", [](PlazaAPI& a) { runTask(endOtherSessions(a)); }, R"({"ok": true, "signed_out": 0})", "DELETE",
         "/api/team/me/sessions", QJsonObject()},
        {"own account", [](PlazaAPI& a) { runTask(myAccount(a)); },
         R"({"id": "u1", "name": "M", "email": "m@h", "role": "admin", "owner": true, "apps": [], "other_sessions": 2})", "GET",
         "/api/team/me", std::nullopt},
        {"overview", [](PlazaAPI& a) { runTask(teamOverview(a)); }, R"({"members": [], "areas": [], "default_apps": []})", "GET",
         "/api/team/overview", std::nullopt},
        {"member update", [](PlazaAPI& a) { runTask(updateTeamMember(a, "u 2/?%", "Aiko T", "admin", false)); }, R"({"ok": true})",
         "PATCH", "/api/team/u%202%2F%3F%25", json(R"({"name": "Aiko T", "role": "admin", "active": false})")},
    });
}

TEST(TeamOps, RoleIsCheckedBeforeSending) {
    // The role must match exactly: a capital letter, a trailing space and the empty string are
    // refused, and so is owner, which cannot be given this way.
    for (const char* role : {"Member", "owner", "", "admin "}) {
        // Starts at -1 so that the zero checked below can only have been written by the helper.
        int requests = -1;
        EXPECT_EQ(outcomeWithReply(R"({"id": "x"})", [&](PlazaAPI& a) { runTask(createTeamMember(a, "N", "e@h", role, {})); },
                                   &requests),
                  invalid())
            << role;
        EXPECT_EQ(requests, 0);
    }
    // Null is allowed for apps in the request but not in the reply, which has to name the
    // resulting list.
    EXPECT_EQ(outcomeWithReply(R"({"apps": null, "custom_access": false})",
                               [](PlazaAPI& a) { runTask(updateTeamAccess(a, "u2", std::nullopt)); }), invalid());
}

TEST(TeamOps, RenameRefreshesTheSession) {
    CannedReplyClient client;
    // Echoes the name from the request, so the reply depends on what was really sent.
    client.c.server.route("PATCH", "/api/team/me", [](const PlazaHttpRequest& req) {
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"name", req.json().value("name")}});
    });
    client.c.server.route("GET", "/api/session", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}, {"name", "Maren H."}, {"email", "m@h"}, {"csrf", "test-csrf"},
                                                   {"apps", QJsonArray{"Home"}}});
    });
    runTask(renameMyAccount(client.api(), "Maren H."));
    const QList<PlazaHttpRequest> sent = client.c.server.requests();
    // Both entries are indexed below, so the test stops here if either request is missing. The
    // order counts as well: the rename goes first and the session is read after it.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, "PATCH");
    // Compared as parsed objects, so the spacing and order of members in the body do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object(), json(R"({"name": "Maren H."})"));
    EXPECT_EQ(sent[1].target, "/api/session");
    EXPECT_EQ(client.api().session()->name, "Maren H.");
}

// The rename is already saved when the session is read, so a failed read must not be reported as a
// failed rename. The exception is a 401, which means that the sign-in itself has ended.
TEST(TeamOps, RenameStandsWhenOnlyTheSessionReadFails) {
    // sessionReply answers the read that follows the rename, want is the outcome of the whole
    // call, and signedIn tells whether a session must remain.
    struct Case { const char* name; PlazaHttpResponse sessionReply; CallOutcome want; bool signedIn; };
    const QList<Case> cases{
        {"service error", PlazaHttpResponse::error(500, "Down for maintenance."), ok(), true},
        {"unreadable session", PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}}), ok(), true},
        {"session gone", PlazaHttpResponse::error(401, "Sign in."), signedOut(), false},
    };
    for (const Case& c : cases) {
        CannedReplyClient client;
        client.c.server.route("PATCH", "/api/team/me", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"name", "Saved Name"}});
        });
        client.c.server.route("GET", "/api/session", [&c](const PlazaHttpRequest&) { return c.sessionReply; });
        EXPECT_EQ(outcomeOf([&] { runTask(renameMyAccount(client.api(), "Saved Name")); }), c.want) << c.name;
        // Asserted before the name is read, since a missing session cannot be dereferenced.
        ASSERT_EQ(client.api().session().has_value(), c.signedIn) << c.name;
        if (c.signedIn) {
            // The session reply brought no usable name here, so this one comes from the reply to
            // the rename.
            EXPECT_EQ(client.api().session()->name, "Saved Name") << c.name;
        }
    }
    // A rejected rename is still a failure, and the session is not read.
    int requests = -1;
    // The reply has ok but no name, so it does not decode. The one request counted is the rename
    // itself.
    EXPECT_EQ(outcomeWithReply(R"({"ok": true})", [](PlazaAPI& a) { runTask(renameMyAccount(a, "X")); }, &requests), invalid());
    EXPECT_EQ(requests, 1);
}

TEST(WorkPlanOps, RequestsAsSent) {
    PlazaWorkEntry reminder = entry("rem-1", "reminder");
    // Deliberately unlike the entry's own id: the path must be built from r/1, encoded as r%2F1,
    // and not from rem-1.
    reminder.reminder_id = "r/1";
    PlazaWorkEntry task = entry("task:42", "task");
    task.can_complete = true;
    // Copied after can_complete was set, so this entry may be completed too.
    PlazaWorkEntry versioned = task;
    // The task: prefix is cut off and only the rest goes into the path, encoded: "task:a b" gives
    // a%20b.
    versioned.id = "task:a b";
    // A known version is sent as it is; the entry without one sends 0.
    versioned.version = 7;
    PlazaAdminTask admin;
    // Only the id is filled in, because the new status is passed separately and nothing else from
    // the task is sent.
    admin.id = "at 1";
    // Optional values follow different rules. An empty person leaves the query out altogether, so
    // the plan, calls and snapshot rows ask for the bare path. A reminder with an empty user drops
    // user_id, which makes it the caller's own. A company task drops assignee_id only for nullopt:
    // an empty string is still sent.
    runOpTable({
        {"own plan", [](PlazaAPI& a) { runTask(workPlan(a, "")); }, kPlan, "GET", "/api/work-plan", std::nullopt},
        {"someone's plan", [](PlazaAPI& a) { runTask(workPlan(a, "u&2")); }, kPlan, "GET", "/api/work-plan?person=u%262", std::nullopt},
        {"complete reminder by its reminder id", [reminder](PlazaAPI& a) { runTask(completeWorkEntry(a, reminder)); },
         R"({"ok": true})", "PATCH", "/api/work-plan/reminders/r%2F1", json(R"({"status": "Done"})")},
        {"complete task without version", [task](PlazaAPI& a) { runTask(completeWorkEntry(a, task)); }, R"({"ok": true})",
         "POST", "/api/work-plan/tasks/42/done", json(R"({"version": 0})")},
        {"complete task with version", [versioned](PlazaAPI& a) { runTask(completeWorkEntry(a, versioned)); }, R"({"ok": true})",
         "POST", "/api/work-plan/tasks/a%20b/done", json(R"({"version": 7})")},
        {"reminder for me", [](PlazaAPI& a) { runTask(createReminder(a, "Call", "", "2026-12-17T09:00", QString(""))); },
         R"({"id": "r9"})", "POST", "/api/work-plan/reminders", json(R"({"title": "Call", "notes": "", "due_at": "2026-12-17T09:00"})")},
        {"reminder for someone", [](PlazaAPI& a) { runTask(createReminder(a, "Call", "n", "d", QString("u2"))); },
         R"({"id": "r9"})", "POST", "/api/work-plan/reminders", json(R"({"title": "Call", "notes": "n", "due_at": "d", "user_id": "u2"})")},
        {"team calls", [](PlazaAPI& a) { runTask(calls(a, "")); }, kCalls, "GET", "/api/team-plan/calls", std::nullopt},
        {"one person's calls", [](PlazaAPI& a) { runTask(calls(a, "u2")); }, kCalls, "GET", "/api/team-plan/calls?person=u2", std::nullopt},
        {"team snapshot", [](PlazaAPI& a) { runTask(teamSnapshot(a, "")); }, R"({"people": []})", "GET", "/api/team-plan/team", std::nullopt},
        {"teammate snapshot", [](PlazaAPI& a) { runTask(teamSnapshot(a, "u 6")); }, R"({"people": []})", "GET",
         "/api/team-plan/team?person=u%206", std::nullopt},
        {"coach note", [](PlazaAPI& a) { runTask(addCoachNote(a, "Great close", "call/1")); },
         R"({"id": "cn", "author": "M", "body": "Great close", "at": "t"})", "POST", "/api/team-plan/calls/call%2F1/notes",
         json(R"({"body": "Great close"})")},
        {"task unassigned", [](PlazaAPI& a) { runTask(createAdminTask(a, "Lease", std::nullopt)); }, kTeamTask, "POST",
         "/api/team-plan/tasks", json(R"({"title": "Lease"})")},
        {"task with empty assignee", [](PlazaAPI& a) { runTask(createAdminTask(a, "Lease", QString(""))); }, kTeamTask, "POST",
         "/api/team-plan/tasks", json(R"({"title": "Lease", "assignee_id": ""})")},
        {"task status", [admin](PlazaAPI& a) { runTask(updateAdminTask(a, admin, "Done")); }, kTeamTask, "PATCH",
         "/api/team-plan/tasks/at%201", json(R"({"status": "Done"})")},
        {"viewer", [](PlazaAPI& a) { runTask(teamPlanViewer(a)); },
         R"({"id": "u1", "name": "M", "is_admin": true, "can_approve_posts": true, "can_coach": true, "tabs": [], "more": []})", "GET",
         "/api/team-plan/viewer", std::nullopt},
        {"company tasks", [](PlazaAPI& a) { runTask(adminTasks(a)); }, R"({"tasks": [], "admins": [], "statuses": []})", "GET",
         "/api/team-plan/tasks", std::nullopt},
    });
}

// Each entry breaks one condition for completing. All get the same message for the user, and no
// request is made.
TEST(WorkPlanOps, EntriesThatCannotBeCompletedSendNothing) {
    // A reminder is addressed by its reminder_id, so without one there is no path to send to.
    PlazaWorkEntry reminderWithoutID = entry("rem-1", "reminder");
    PlazaWorkEntry notCompletable = entry("task:42", "task");
    notCompletable.can_complete = false;
    // can_complete is left unset here: for a task, unknown counts as no.
    PlazaWorkEntry unknownCompletable = entry("task:42", "task");
    PlazaWorkEntry callback = entry("cb-1", "callback");
    // The flag alone is not enough, since a callback is neither a reminder nor a task.
    callback.can_complete = true;
    // The kind says task, but the id lacks the task: prefix from which the task's own id is taken.
    PlazaWorkEntry taskWithoutPrefix = entry("rem-12345", "task");
    taskWithoutPrefix.can_complete = true;
    // Cutting the prefix off this one would leave an empty id and a path with a gap in it.
    PlazaWorkEntry bareprefix = entry("task:", "task");
    bareprefix.can_complete = true;
    // The kind is compared with its case, so Task is not task.
    PlazaWorkEntry upperKind = entry("task:42", "Task");
    upperKind.can_complete = true;
    for (const PlazaWorkEntry& e : {reminderWithoutID, notCompletable, unknownCompletable, callback, taskWithoutPrefix, bareprefix, upperKind}) {
        int requests = -1;
        EXPECT_EQ(outcomeWithReply(R"({"ok": true})", [&](PlazaAPI& a) { runTask(completeWorkEntry(a, e)); }, &requests),
                  server("This item cannot be completed here."))
            << e.id.toStdString() << " " << e.kind.toStdString();
        EXPECT_EQ(requests, 0);
    }
}

TEST(WorkPlanOps, RepliesDecodeOrFail) {
    CannedReplyClient client;
    client.reply(R"({"date": "2026-12-16", "sales": {}, "fulfillment": {"awaiting": 1, "drafted_week": 0, "approved_week": 0, "live_week": 0},
        "money": {"collected_week": "$1.00", "failed_count": 0}, "clients": {"concern_count": 0}, "quill": {"open": 0, "failed_week": 0}})");
    // The amount stays text, currency sign included, and is not turned into a number.
    EXPECT_EQ(runTask(statusSnapshot(client.api())).money.collected_week, "$1.00");
    EXPECT_EQ(lastRequest(client.c.server).target, "/api/team-plan/status");

    // The request itself is fine, but the reply has no id for the new reminder.
    EXPECT_EQ(outcomeWithReply("{}", [](PlazaAPI& a) { runTask(createReminder(a, "t", "n", "d")); }), invalid());
    PlazaWorkEntry task = entry("task:1", "task");
    task.can_complete = true;
    // ok has to be a real boolean: the text "yes" is not taken as true.
    EXPECT_EQ(outcomeWithReply(R"({"ok": "yes"})", [&](PlazaAPI& a) { runTask(completeWorkEntry(a, task)); }), invalid());
    // One entry in week that does not decode fails the whole plan. It is not dropped quietly,
    // which would hide work from the user.
    EXPECT_EQ(outcomeWithReply(R"({"person": {"id": "u1", "name": "M"}, "date": "d", "overdue": [], "today": [],
        "week": [{"id": "x", "kind": "task", "title": "t", "due": "d"}], "upcoming": []})", [](PlazaAPI& a) { runTask(workPlan(a, "")); }),
              invalid());
}

// Search text is encoded so that the server reads back what was typed: a+b goes out as a%2Bb,
// because a bare plus can be read as a space, and the ampersand in "Nordvik & Co" becomes %26 so
// that it does not start another parameter.
TEST(SalesOps, RequestsAsSent) {
    // The lead page sends list and q even when they are empty, unlike the work plan's person. The
    // time for calling back goes out only with the callback outcome: the voicemail row passes "t"
    // and the body must not contain it. A call id of nullopt is left out as well. The outcome
    // replies are put together around kLead, since they carry the whole lead.
    runOpTable({
        {"lead page with empty list and query", [](PlazaAPI& a) { runTask(salesLeads(a, "", "", 0)); }, kLeads, "GET",
         "/api/sales/leads?list=&q=&offset=0", std::nullopt},
        {"lead page encoded", [](PlazaAPI& a) { runTask(salesLeads(a, "fresh leads", "a+b", 150)); }, kLeads, "GET",
         "/api/sales/leads?list=fresh%20leads&q=a%2Bb&offset=150", std::nullopt},
        {"lead", [](PlazaAPI& a) { runTask(salesLead(a, "lead/1")); }, kLead, "GET", "/api/sales/leads/lead%2F1", std::nullopt},
        {"start call", [](PlazaAPI& a) { runTask(startSalesCall(a, "l1", "+1 555 0100")); }, R"({"call_id": "c1"})", "POST",
         "/api/sales/leads/l1/call", json(R"({"recipient": "+1 555 0100"})")},
        {"callback outcome", [](PlazaAPI& a) { runTask(recordSalesOutcome(a, "l1", "callback", "later", QString("2026-12-18T10:00:00Z"), QString("c1"))); },
         QByteArray(R"({"id": "o1", "lead": )") + kLead + "}", "POST", "/api/sales/leads/l1/outcome",
         json(R"({"outcome": "callback", "notes": "later", "callback_at": "2026-12-18T10:00:00Z", "call_id": "c1"})")},
        {"other outcome drops callback time", [](PlazaAPI& a) { runTask(recordSalesOutcome(a, "l1", "voicemail", "", QString("t"), std::nullopt)); },
         QByteArray(R"({"id": "o1", "lead": )") + kLead + "}", "POST", "/api/sales/leads/l1/outcome",
         json(R"({"outcome": "voicemail", "notes": ""})")},
        {"config", [](PlazaAPI& a) { runTask(salesConfig(a)); },
         R"({"calls_active": false, "my_number_enabled": false, "my_cell": "", "sales_number": "", "texting_active": false, "booking_enabled": false})",
         "GET", "/api/sales/config", std::nullopt},
        {"delete contact", [](PlazaAPI& a) { runTask(deleteCRMContact(a, "ct 1")); }, R"({"ok": true})", "DELETE",
         "/api/rir360/contacts/ct%201", QJsonObject()},
        {"client search", [](PlazaAPI& a) { runTask(clientSearch(a, "Nordvik & Co")); }, "[]", "GET",
         "/api/clients?q=Nordvik%20%26%20Co", std::nullopt},
    });
}

TEST(SalesOps, RepliesDecodeOrFail) {
    CannedReplyClient client;
    client.reply(R"([{"id": "c1", "name": "Nordvik Bakery", "board": "Clients"}])");
    const QList<PlazaClientSearchHit> hits = runTask(clientSearch(client.api(), "nord"));
    // Asserted because the next line indexes the first hit.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].board, "Clients");
    client.reply("[]");
    // No match is an ordinary answer and gives an empty list, not an error.
    EXPECT_TRUE(runTask(clientSearch(client.api(), "zzz")).isEmpty());

    // The search reply must be a bare array; an object wrapped around the list is refused.
    EXPECT_EQ(outcomeWithReply(R"({"hits": []})", [](PlazaAPI& a) { runTask(clientSearch(a, "x")); }), invalid());
    // As with the plan, a single lead that lacks its fields makes the whole page invalid.
    EXPECT_EQ(outcomeWithReply(R"({"leads": [{"id": "l1"}], "total": 1, "offset": 0, "callbacks_due": 0})",
                               [](PlazaAPI& a) { runTask(salesLeads(a, "", "", 0)); }), invalid());
    // The call id has to be text; a number is not converted.
    EXPECT_EQ(outcomeWithReply(R"({"call_id": 7})", [](PlazaAPI& a) { runTask(startSalesCall(a, "l1", "1")); }), invalid());
    // An answer without ok does not count as a delete that worked.
    EXPECT_EQ(outcomeWithReply("{}", [](PlazaAPI& a) { runTask(deleteCRMContact(a, "c")); }), invalid());
}
