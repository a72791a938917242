/*
 * Answers GET /healthz with an ok flag, whatever the stored data.
 */
#include "core/registry.h"

PLAZA_SANDBOX_ROUTES(health) {
    server.route("GET", "/healthz", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
}
