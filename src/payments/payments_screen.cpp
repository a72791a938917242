#include "payments/payments_screen.h"

#include "payments/money_home_view.h"
#include "payments/payments_view.h"
#include "screenkit/screen_registry.h"

// Payments › "All payments" shows the desk; every other payments section the money home, whose
// cards open a new desk in a sheet each time.
void registerPaymentsScreens(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::paymentsDesk, [](const PlazaScreenRequest& request) -> QWidget* {
        return new NativePaymentsView(request.api, request.signedOut, request.urlOpener, request.clock);
    });
    registry.setBuilder(PlazaScreenView::moneyHome, [](const PlazaScreenRequest& request) -> QWidget* {
        PlazaAPI* api = &request.api;
        const std::function<void()> signedOut = request.signedOut;
        PlazaUrlOpener* opener = request.urlOpener;
        PlazaClock* clock = request.clock;
        return new NativeMoneyHome(
            request.api, request.signedOut,
            [api, signedOut, opener, clock] { return new NativePaymentsView(*api, signedOut, opener, clock); }, clock);
    });
}
