// Sandbox: disconnecting the user's Google account, in the one per-user connection store.
#include "routes/google_connections.h"
#include "routes/route_helpers.h"

PLAZA_SANDBOX_ROUTES(google_disconnect) {
    server.route("POST", "/api/google/disconnect", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        sandbox::google::disconnectAll(state, state.userFor(req));
        return sandbox::ok();
    });
}
