#include "payroll/payroll_pane.h"

NativeOwnerPayrollPane nativePayrollPane(PlazaFileDialogs*) { return {}; }
