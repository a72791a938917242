/*
 * Connects the support board to the screen registry: the builder fills the view's services from
 * the request and the captured arguments, wires the view's openScreen signal to the router's
 * actions, then starts the view on the route's tab.
 */
#include "support_board/support_board_screen.h"

#include "screenkit/screen_registry.h"
#include "support_board/support_board_view.h"

// Every navigation builds a new page (the route's identity carries the open count), which starts
// on the route's tab and loads the board.
void registerSupportBoardScreen(PlazaScreenRegistry& registry, QList<PlazaHostedWebsite> websites,
                                PlazaPortalsPaneBuilder portals) {
    registry.setBuilder(PlazaScreenView::supportBoard, [websites, portals](const PlazaScreenRequest& request) -> QWidget* {
        NativeSupportView::Services services;
        services.urlOpener = request.urlOpener;
        services.files = request.files;
        services.hostedWebsites = websites;
        services.portals = portals;
        services.request = std::make_shared<const PlazaScreenRequest>(request);
        auto* view = new NativeSupportView(request.api, request.signedOut, std::move(services));
        const PlazaRouterActions* actions = &request.actions;
        // "Chat" and "Work plan" are matched exactly; every other name falls through to the market
        // scan.
        QObject::connect(&view->model(), &PlazaSupportBoardModel::openScreen, view, [actions](const QString& tab) {
            if (tab == QLatin1String("Chat")) actions->openChat();
            else if (tab == QLatin1String("Work plan")) actions->openWorkPlan();
            else actions->openMarketScan();
        });
        // Started after the connect, so an openScreen emitted during start already has its
        // handler.
        view->start(request.route.startTab);
        return view;
    });
}
