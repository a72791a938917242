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
