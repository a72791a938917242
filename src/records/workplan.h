// Work plan, team plan and call records of the work plan screen.
#pragma once

#include "records/decode.h"
#include "records/people.h"

// The three rights are separate flags that start as false, so a default-constructed viewer has
// none of them.
struct PlazaTeamPlanViewer {
    QString id;
    QString name;
    bool is_admin = false;
    bool can_approve_posts = false;
    bool can_coach = false;
    QList<QString> tabs;
    QList<QString> more;
    PLAZA_FIELDS(PlazaTeamPlanViewer, id, name, is_admin, can_approve_posts, can_coach, tabs, more)
};

// One item of a work plan: a reminder, a callback, a task ("task:" + the task's id) or another
// dated item.
struct PlazaWorkEntry {
    QString id;
    QString kind;
    QString title;
    // Plain text, not a PlazaInstant or PlazaDay, so the type does not promise that it parses as a
    // date.
    QString due;
    bool all_day = false;
    std::optional<QString> detail;
    std::optional<QString> label;
    // Unset differs from version 0; check for a value before reading it.
    std::optional<qint64> version;
    // Has three states: true, false and not stated. Testing the optional itself only tells whether
    // a value is there, not whether it is true.
    std::optional<bool> can_complete;
    std::optional<QString> reminder_id;
    std::optional<bool> needs_action;
    PLAZA_FIELDS(PlazaWorkEntry, id, kind, title, due, all_day, detail, label, version, can_complete, reminder_id,
                 needs_action)
    const QString& listID() const { return id; }
};

// The four entry lists share one record type, and an entry has no field naming its list. Code that
// merges them has to remember where each entry came from.
struct PlazaWorkPlan {
    PlazaPerson person;
    QString date;
    QList<PlazaWorkEntry> overdue;
    QList<PlazaWorkEntry> today;
    QList<PlazaWorkEntry> week;
    QList<PlazaWorkEntry> upcoming;
    // Unset and empty are different here: an unset list says nothing about people, an empty one
    // says there are none.
    std::optional<QList<PlazaPerson>> people;
    std::optional<bool> can_assign;
    PLAZA_FIELDS(PlazaWorkPlan, person, date, overdue, today, week, upcoming, people, can_assign)
};

// listID() returns a reference to the record's own id, so it must not outlive the record.
struct PlazaAdminTask {
    QString id;
    QString title;
    QString notes;
    // Only the id is optional. The assignee text beside it is a plain string and can at most be
    // empty.
    std::optional<QString> assignee_id;
    QString assignee;
    QString status;
    QString due_date;
    PLAZA_FIELDS(PlazaAdminTask, id, title, notes, assignee_id, assignee, status, due_date)
    const QString& listID() const { return id; }
};

struct PlazaAdminTasks {
    QList<PlazaAdminTask> tasks;
    QList<PlazaPerson> admins;
    QList<QString> statuses;
    PLAZA_FIELDS(PlazaAdminTasks, tasks, admins, statuses)
};

struct PlazaCoachNote {
    QString id;
    QString author;
    QString body;
    QString at;
    PLAZA_FIELDS(PlazaCoachNote, id, author, body, at)
    const QString& listID() const { return id; }
};

struct PlazaCall {
    QString id;
    QString source;
    QString who;
    QString client;
    QString direction;
    QString at;
    qint64 duration = 0;
    QString outcome;
    QString notes;
    QString external_recording;
    // The notes are held by value, so a copied call has its own list and changing it leaves the
    // first call's notes alone.
    QList<PlazaCoachNote> coach_notes;
    bool mine = false;
    PLAZA_FIELDS(PlazaCall, id, source, who, client, direction, at, duration, outcome, notes, external_recording,
                 coach_notes, mine)
    const QString& listID() const { return id; }
};

struct PlazaCallsPage {
    QList<PlazaCall> calls;
    bool team = false;
    // Belongs to this page; the viewer record of the team plan carries its own flag of the same
    // name.
    bool can_coach = false;
    QList<PlazaPerson> people;
    PLAZA_FIELDS(PlazaCallsPage, calls, team, can_coach, people)
};

// Private replies of the work plan operations.
struct PlazaReminderCreated {
    QString id;
    PLAZA_FIELDS(PlazaReminderCreated, id)
};

// Keep this list equal to the one in workplan.cpp when a record is added or removed.
PLAZA_EXTERN_DECODERS(PlazaTeamPlanViewer, PlazaWorkEntry, PlazaWorkPlan, PlazaAdminTask, PlazaAdminTasks, PlazaCoachNote, PlazaCall, PlazaCallsPage, PlazaReminderCreated)
