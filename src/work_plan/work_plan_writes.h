// The work plan page's writes, each stated once (a PlazaWrite), and the lists a later read shows
// them in. The holds live on the API client's PlazaWriteHolds, so they outlive the page.
//
//   done      "workplan.done/<person>/<entry>"  "Done" on an entry: it leaves that person's plan
//   reminder  "workplan.reminder/<person>"      a new reminder of that title in the person's plan
//   task      "workplan.task"                   a new company task of that title
//   status    "workplan.task-status/<task>"     the task holds the status chosen
//   note      "workplan.note/<call>"            a new coach note of that text on the call
//   call      "workplan.call/<lead>"            a live call: no read can tell; an outcome recorded
//                                               for the lead, or the user's "I checked", ends it
//   outcome   "workplan.outcome/<lead>"         the lead's row holds the outcome sent as its last,
//                                               with one attempt more than at the press. A lead the
//                                               page no longer lists (an appointment set, not
//                                               interested) is read where it went: among all
//                                               leads, found by its number or name, on whichever
//                                               page lists it. Where no read lists it any more,
//                                               the user lifts the hold once they have looked;
//                                               so too where the lead's attempts moved by more
//                                               than this one outcome (another was recorded).
//                                               It ends the lead's call only when that call had
//                                               started (or was held) at the press.
// A create's `before` is the list as the press saw it; without that list no read can tell.
#pragma once

#include "api/write_holds.h"
#include "records/sales.h"
#include "records/workplan.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaWorkPlanWrites {

QString planList(const QString& person);  // one person's plan, every bucket
inline const QString tasksList = QStringLiteral("workplan.tasks");
QString notesList(const QString& call);   // one call's coach notes
inline const QString leadsList = QStringLiteral("sales.leads");  // lead rows, whatever list shows them

QString callKey(const QString& lead);
QString outcomeKey(const QString& lead);
QString reminderKey(const QString& person);
QString taskKey();
QString statusKey(const QString& task);
QString noteKey(const QString& call);
QString doneKey(const QString& person, const QString& entry);

// The ids of a plan's entries, every bucket.
QStringList entryIDs(const PlazaWorkPlan& plan);
QList<PlazaWorkEntry> entries(const PlazaWorkPlan& plan);

PlazaWrite done(const PlazaWorkEntry& entry, const QString& person);
// `typed`: the title as typed (it leaves the field only while the field still holds it).
PlazaWrite reminder(const QString& person, const QString& title, const QString& typed,
                    const std::optional<QStringList>& before);
PlazaWrite task(const QString& title, const QString& typed, const std::optional<QStringList>& before);
PlazaWrite taskStatus(const PlazaAdminTask& task, const QString& status);
PlazaWrite coachNote(const PlazaCall& call, const QString& text, const QString& typed);
PlazaWrite call(const QString& lead, const QString& name);
// `attempts`: the lead's attempts on the row the page showed at the press (none when it did not
// show the lead: no read can tell then). `query`: what finds the lead among all leads.
// `endsCall`: the lead's call had started (or was held) at the press, so this outcome is that
// call's and, once recorded, the lead may be called again.
PlazaWrite outcome(const QString& lead, const QString& name, const QString& outcome, const QString& notes,
                   std::optional<qint64> attempts, const QString& query, bool endsCall);
// Whether a held outcome's lead was looked for everywhere the service lists leads and not found:
// no read can tell then.
bool outcomeUntold(const PlazaWrite& write);
// The same write, marked as one no read can tell about, with the notice that says what to check.
PlazaWrite outcomeNowUntold(PlazaWrite write, const QString& name);
bool outcomeEndsCall(const PlazaWrite& write);
// Whether a lead row a read shows can tell about a held outcome: its attempts are those of the
// press or one more. More (another outcome was recorded since) or fewer cannot say whether this
// one was: the hold then waits for the user's "I checked".
bool outcomeRowTells(const PlazaWrite& write, const QJsonObject& row);

}  // namespace PlazaWorkPlanWrites
