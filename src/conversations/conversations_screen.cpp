/*
 * Builds the conversations pane from the request's API, sign-out callback and link opener, under
 * `parent`.
 */
#include "conversations/conversations_screen.h"

#include "conversations/conversations_view.h"
#include "screenkit/screen_request.h"

QWidget* makeTextsPane(const PlazaScreenRequest& request, QWidget* parent) {
    return new NativeTextsPane(request.api, request.signedOut, request.urlOpener, parent);
}
