#include "app/owner_desk_wiring.h"

#if __has_include("books/owner_desk_screen.h")
#include "books/owner_desk_screen.h"
#include "books/owner_desk_view.h"
#include "payroll/payroll_pane.h"
#include "screenkit/screen_registry.h"

PlazaBooksDeskFactory plazaOwnerDeskFactory() {
    return [](const PlazaScreenRequest& request, QWidget* parent) -> QWidget* {
        return makeOwnerDesk(request, std::nullopt, nativePayrollPane(request.files), parent);
    };
}

void plazaRegisterOwnerDesk(PlazaScreenRegistry& registry) { registerOwnerDeskScreen(registry, nativePayrollPane(nullptr)); }
#else
// Without the desk in this build the pages' sheet says the desk is unavailable.
PlazaBooksDeskFactory plazaOwnerDeskFactory() { return {}; }
void plazaRegisterOwnerDesk(PlazaScreenRegistry&) {}
#endif
