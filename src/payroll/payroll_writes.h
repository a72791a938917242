// The Payroll tab's writes, each stated once (its hold's key, the list a read shows it in and
// what it holds there), and the one reading of a payroll overview that tells whether a held
// write happened.
//
// Keys name the record written: the period ("payroll.adjustment/2026-12-14", "payroll.approve/
// 2026-12-14"), the adjustment ("payroll.removeAdjustment/adj-1") or the person
// ("payroll.person/u-4"). Lists: a period's adjustments and the period itself (its status and
// notes), both read only with that period; the people, read with every period.
#pragma once

#include "api/payroll.h"
#include "api/write_holds.h"
#include "records/payroll.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PlazaPayrollWrites {

QString adjustmentKey(const QString& start);
QString removalKey(const QString& adjustmentID);
QString personKey(const QString& personID);
QString notesKey(const QString& start);
// `action` is "approve" or "reopen".
QString actionKey(const QString& action, const QString& start);

// The ids of every adjustment of a period.
QStringList adjustmentIDs(const PlazaPayrollPeriod& period);

// A new bonus or commission of these values on the person's line, among the adjustments `before`.
PlazaWrite adjustment(const QString& start, const QString& userID, const QString& kind, qint64 amountCents,
                      const QString& note, const QStringList& before);
// The adjustment leaves its period.
PlazaWrite removal(const QString& start, const PlazaPayrollLine::Adjustment& adjustment);
// The person holds these pay settings.
PlazaWrite person(const QString& personID, const QString& name, const PlazaPayrollPersonUpdate& update);
// The settings as the people list shows them (to compare a form with what was sent).
QJsonObject personFields(const PlazaPayrollPersonUpdate& update);
// The period holds these notes.
PlazaWrite notes(const QString& start, const QString& notes);
// The period's status after an approval ("Approved") or a reopening ("Draft").
PlazaWrite action(const QString& start, const QString& action);

// Hands a read of one overview (started at `stamp`) to the holds stated on its lists.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPayrollOverview& overview);

}  // namespace PlazaPayrollWrites
