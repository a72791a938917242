#include "books/owner_desk_screen.h"

#include "books/owner_desk_view.h"
#include "screenkit/screen_registry.h"

NativeOwnerView* makeOwnerDesk(const PlazaScreenRequest& request, std::optional<QString> startTab,
                               NativeOwnerPayrollPane payroll, QWidget* parent) {
    auto* model = new NativeOwnerModel(request.api, request.signedOut, std::move(startTab), request.clock);
    return new NativeOwnerView(model, std::move(payroll), request.files, parent);
}

void registerOwnerDeskScreen(PlazaScreenRegistry& registry, NativeOwnerPayrollPaneFor payroll) {
    registry.setBuilder(PlazaScreenView::ownerDesk, [payroll](const PlazaScreenRequest& request) -> QWidget* {
        return makeOwnerDesk(request, request.route.deskStartTab, payroll ? payroll(request.files) : NativeOwnerPayrollPane());
    });
}
