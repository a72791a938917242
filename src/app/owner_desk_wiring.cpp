#include "app/owner_desk_wiring.h"

#include "books/owner_desk_view.h"
#include "payroll/payroll_pane.h"

PlazaBooksDeskFactory plazaOwnerDeskFactory() {
    return [](const PlazaBooksDeskRequest& request, QWidget* parent) -> QWidget* {
        auto* model = new NativeOwnerModel(request.api, request.signedOut, std::nullopt, request.clock);
        return new NativeOwnerView(model, nativePayrollPane(request.files), request.files, parent);
    };
}
