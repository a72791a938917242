#include "company/company_screen.h"

#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "screenkit/screen_registry.h"

void registerCompanyScreens(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::companyHome, [](const PlazaScreenRequest& request) -> QWidget* {
        return new NativeCompanyHome(request.api, request.auth, request.signedOut, &request.environment, request.clock);
    });
    registry.setBuilder(PlazaScreenView::companyAdmin, [](const PlazaScreenRequest& request) -> QWidget* {
        return new NativeCompanySettingsView(request.api, request.auth, request.signedOut);
    });
}
