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
        PlazaCompanySettingsModel* model = &view->model();
        // The account menu's and the palette's company areas name the tab to open on
        // ("Team & access", "Connections"); any other page opens on "My account".
        if (model->visibleTabs().contains(request.route.startTab)) model->setTab(request.route.startTab);
        // The tab shown is the destination's section, both ways: a tab chosen in the screen
        // becomes the section (the header, sidebar and section column follow it), and another
        // company area chosen from the menus selects its tab in this screen.
        PlazaScreenEnvironment* environment = &request.environment;
        QObject::connect(model, &PlazaCompanySettingsModel::tabChanged, view, [environment, model] {
            if (environment->section() != model->tab()) environment->selectSection(model->tab());
        });
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view, [environment, model] {
            const std::optional<QString> section = environment->section();
            if (section && model->visibleTabs().contains(*section)) model->setTab(*section);
        });
        return view;
    });
}
