/*
 * Builds the descriptions of the page's writes as plain values; nothing here sends a request or
 * keeps state between calls. Each builder fills a key, what a later read has to show for the write
 * to count as done, and the texts for a lost answer. Creates are matched by content against the
 * ids listed before, changes by the id of a known record, and writes that no read can settle are
 * marked as showing nothing. Outcomes carry extra flags in their detail, which the functions at
 * the end read back to judge a held one.
 */
#include "work_plan/work_plan_writes.h"

#include <QJsonObject>

namespace PlazaWorkPlanWrites {

QString planList(const QString& person) { return QStringLiteral("workplan.plan/") + person; }
QString notesList(const QString& call) { return QStringLiteral("workplan.notes/") + call; }

// The prefix keeps a lead's call and its outcome apart: for lead "7" they are "workplan.call/7"
// and "workplan.outcome/7", two separate keys.
QString callKey(const QString& lead) { return QStringLiteral("workplan.call/") + lead; }
QString outcomeKey(const QString& lead) { return QStringLiteral("workplan.outcome/") + lead; }
QString reminderKey(const QString& person) { return QStringLiteral("workplan.reminder/") + person; }
// No id goes in, so all new tasks share this one key whatever their title, while reminders have
// one per person.
QString taskKey() { return QStringLiteral("workplan.task"); }
QString statusKey(const QString& task) { return QStringLiteral("workplan.task-status/") + task; }
QString noteKey(const QString& call) { return QStringLiteral("workplan.note/") + call; }
QString doneKey(const QString& person, const QString& entry) {
    // Asked for every entry of a plan as it is listed: made in one piece.
    static const QString prefix = QStringLiteral("workplan.done/");
    QString key;
    // The 1 is for the slash between the ids. Person "7" and entry "e3" need 14 + 1 + 1 + 2 = 18
    // characters, so the appends below fit without growing the string.
    key.reserve(prefix.size() + person.size() + 1 + entry.size());
    key.append(prefix).append(person).append(QLatin1Char('/')).append(entry);
    return key;
}

// Returns copies in bucket order, overdue first. An entry that stands in two buckets comes out
// twice, and pointers into the result last only as long as the returned list.
QList<PlazaWorkEntry> entries(const PlazaWorkPlan& plan) { return plan.overdue + plan.today + plan.week + plan.upcoming; }

QStringList entryIDs(const PlazaWorkPlan& plan) {
    QStringList ids;
    for (const PlazaWorkEntry& e : entries(plan)) ids.append(e.id);
    return ids;
}

namespace {
// The detail key under which reminder, task and coachNote keep the raw field text; code that reads
// it back must use the same spelling.
const QString kTyped = QStringLiteral("typed");
}  // namespace

PlazaWrite done(const PlazaWorkEntry& entry, const QString& person) {
    PlazaWrite w;
    w.key = doneKey(person, entry.id);
    // Success is the entry's absence from the person's plan, so the record id is enough and
    // neither match fields nor a before list is set.
    w.shows = PlazaWrite::Shows::gone;
    w.list = planList(person);
    w.record = entry.id;
    w.notice = QStringLiteral("“%1” may have been marked done: Plaza's answer was lost. Refresh to see whether it is still "
                              "listed before pressing Done again.")
                   .arg(entry.title);
    w.happened = QStringLiteral("“%1” was marked done; only Plaza's answer was lost.").arg(entry.title);
    w.missed = QStringLiteral("“%1” was not marked done. You can press Done again.").arg(entry.title);
    return w;
}

PlazaWrite reminder(const QString& person, const QString& title, const QString& typed,
                    const std::optional<QStringList>& before) {
    PlazaWrite w;
    w.key = reminderKey(person);
    w.list = planList(person);
    // The title alone would also fit a plan entry of another kind, so the kind is part of the
    // match.
    w.match = QJsonObject{{QStringLiteral("kind"), QStringLiteral("reminder")}, {QStringLiteral("title"), title}};
    // An empty list and no list differ: empty means the plan was read and held nothing, so a
    // matching entry found later is new. With no list, an older reminder of the same title could
    // not be told from this one.
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;  // this person's plan was not read
    w.notice = QStringLiteral("The reminder “%1” may have been created: Plaza's answer was lost. Refresh Follow up to see "
                              "whether it is there before creating it again.")
                   .arg(title);
    w.happened = QStringLiteral("The reminder “%1” was created; only Plaza's answer was lost.").arg(title);
    w.missed = QStringLiteral("The reminder “%1” was not created. You can create it again.").arg(title);
    w.detail = QJsonObject{{kTyped, typed}};
    return w;
}

PlazaWrite task(const QString& title, const QString& typed, const std::optional<QStringList>& before) {
    PlazaWrite w;
    w.key = taskKey();
    w.list = tasksList;
    w.match = QJsonObject{{QStringLiteral("title"), title}};
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;  // the task list was not read
    w.notice = QStringLiteral("The task “%1” may have been created: Plaza's answer was lost. Refresh Our tasks to see whether "
                              "it is there before creating it again.")
                   .arg(title);
    w.happened = QStringLiteral("The task “%1” was created; only Plaza's answer was lost.").arg(title);
    w.missed = QStringLiteral("The task “%1” was not created. You can create it again.").arg(title);
    w.detail = QJsonObject{{kTyped, typed}};
    return w;
}

PlazaWrite taskStatus(const PlazaAdminTask& task, const QString& status) {
    // An empty status is a valid choice. Only the texts say "no status"; the match below keeps the
    // empty string.
    const QString shown = status.isEmpty() ? QStringLiteral("no status") : status;
    PlazaWrite w;
    w.key = statusKey(task.id);
    w.shows = PlazaWrite::Shows::set;
    w.list = tasksList;
    w.record = task.id;
    w.match = QJsonObject{{QStringLiteral("status"), status}};
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a title containing "%2" would have the status put inside it.
    w.notice = QStringLiteral("“%1” may have been moved to %2: Plaza's answer was lost. Refresh Our tasks to see its status "
                              "before changing it again.")
                   .arg(task.title, shown);
    w.happened = QStringLiteral("“%1” was moved to %2; only Plaza's answer was lost.").arg(task.title, shown);
    w.missed = QStringLiteral("“%1” was not moved to %2. You can change its status again.").arg(task.title, shown);
    return w;
}

PlazaWrite coachNote(const PlazaCall& call, const QString& text, const QString& typed) {
    PlazaWrite w;
    w.key = noteKey(call.id);
    w.list = notesList(call.id);
    w.match = QJsonObject{{QStringLiteral("body"), text}};
    // The call record brings its own notes, so there is always a before list here, empty when the
    // call has none.
    for (const PlazaCoachNote& n : call.coach_notes) w.before.append(n.id);
    w.notice = QStringLiteral("The coach note on the call with %1 may have been added: Plaza's answer was lost. Refresh Call "
                              "listening to see whether it is there before adding it again.")
                   .arg(call.client);
    w.happened = QStringLiteral("The coach note on the call with %1 was added; only Plaza's answer was lost.").arg(call.client);
    w.missed = QStringLiteral("The coach note on the call with %1 was not added. You can add it again.").arg(call.client);
    w.detail = QJsonObject{{kTyped, typed}};
    return w;
}

PlazaWrite call(const QString& lead, const QString& name) {
    PlazaWrite w;
    w.key = callKey(lead);
    // There is no list, match, or text for a known result, because no read settles whether a call
    // started.
    w.shows = PlazaWrite::Shows::nothing;
    w.record = lead;
    // A call that started is not started again until its outcome is recorded.
    w.once = true;
    w.notice = QStringLiteral("The call to %1 may have started: Plaza's answer was lost, and Plaza cannot tell. Check your "
                              "phone before calling again; recording an outcome for this lead, or “I checked”, ends the "
                              "wait.")
                   .arg(name);
    return w;
}

PlazaWrite outcome(const QString& lead, const QString& name, const QString& outcome, const QString& notes,
                   std::optional<qint64> attempts, const QString& query, bool endsCall) {
    PlazaWrite w;
    w.key = outcomeKey(lead);
    w.list = leadsList;
    w.record = lead;
    // Zero attempts is still a known count: the test is whether a value is present, so a lead
    // never tried expects 1.
    if (attempts) {
        w.shows = PlazaWrite::Shows::set;
        // The outcome alone is not enough, since the lead may already have had the same one last.
        // With 3 attempts at the press, the row must show this outcome and 4 attempts.
        w.match = QJsonObject{{QStringLiteral("last_outcome"), outcome},
                              {QStringLiteral("attempts"), QJsonValue(*attempts + 1)}};
        w.notice = QStringLiteral("The outcome for %1 may have been saved: Plaza's answer was lost. Refresh the dialer to see "
                                  "whether it was before saving it again.")
                       .arg(name);
    } else {
        w.shows = PlazaWrite::Shows::nothing;  // the page did not show the lead's row
        w.notice = QStringLiteral("The outcome for %1 may have been saved: Plaza's answer was lost, and Plaza cannot tell from "
                                  "here. Check the lead, then press “I checked” before saving it again.")
                       .arg(name);
    }
    w.happened = QStringLiteral("The outcome for %1 was saved; only Plaza's answer was lost.").arg(name);
    w.missed = QStringLiteral("The outcome for %1 was not saved. You can save it again.").arg(name);
    w.detail = QJsonObject{{QStringLiteral("notes"), notes},
                           {QStringLiteral("query"), query},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("ends_call"), endsCall}};
    return w;
}

bool outcomeUntold(const PlazaWrite& write) {
    // True for a write that had no row at the press and for one marked later. A missing flag reads
    // as false.
    return write.shows == PlazaWrite::Shows::nothing || write.detail.value(QStringLiteral("untold")).toBool();
}

// Works on its own copy, so the caller must store the result. Key, record, match and the other
// details stay, and the write still belongs to the same lead.
PlazaWrite outcomeNowUntold(PlazaWrite write, const QString& name) {
    write.detail.insert(QStringLiteral("untold"), true);
    // No read can tell it any more: the hold waits for the user's check.
    write.shows = PlazaWrite::Shows::nothing;
    write.notice = QStringLiteral("The outcome for %1 may have been saved: Plaza's answer was lost, and the lead as Plaza "
                                  "lists it now cannot tell. Check the lead's calls, then press “I checked” before saving it "
                                  "again.")
                       .arg(name);
    return write;
}

bool outcomeEndsCall(const PlazaWrite& write) { return write.detail.value(QStringLiteral("ends_call")).toBool(); }

bool outcomeRowTells(const PlazaWrite& write, const QJsonObject& row) {
    const QJsonValue expected = write.match.value(QStringLiteral("attempts"));
    const QJsonValue attempts = row.value(QStringLiteral("attempts"));
    // A write made without a known count has no expected attempts and ends here, as does a row
    // whose count is missing or not a number.
    if (!expected.isDouble() || !attempts.isDouble()) return false;
    // One more than at the press, or as at the press: anything else was written meanwhile.
    const double have = attempts.toDouble();
    // True means the row can be judged, not that the outcome was saved. Pressed at 3 attempts, the
    // write expects 4: rows with 3 or 4 can tell, rows with 2 or 5 cannot.
    return have == expected.toDouble() || have == expected.toDouble() - 1;
}

}  // namespace PlazaWorkPlanWrites
