// Payroll operations. A pay period is named by its first day ("YYYY-MM-DD").
#pragma once

#include "api/plaza_api.h"
#include "records/payroll.h"

// GET /api/payroll, with ?start=<start> only when a start day is given.
QCoro::Task<PlazaPayrollOverview> payrollOverview(PlazaAPI& api, std::optional<QString> start = std::nullopt);
QCoro::Task<void> savePayrollNotes(PlazaAPI& api, QString start, QString notes);
// action is "approve" or "reopen"; anything else fails with invalidResponse before sending.
QCoro::Task<PlazaPayrollPeriod> payrollAction(PlazaAPI& api, QString start, QString action);
QCoro::Task<PlazaPayrollExport> exportPayroll(PlazaAPI& api, QString start);
QCoro::Task<void> removePayrollAdjustment(PlazaAPI& api, QString id);

// One person's pay settings, as the pay settings sheet sends them (PATCH /api/payroll/people/<id>).
struct PlazaPayrollPersonUpdate {
    bool included = true;
    QString pay_type;  // "hourly" or "salary"
    qint64 rate_cents = 0;
    QString hubstaff_name;
    QString start_date;  // "YYYY-MM-DD" or empty
    bool operator==(const PlazaPayrollPersonUpdate&) const = default;
};
QCoro::Task<void> savePayrollPerson(PlazaAPI& api, QString id, PlazaPayrollPersonUpdate update);
// A bonus or commission on a draft period. kind is "Bonus" or "Commission" and amountCents at
// least 1; anything else fails with invalidResponse before sending. Returns the new id.
QCoro::Task<QString> addPayrollAdjustment(PlazaAPI& api, QString start, QString userID, QString kind, qint64 amountCents,
                                          QString note);
