#include "agent/agent_screen.h"

#include "agent/agent_view.h"
#include "agent/quill_composer.h"
#include "agent/quill_panel.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_registry.h"

namespace {
std::function<void(QString)> copierFor(PlazaClipboard* clipboard) {
    return [clipboard](QString text) {
        if (clipboard) clipboard->setText(text);
    };
}
}  // namespace

// The page follows the section the router resolves; the panel is built anew each time it
// opens (its conversation reads the shared request list, so nothing is fetched twice).
void registerAgentScreen(PlazaScreenRegistry& registry) {
    // The composers ask it whether the user is typing elsewhere when they come on screen: it
    // watches from the start, before any of them is built.
    PlazaTypingWatch::install();
    registry.setBuilder(PlazaScreenView::agent, [](const PlazaScreenRequest& request) -> QWidget* {
        auto* view = new NativeAgentView(request.api, request.navigation, request.signedOut, copierFor(request.clipboard));
        PlazaScreenEnvironment* environment = &request.environment;
        if (request.clock) view->setClock(request.clock);
        view->setSection(environment->section());
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view,
                         [view, environment] { view->setSection(environment->section()); });
        return view;
    });
    registry.setQuillPanel([](const PlazaPlaceRequest& place) -> QWidget* {
        return new NativeQuillPanel(place.api, place.navigation, place.signedOut, copierFor(place.clipboard), place.parent);
    });
}
