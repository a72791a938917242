/*
 * Joins desk and payroll pane in two ways: a factory building the pane for each request, and a
 * registration that passes on the pane's builder.
 */
#include "app/owner_desk_wiring.h"

#include "books/owner_desk_screen.h"
#include "books/owner_desk_view.h"
#include "payroll/payroll_pane.h"
#include "screenkit/screen_registry.h"

PlazaBooksDeskFactory plazaOwnerDeskFactory() {
    return [](const PlazaScreenRequest& request, QWidget* parent) -> QWidget* {
        return makeOwnerDesk(request, std::nullopt, nativePayrollPane(request.files), parent);
    };
}

void plazaRegisterOwnerDesk(PlazaScreenRegistry& registry) { registerOwnerDeskScreen(registry, &nativePayrollPane); }
