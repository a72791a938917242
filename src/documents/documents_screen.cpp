/*
 * Registers the builder that turns a documents request into a NativeDocumentsHome.
 */
#include "documents/documents_screen.h"

#include "screenkit/screen_registry.h"

void registerDocumentsScreen(PlazaScreenRegistry& registry, PlazaDocumentsSheets sheets) {
    // `sheets` is captured by value, so the builder can outlive this call.
    registry.setBuilder(PlazaScreenView::documents, [sheets](const PlazaScreenRequest& request) -> QWidget* {
        std::optional<PlazaDocumentKind> kind;
        // A route without a document kind leaves `kind` empty.
        if (request.route.documentKind) kind = PlazaMoneyHome::kindFromPage(*request.route.documentKind);
        return new NativeDocumentsHome(request.api, kind, request.signedOut, sheets, request.urlOpener, request.clipboard,
                                       request.clock);
    });
}
