// Sandbox: the work plan, company tasks, call listening and the snapshots. Data: workplan.json.
#include "core/generate.h"
#include "routes/route_helpers.h"

#include <QTimeZone>
#include <algorithm>

namespace {

// Names the one document shared by the routes below. A write loads it, changes a copy and stores
// the whole of it again.
const QString kWorkPlanFile = QStringLiteral("workplan");

QJsonObject personOf(const PlazaSandboxState& state, const QString& id) {
    return QJsonObject{{"id", id}, {"name", sandbox::memberName(state, id)}};
}

// An entry as the service shows it: days are kept relative to today ("due_days", with an
// optional "due_time" in UTC); a reminder made here keeps its own "due".
QString dueOf(const QJsonObject& e) {
    // The relative form keeps the sample data from ageing: "due_days" 2 with "due_time" 14:30
    // always means the day after tomorrow at T14:30:00Z. Negative days lie in the past, a missing
    // value means today, and without a time only the day is returned.
    if (e.contains("due")) return e.value("due").toString();
    const QDate day = QDate::currentDate().addDays(e.value("due_days").toInt());
    const QString time = e.value("due_time").toString();
    if (time.isEmpty()) return day.toString(Qt::ISODate);
    return day.toString(Qt::ISODate) + QLatin1Char('T') + time + QStringLiteral(":00Z");
}

// The bucket of a due text: overdue, today, this week (the next six days) or upcoming.
QString bucketOf(const QString& due) {
    const QDate today = QDate::currentDate();
    // The first ten characters are the day in both forms, with or without a time. Text that does
    // not parse goes to upcoming, so the entry is still shown.
    const QDate day = QDate::fromString(due.left(10), Qt::ISODate);
    if (!day.isValid()) return QStringLiteral("upcoming");
    if (day < today) return QStringLiteral("overdue");
    if (day == today) {
        // Past and future days are settled by the day alone; only today needs the clock. At 10:00Z
        // an entry due today at 09:00Z is overdue, while one with just a day (ten characters)
        // stays in today until the day is over.
        const QDateTime at = QDateTime::fromString(due, Qt::ISODate);
        return due.size() > 10 && at.isValid() && at < QDateTime::currentDateTimeUtc() ? QStringLiteral("overdue")
                                                                                       : QStringLiteral("today");
    }
    // Today plus 6 is still this week, today plus 7 is upcoming. Today and earlier days have been
    // dealt with above.
    if (day <= today.addDays(6)) return QStringLiteral("week");
    return QStringLiteral("upcoming");
}

QJsonObject planFor(const PlazaSandboxState& state, const QJsonObject& d, const QString& person, bool viewerIsAdmin) {
    // A person without a plan gives an empty array here, and so a plan with four empty buckets,
    // not an error.
    QJsonArray entries = d.value("plans").toObject().value(person).toObject().value("entries").toArray();
    // With --generate N, the owner's plan carries N generated entries besides.
    if (state.generateRows > 0 && person == QLatin1String("u-1")) {
        // Kept between calls, so the entries are generated once and not for every request; -1
        // means not made yet, and another row count makes them anew. They join the local array
        // only and are never written to workplan.json.
        static int made = -1;
        static QJsonArray generated;
        if (made != state.generateRows) {
            generated = PlazaSandboxGenerate::planEntries(state.generateRows);
            made = state.generateRows;
        }
        for (const QJsonValue& e : std::as_const(generated)) entries.append(e);
    }
    QJsonObject plan{{"person", personOf(state, person)}, {"date", QDate::currentDate().toString(Qt::ISODate)}};
    QHash<QString, QList<QJsonObject>> buckets;
    for (const QJsonValue& ev : entries) {
        QJsonObject e = ev.toObject();
        // Taken before the relative fields are removed, since it is worked out from them. The
        // client sees just the finished "due", and the same text decides both the bucket and the
        // order in it.
        const QString due = dueOf(e);
        e.remove("due_days");
        e.remove("due_time");
        e.insert("due", due);
        buckets[bucketOf(due)].append(e);
    }
    // Each bucket in order of the due time (a day alone counts from its start).
    const auto when = [](const QJsonObject& e) {
        const QString due = e.value("due").toString();
        // Compared in UTC, so texts with different offsets sort by the actual moment. If the full
        // text does not parse as a date and time, its day at 00:00 UTC is used.
        const QDateTime at = QDateTime::fromString(due, Qt::ISODate);
        if (at.isValid()) return at.toUTC();
        return QDateTime(QDate::fromString(due.left(10), Qt::ISODate), QTime(0, 0), QTimeZone::utc());
    };
    for (const char* bucket : {"overdue", "today", "week", "upcoming"}) {
        // A bucket with no entries gives an empty list, so the reply carries all four keys either
        // way. The stable sort leaves entries with equal times in their stored order, generated
        // ones last.
        QList<QJsonObject> list = buckets.value(QLatin1String(bucket));
        std::stable_sort(list.begin(), list.end(),
                         [&](const QJsonObject& a, const QJsonObject& b) { return when(a) < when(b); });
        QJsonArray out;
        for (const QJsonObject& e : std::as_const(list)) out.append(e);
        plan.insert(QLatin1String(bucket), out);
    }
    // Only an administrator's view gets the people to switch between and the right to assign. The
    // team route passes false, which keeps both out of the plan nested in its reply.
    if (viewerIsAdmin) {
        plan.insert("people", d.value("people"));
        plan.insert("can_assign", true);
    }
    return plan;
}

// Goes by the role in the staff record; the separate owner flag is not looked at.
bool isAdmin(const PlazaSandboxState& state, const QString& user) {
    return sandbox::member(state, user).value("role").toString() == QLatin1String("admin");
}

// Removes the entry `id` of `user`'s plan that `match` accepts; false when there is none.
template <class F> bool completeEntry(PlazaSandboxState& state, const QString& user, F match) {
    QJsonObject d = sandbox::object(state, kWorkPlanFile);
    QJsonObject plans = d.value("plans").toObject();
    // Goes through all plans, not just the user's own, so that an administrator can complete
    // someone else's entry. The first entry that `match` accepts ends the search, whether or not
    // it may be removed.
    for (auto pit = plans.begin(); pit != plans.end(); ++pit) {
        QJsonObject plan = pit.value().toObject();
        QJsonArray list = plan.value("entries").toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // `match` is called for one entry after another until it accepts, so it may also note
            // something on the way, as the task route does with `stale`.
            if (!match(list[i].toObject())) continue;
            // An entry in another person's plan gives false for a non-administrator, the same as
            // no entry at all, so the routes answer both with not found.
            if (pit.key() != user && !isAdmin(state, user)) return false;
            list.removeAt(i);
            plan.insert("entries", list);
            // The copies are put back from the inside out: list into plan, plan into plans, plans
            // into the document, then the store. Leaving out one step would lose the removal. The
            // function returns right after, so the changed list is not walked any further.
            pit.value() = plan;
            d.insert("plans", plans);
            sandbox::store(state, kWorkPlanFile, d);
            return true;
        }
    }
    return false;
}

}  // namespace

PLAZA_SANDBOX_ROUTES(workplan) {
    using namespace sandbox;

    server.route("GET", "/api/team-plan/viewer", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        QJsonObject v = object(state, kWorkPlanFile).value("viewer").toObject();
        // Administrators get the viewer settings from the file; for anyone else the whole object
        // is replaced by this fixed, smaller set. The id and name are therefore added after it, or
        // they would be lost here.
        if (!isAdmin(state, user)) {
            v = QJsonObject{{"is_admin", false}, {"can_approve_posts", false}, {"can_coach", false},
                            {"tabs", QJsonArray{"Follow up", "Call listening", "Dialer"}}, {"more", QJsonArray()}};
        }
        v.insert("id", user);
        v.insert("name", memberName(state, user));
        return PlazaHttpResponse::json(v);
    });

    server.route("GET", "/api/work-plan", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        // No person means one's own plan. Naming oneself is allowed too; only another person's
        // plan needs the administrator role.
        QString person = req.queryValue("person");
        if (person.isEmpty()) person = user;
        if (person != user && !isAdmin(state, user)) return PlazaHttpResponse::error(403, QStringLiteral("You can see only your own plan."));
        return PlazaHttpResponse::json(planFor(state, object(state, kWorkPlanFile), person, isAdmin(state, user)));
    });

    server.route("PATCH", "/api/work-plan/reminders/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        // "Done" is the one status taken, in exactly this spelling, because the entry is then
        // removed and no status is stored.
        if (req.json().value("status").toString() != QLatin1String("Done")) return PlazaHttpResponse::error(400, QStringLiteral("Unknown status."));
        // Looks for "reminder_id", not the entry's "id": the latter has "rem-" in front, while the
        // route that creates a reminder returns the bare one.
        if (!completeEntry(state, state.userFor(req), [&](const QJsonObject& e) { return e.value("reminder_id").toString() == id; }))
            return notFound();
        return ok();
    });

    server.route("POST", "/api/work-plan/tasks/:id/done", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Tasks in a plan carry this prefix in their id, so the path value 42 finds "task:42".
        const QString id = QStringLiteral("task:") + req.params.value(0);
        // A missing version becomes -1 while a stored entry without one reads as 0, so leaving it
        // out does not pass for a match.
        const qint64 version = req.json().value("version").toInteger(-1);
        bool stale = false;
        const bool done = completeEntry(state, state.userFor(req), [&](const QJsonObject& e) {
            if (e.value("id").toString() != id) return false;
            // Guards against completing a task that changed since the client loaded it. With 3
            // sent and 4 stored the entry is not accepted, stays in the plan, and `stale`
            // remembers why.
            if (e.value("version").toInteger() != version) {
                stale = true;
                return false;
            }
            return e.value("can_complete").toBool();
        });
        // Must come before the test of `done`, which is false in this case too; otherwise the
        // client would be told the task is gone instead of to reload. A task without
        // "can_complete" does end in not found.
        if (stale) return PlazaHttpResponse::error(409, QStringLiteral("This task changed. Reload and try again."));
        if (!done) return notFound();
        return ok();
    });

    server.route("POST", "/api/work-plan/reminders", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        if (body.value("title").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the reminder a title."));
        const QString user = state.userFor(req);
        // Without "user_id" the reminder is one's own. Giving one's own id is the same case and
        // needs no administrator role.
        const QString owner = body.contains("user_id") ? body.value("user_id").toString() : user;
        if (owner != user && !isAdmin(state, user)) return PlazaHttpResponse::error(403, QStringLiteral("You can't assign reminders."));
        QJsonObject d = object(state, kWorkPlanFile);
        QJsonObject plans = d.value("plans").toObject();
        // Empty when the person has no plan yet; the inserts further down then create it with this
        // reminder as its first entry.
        QJsonObject plan = plans.value(owner).toObject();
        const QString due = body.value("due_at").toString();
        // A reminder linked to a record (item_id) may be due on a day; any other needs a time.
        const bool day = body.contains("item_id") && due.size() == 10 && QDate::fromString(due, Qt::ISODate).isValid();
        // The time must parse and end in Z, so an offset such as +01:00 is refused even though it
        // is a valid time. A bare day passes only together with "item_id".
        if (!day && (!QDateTime::fromString(due, Qt::ISODate).isValid() || !due.endsWith(QLatin1Char('Z'))))
            return PlazaHttpResponse::error(400, QStringLiteral("Give the reminder a due time."));
        const QString rid = newId(QStringLiteral("r-"));
        QJsonArray entries = plan.value("entries").toArray();
        // "due" is stored as sent, so dueOf() returns it unchanged and the reminder moves to
        // overdue as time passes, unlike the relative entries of the file.
        QJsonObject entry{{"id", QStringLiteral("rem-") + rid}, {"kind", "reminder"}, {"title", body.value("title")},
                          {"due", due}, {"all_day", day}, {"reminder_id", rid}};
        if (!body.value("notes").toString().isEmpty()) entry.insert("detail", body.value("notes"));
        // Shown only on a reminder given to somebody else, and names the person who assigned it.
        if (owner != user) entry.insert("label", QStringLiteral("From ") + memberName(state, user));
        entries.append(entry);
        plan.insert("entries", entries);
        plans.insert(owner, plan);
        d.insert("plans", plans);
        store(state, kWorkPlanFile, d);
        // The reminder id, not the entry id, since that is what the PATCH route above looks for.
        return PlazaHttpResponse::json(QJsonObject{{"id", rid}});
    });

    server.route("GET", "/api/team-plan/tasks", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kWorkPlanFile);
        // These are the company tasks in the document's own "tasks" list, separate from the
        // "task:" entries inside the plans; completing one of those does not touch this list.
        return PlazaHttpResponse::json(QJsonObject{{"tasks", d.value("tasks")}, {"admins", d.value("admins")},
                                                   {"statuses", d.value("statuses")}});
    });

    server.route("POST", "/api/team-plan/tasks", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        const QString title = body.value("title").toString().trimmed();
        if (title.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Give the task a title."));
        QJsonObject d = object(state, kWorkPlanFile);
        QJsonArray tasks = d.value("tasks").toArray();
        // A new task takes the first of the stored statuses, so their order in workplan.json
        // matters and the list needs at least one.
        QJsonObject t{{"id", newId(QStringLiteral("at-"))}, {"title", title}, {"notes", ""}, {"assignee", ""},
                      {"status", d.value("statuses").toArray().first()}, {"due_date", ""}};
        const QString assignee = body.value("assignee_id").toString();
        // "assignee_id" is present only on an assigned task, while "assignee" is always there,
        // blank if nobody is chosen. The name is a copy made now and does not follow a later
        // change of name.
        if (!assignee.isEmpty()) {
            t.insert("assignee_id", assignee);
            t.insert("assignee", memberName(state, assignee));
        }
        tasks.append(t);
        d.insert("tasks", tasks);
        store(state, kWorkPlanFile, d);
        return PlazaHttpResponse::json(t);
    });

    server.route("PATCH", "/api/team-plan/tasks/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject d = object(state, kWorkPlanFile);
        QJsonArray tasks = d.value("tasks").toArray();
        const qsizetype i = indexOf(tasks, req.params.value(0));
        if (i < 0) return notFound();
        const QString status = req.json().value("status").toString();
        // Checked against the document's own list, so a new status is added in workplan.json and
        // not here. Nothing else in the body is read: this route changes the status alone.
        if (!d.value("statuses").toArray().contains(status)) return PlazaHttpResponse::error(400, QStringLiteral("Unknown status."));
        QJsonObject t = tasks[i].toObject();
        t.insert("status", status);
        tasks[i] = t;
        d.insert("tasks", tasks);
        store(state, kWorkPlanFile, d);
        return PlazaHttpResponse::json(t);
    });

    server.route("GET", "/api/team-plan/calls", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        const QString person = req.queryValue("person");
        const bool admin = isAdmin(state, user);
        const QJsonObject d = object(state, kWorkPlanFile);
        QJsonArray calls;
        QJsonArray stored = d.value("calls").toArray();
        // With --generate N, the calls page carries N generated calls after the stored ones.
        if (state.generateRows > 0) {
            // Same scheme as in planFor(): generated once per row count and added to the local
            // copy. The notes route searches the stored calls only, so a generated call cannot be
            // given a note.
            static int made = -1;
            static QJsonArray generated;
            if (made != state.generateRows) {
                generated = PlazaSandboxGenerate::calls(state.generateRows);
                made = state.generateRows;
            }
            for (const QJsonValue& c : std::as_const(generated)) stored.append(c);
        }
        for (const QJsonValue& cv : std::as_const(stored)) {
            QJsonObject c = cv.toObject();
            // take() reads the owner and removes the field in one step, so the user id is not
            // sent; "mine" tells the client what it needs instead.
            const QString owner = c.take("user_id").toString();
            // Both filters apply. An administrator sees all calls or those of the person asked
            // for; anyone else only their own, so asking for another person gives an empty list,
            // not an error.
            if (!person.isEmpty() && owner != person) continue;
            if (!admin && owner != user) continue;
            c.insert("mine", owner == user);
            calls.append(c);
        }
        // "team" is true only for the unfiltered view of an administrator; with a person chosen it
        // is false.
        return PlazaHttpResponse::json(QJsonObject{{"calls", calls}, {"team", admin && person.isEmpty()},
                                                   {"can_coach", admin}, {"people", d.value("people")}});
    });

    server.route("POST", "/api/team-plan/calls/:id/notes", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        if (!isAdmin(state, user)) return PlazaHttpResponse::error(403, QStringLiteral("Only coaches can add notes."));
        const QString text = req.json().value("body").toString().trimmed();
        if (text.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Write a note first."));
        QJsonObject d = object(state, kWorkPlanFile);
        QJsonArray calls = d.value("calls").toArray();
        const qsizetype i = indexOf(calls, req.params.value(0));
        if (i < 0) return notFound();
        // The same object is stored and returned, so the client can show the note without loading
        // the calls again. The author is kept as a name, as it was when the note was written.
        const QJsonObject note{{"id", newId(QStringLiteral("cn-"))}, {"author", memberName(state, user)}, {"body", text}, {"at", nowIso()}};
        QJsonObject c = calls[i].toObject();
        // A call without notes gives an empty array, so the first note creates the list. Note,
        // call and list of calls then go back into the document before it is stored.
        QJsonArray notes = c.value("coach_notes").toArray();
        notes.append(note);
        c.insert("coach_notes", notes);
        calls[i] = c;
        d.insert("calls", calls);
        store(state, kWorkPlanFile, d);
        return PlazaHttpResponse::json(note);
    });

    server.route("GET", "/api/team-plan/team", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject d = object(state, kWorkPlanFile);
        QString person = req.queryValue("person");
        const QJsonArray people = d.value("people").toArray();
        // Without a person the first one in the list is shown, so the order of "people" decides
        // the default. If that list is empty too, the reply holds nothing but "people".
        if (person.isEmpty() && !people.isEmpty()) person = people.first().toObject().value("id").toString();
        QJsonObject out{{"people", people}};
        if (!person.isEmpty()) {
            out.insert("person", personOf(state, person));
            out.insert("plan", planFor(state, d, person, false));
            // Left out altogether for someone without a dialer record, so the client should test
            // for the key. "posts_awaiting" is not kept per person and is the same whoever is
            // chosen.
            if (d.value("dialers").toObject().contains(person)) out.insert("dialer", d.value("dialers").toObject().value(person));
            out.insert("posts_awaiting", d.value("posts_awaiting"));
        }
        return PlazaHttpResponse::json(out);
    });

    server.route("GET", "/api/team-plan/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Sent as stored in the document, with nothing worked out or added for the person asking.
        return PlazaHttpResponse::json(object(state, kWorkPlanFile).value("status"));
    });
}
