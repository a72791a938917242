#include "company/company_screen.h"

#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "screenkit/screen_registry.h"

#include <QTimer>

void registerCompanyScreens(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::companyHome, [](const PlazaScreenRequest& request) -> QWidget* {
        return new NativeCompanyHome(request.api, request.auth, request.signedOut, &request.environment, request.clock);
    });
    registry.setBuilder(PlazaScreenView::companyAdmin, [](const PlazaScreenRequest& request) -> QWidget* {
        auto* view = new NativeCompanySettingsView(request.api, request.auth, request.signedOut);
        PlazaCompanySettingsModel* model = &view->model();
        // The screen opens on its first tab, "My account", whichever company area was chosen
        // ("Team & access", "Connections" from the menus and the palette); the section then
        // names the tab shown, once the screen is in place.
        PlazaScreenEnvironment* environment = &request.environment;
        QTimer::singleShot(0, view, [environment, model] {
            if (environment->section() != model->tab()) environment->selectSection(model->tab());
        });
        // The tab shown is the destination's section, both ways: a tab chosen in the screen
        // becomes the section (the header, sidebar and section column follow it), and another
        // company area chosen from the section column while the screen is shown selects its tab.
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
