/*
 * Describes each payroll write as a PlazaWrite, then checks held writes against a freshly read pay
 * period. A builder fills in the key the write is held under, the list where its effect would
 * show, what to look for there, and the wording for an uncertain, a confirmed and a missed
 * outcome. Later, read() takes an overview and hands the holds what each of those lists now
 * contains. The two halves meet only through the list names, so a builder and read() must form
 * them with the same helpers.
 */
#include "payroll/payroll_writes.h"

#include "api/write_seen.h"
#include "money/money_text.h"

namespace PlazaPayrollWrites {

namespace {

// Adjustments and period details are listed per pay period, so a start of "2024-03-01" gives
// "payroll.adjustments/2024-03-01". An overview of another period therefore leaves these holds
// alone. The people list carries no start, so an overview of whichever period can answer for pay
// settings.
QString adjustmentsList(const QString& start) { return QStringLiteral("payroll.adjustments/") + start; }
QString periodList(const QString& start) { return QStringLiteral("payroll.period/") + start; }
const QString kPeople = QStringLiteral("payroll.people");

}  // namespace

// One key covers the whole period: two additions in it share the key even when the person, kind or
// amount differs. Removals are keyed by adjustment instead, so each has its own.
QString adjustmentKey(const QString& start) { return QStringLiteral("payroll.adjustment/") + start; }
QString removalKey(const QString& id) { return QStringLiteral("payroll.removeAdjustment/") + id; }
QString personKey(const QString& id) { return QStringLiteral("payroll.person/") + id; }
QString notesKey(const QString& start) { return QStringLiteral("payroll.notes/") + start; }
QString actionKey(const QString& action, const QString& start) { return QStringLiteral("payroll.") + action + u'/' + start; }

// Gathers ids across every line of the period, in line order; a period without lines gives an
// empty list.
QStringList adjustmentIDs(const PlazaPayrollPeriod& period) {
    QStringList ids;
    for (const PlazaPayrollLine& line : period.lines) ids << plazaIdsOf(line.adjustmentList());
    return ids;
}

// A new adjustment has no id to look up yet, so it is described by its four fields plus `before`,
// the ids given by the caller. Without those ids, an older adjustment with the same person, kind,
// amount and note could not be told from the new one.
PlazaWrite adjustment(const QString& start, const QString& userID, const QString& kind, qint64 amountCents,
                      const QString& note, const QStringList& before) {
    PlazaWrite w;
    w.key = adjustmentKey(start);
    w.shows = PlazaWrite::Shows::made;
    w.list = adjustmentsList(start);
    // JSON numbers are doubles, which hold whole cents exactly up to 2^53. The kind is matched as
    // passed in; only the message lowercases it.
    w.match = QJsonObject{{QStringLiteral("user_id"), userID},
                          {QStringLiteral("kind"), kind},
                          {QStringLiteral("amount_cents"), double(amountCents)},
                          {QStringLiteral("note"), note}};
    w.before = before;
    w.notice = QStringLiteral("The last bonus or commission may have been added. Refresh this pay period to see whether it "
                              "was before adding another.");
    w.happened = QStringLiteral("The ") + kind.toLower() + QStringLiteral(" of ") + plazaMoneyText(amountCents) +
                 QStringLiteral(" was added.");
    w.missed = QStringLiteral("The adjustment was not added.");
    return w;
}

// Here the id is known, so the record alone identifies the write and no fields need matching.
PlazaWrite removal(const QString& start, const PlazaPayrollLine::Adjustment& adjustment) {
    PlazaWrite w;
    w.key = removalKey(adjustment.id);
    w.shows = PlazaWrite::Shows::gone;
    w.list = adjustmentsList(start);
    w.record = adjustment.id;
    w.notice = QStringLiteral("The last removal of a ") + adjustment.kind.toLower() +
               QStringLiteral(" may have gone through. Refresh this pay period to see whether it did before removing it "
                              "again.");
    w.happened = QStringLiteral("The ") + adjustment.kind.toLower() + QStringLiteral(" of ") +
                 plazaMoneyText(adjustment.amount_cents) + QStringLiteral(" was removed.");
    w.missed = QStringLiteral("The adjustment was not removed.");
    return w;
}

QJsonObject personFields(const PlazaPayrollPersonUpdate& u) {
    // An empty start day is stored as none.
    return QJsonObject{{QStringLiteral("included"), u.included},
                       {QStringLiteral("pay_type"), u.pay_type},
                       {QStringLiteral("rate_cents"), double(u.rate_cents)},
                       {QStringLiteral("hubstaff_name"), u.hubstaff_name},
                       {QStringLiteral("start_date"), u.start_date.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(u.start_date)}};
}

PlazaWrite person(const QString& personID, const QString& name, const PlazaPayrollPersonUpdate& update) {
    PlazaWrite w;
    w.key = personKey(personID);
    w.shows = PlazaWrite::Shows::set;
    w.list = kPeople;
    w.record = personID;
    w.match = personFields(update);
    w.notice = QStringLiteral("The last save of ") + name +
               QStringLiteral("\u2019s pay settings may have gone through. Refresh to see whether it did before saving "
                              "again.");
    w.happened = name + QStringLiteral("\u2019s pay settings were saved.");
    w.missed = QStringLiteral("The pay settings were not saved.");
    return w;
}

PlazaWrite notes(const QString& start, const QString& text) {
    PlazaWrite w;
    w.key = notesKey(start);
    w.shows = PlazaWrite::Shows::set;
    w.list = periodList(start);
    w.record = start;
    w.match = QJsonObject{{QStringLiteral("notes"), text}};
    w.notice = QStringLiteral("The last save of these notes may have gone through. Refresh this pay period to see whether it "
                              "did before saving again.");
    w.happened = QStringLiteral("The notes were saved.");
    w.missed = QStringLiteral("The notes were not saved.");
    return w;
}

PlazaWrite action(const QString& start, const QString& action) {
    // Every action other than "approve" is treated as a reopening and expects Draft, while the key
    // keeps the action's own text. Approving and reopening one period are thus held under separate
    // keys.
    const bool approve = action == QLatin1String("approve");
    PlazaWrite w;
    w.key = actionKey(action, start);
    w.shows = PlazaWrite::Shows::set;
    w.list = periodList(start);
    w.record = start;
    w.match = QJsonObject{{QStringLiteral("status"), approve ? QStringLiteral("Approved") : QStringLiteral("Draft")}};
    w.notice = approve ? QStringLiteral("The last approval of this pay period may have gone through. Refresh to see whether it "
                                        "did before approving again.")
                       : QStringLiteral("The last reopening of this pay period may have gone through. Refresh to see whether "
                                        "it did before reopening again.");
    w.happened = approve ? QStringLiteral("The pay period was approved.") : QStringLiteral("The pay period was reopened.");
    w.missed = approve ? QStringLiteral("The pay period was not approved.") : QStringLiteral("The pay period was not reopened.");
    return w;
}

// Each list is built and read only when something is held on it. `stamp` goes along with every
// reading, and the results come back together in one list.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPayrollOverview& overview) {
    const PlazaPayrollPeriod& p = overview.period;
    QList<PlazaWriteReading> out;
    if (holds.holdsOn(adjustmentsList(p.start))) {
        // Adjustments sit under each person's line, so they are flattened first: the hold is on
        // the period's list as a whole.
        QList<PlazaPayrollLine::Adjustment> all;
        for (const PlazaPayrollLine& line : p.lines) all << line.adjustmentList();
        out << holds.read(adjustmentsList(p.start), stamp, plazaSeenAll(all));
    }
    // Status and notes are offered together because approvals, reopenings and notes all wait on
    // this one record, each matching just its own field.
    if (holds.holdsOn(periodList(p.start)))
        out << holds.read(periodList(p.start), stamp,
                          {PlazaSeen{p.start, QJsonObject{{QStringLiteral("status"), p.status}, {QStringLiteral("notes"), p.notes}}}});
    if (holds.holdsOn(kPeople)) {
        const QList<PlazaSeen> people = plazaSeenAll(overview.people);
        out << holds.read(kPeople, stamp, people);
        // A person no longer on payroll's list has no pay settings left to change: a held save
        // of theirs has nothing left to tell, and is let go of.
        for (const QString& id : holds.unseen(kPeople, people))
            if (holds.canSettle(personKey(id), stamp)) holds.release(personKey(id));
    }
    return out;
}

}  // namespace PlazaPayrollWrites
