#include "mailbox/mailbox_screen.h"

#include "mailbox/mailbox_view.h"
#include "screenkit/screen_registry.h"

// The Email screen reads no navigation state: it gets the API client, the Google connection
// (the browser sign-in), the signed-out handler and the desktop seams.
void registerMailScreen(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::mail, [](const PlazaScreenRequest& request) -> QWidget* {
        PlazaMailboxModel::Services services;
        services.auth = request.auth;
        services.files = request.files;
        services.clipboard = request.clipboard;
        services.urls = request.urlOpener;
        services.clock = request.clock;
        return new NativeMailView(request.api, services, request.signedOut);
    });
}
