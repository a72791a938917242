#include "company/company_screen.h"

#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "screenkit/screen_registry.h"

void registerCompanyScreens(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::companyHome, [](const PlazaScreenRequest& request) -> QWidget* {
        return new NativeCompanyHome(request.api, request.auth, request.signedOut, &request.environment, request.clock);
    });
    registry.setBuilder(PlazaScreenView::companyAdmin, [](const PlazaScreenRequest& request) -> QWidget* {
        auto* view = new NativeCompanySettingsView(request.api, request.auth, request.signedOut);
        // The account menu's and the palette's company areas name the tab to open on
        // ("Team & access", "Connections"); any other page opens on "My account".
        if (view->model().visibleTabs().contains(request.route.startTab)) view->model().setTab(request.route.startTab);
        return view;
    });
}
