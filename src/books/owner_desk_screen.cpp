#include "books/owner_desk_screen.h"

#include "books/owner_desk_view.h"
#include "api/plaza_api.h"
#include "screenkit/access.h"
#include "screenkit/shell_tables.h"
#include "screenkit/screen_registry.h"

NativeOwnerView* makeOwnerDesk(const PlazaScreenRequest& request, std::optional<QString> startTab,
                               NativeOwnerPayrollPane payroll, QWidget* parent) {
    auto* model = new NativeOwnerModel(request.api, request.signedOut, std::move(startTab), request.clock);
    return new NativeOwnerView(model, std::move(payroll), request.files, parent);
}

namespace {

// The destination of a desk tab: Books belongs to the owner screen ("Bookkeeping"), Payroll to
// the people screen, where the section column lists it.
PlazaDestination destinationOf(const QString& tab) {
    return tab == QLatin1String("Payroll") ? PlazaDestination(PlazaScreen::people, QStringLiteral("Payroll"))
                                           : PlazaDestination(PlazaScreen::owner, QStringLiteral("Books"));
}

// The desk tab a destination's section names, if any.
std::optional<QString> tabOf(const std::optional<QString>& section) {
    if (section == QStringLiteral("Payroll")) return QStringLiteral("Payroll");
    if (section == QStringLiteral("Books") || section == QStringLiteral("Books & payroll")) return QStringLiteral("Books");
    return std::nullopt;
}

}  // namespace

void registerOwnerDeskScreen(PlazaScreenRegistry& registry, NativeOwnerPayrollPaneFor payroll) {
    registry.setBuilder(PlazaScreenView::ownerDesk, [payroll](const PlazaScreenRequest& request) -> QWidget* {
        NativeOwnerView* desk =
            makeOwnerDesk(request, request.route.deskStartTab, payroll ? payroll(request.files) : NativeOwnerPayrollPane());
        // The header and the section column name the tab shown: a tab chosen in the desk moves
        // the destination, and a section chosen in the column opens its tab.
        NativeOwnerModel* model = desk->model();
        PlazaNavigation* navigation = &request.navigation;
        PlazaScreenEnvironment* environment = &request.environment;
        PlazaAPI* api = &request.api;
        QObject::connect(model, &NativeOwnerModel::tabChanged, desk, [navigation, environment, api](const QString& tab) {
            if (tabOf(environment->section()) == tab) return;
            const PlazaDestination next = destinationOf(tab);
            if (PlazaShell::canOpen(next, PlazaAccess::fromSession(api->session()))) navigation->open(next);
        });
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, desk, [model, environment] {
            if (const auto tab = tabOf(environment->section())) model->setTab(*tab);
        });
        return desk;
    });
}
