/*
 * Expands the decoder macro for the payroll records, nested adjustment type included.
 */
#include "records/payroll.h"

PLAZA_DECODERS(PlazaPayrollSettings, PlazaPayrollPerson, PlazaPayrollPeriodSummary, PlazaPayrollLine::Adjustment, PlazaPayrollLine, PlazaPayrollTotals, PlazaPayrollPeriod, PlazaPayrollOverview, PlazaPayrollExport)
