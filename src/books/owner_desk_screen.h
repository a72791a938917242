// The owner's desk in the screen registry (the owner screen's "Books & payroll", "Books" and
// "Payroll" sections, and people's "Payroll", which opens on the Payroll tab).
#pragma once

#include "books/owner_desk_model.h"

class PlazaFileDialogs;
class PlazaScreenRegistry;
struct PlazaScreenRequest;
class NativeOwnerView;

// The Payroll pane for the desk, given where its export may be saved.
using NativeOwnerPayrollPaneFor = std::function<NativeOwnerPayrollPane(PlazaFileDialogs* files)>;

// Builds the desk for a request; usable by a page that hosts it in a sheet too.
NativeOwnerView* makeOwnerDesk(const PlazaScreenRequest& request, std::optional<QString> startTab,
                               NativeOwnerPayrollPane payroll, QWidget* parent = nullptr);

void registerOwnerDeskScreen(PlazaScreenRegistry& registry, NativeOwnerPayrollPaneFor payroll = {});
