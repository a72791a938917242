// The Payroll tab of the owner's desk: the pay period view, the pay settings and adjustment
// sheets and their writes, over the desk's model.
#pragma once

#include "books/owner_desk_model.h"

class PlazaFileDialogs;

// The pane the composition root hands the desk. `files` chooses where the CSV export goes.
NativeOwnerPayrollPane nativePayrollPane(PlazaFileDialogs* files);
