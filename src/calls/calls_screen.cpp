#include "calls/calls_screen.h"

#include "calls/calls_view.h"
#include "screenkit/screen_registry.h"

// The route's start tab picks the tab; the page's tab follows into the destination's section;
// "add number" opens the client's record sheet. The router installs the stored mode's default.
void registerCallsScreen(PlazaScreenRegistry& registry, NativeCallsTextsPane textsPane) {
    registry.setBuilder(PlazaScreenView::calls, [textsPane](const PlazaScreenRequest& request) -> QWidget* {
        PlazaCallModes::installDefault();
        const PlazaRouterActions* actions = &request.actions;
        PlazaScreenEnvironment* environment = &request.environment;
        NativeTextsPaneBuilder texts;
        if (textsPane) {
            // The request lives only while the router builds; the pane is built later, so it
            // gets a copy of what it needs.
            auto copy = std::make_shared<PlazaScreenRequest>(request);
            texts = [textsPane, copy](QWidget* parent) { return textsPane(*copy, parent); };
        }
        auto* view = new NativeCallsView(
            request.api, request.route.startTab, request.signedOut,
            [actions](const QString& id, const QString& name) { actions->openRecord(id, name); },
            NativeCallsLinks(request.urlOpener), texts);
        QObject::connect(view, &NativeCallsView::tabChanged, view,
                         [environment](const QString& tab) { environment->selectSection(tab); });
        return view;
    });
}
