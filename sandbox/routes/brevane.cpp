// The Brevane handoff code, and small pages under /brevane/ standing in for the Brevane
// workspace host.
#include "core/registry.h"

#include <QRandomGenerator>

namespace {

// 43 characters of base64url: the form the client accepts.
QString newHandoffCode() {
    // The size must stay a multiple of 4: the fill below writes whole quint32 words, here 32 / 4 =
    // 8, and a remainder would stay uninitialized.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    // 32 bytes encode to 44 characters, the last one a "=" pad; dropping it gives 43. The URL
    // alphabet lets the code sit in a query string unescaped.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Only `title` is escaped here. `body` goes in as HTML, so callers must escape any request text
// they put in it.
PlazaHttpResponse brevanePage(const QString& title, const QString& body) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the title stays plain
    // text.
    const QString html = QStringLiteral(
                             "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                             "<style>body{font-family:sans-serif;margin:40px;color:#222}a{display:block;margin:6px 0}"
                             "</style></head><body><h1>%1</h1>%2</body></html>")
                             .arg(title.toHtmlEscaped(), body);
    return PlazaHttpResponse::raw(200, "text/html; charset=utf-8", html.toUtf8());
}

// The relative "workspace" link resolves to /brevane/workspace from both pages that show it.
QString links() {
    return QStringLiteral(
        "<p><a id=\"inside\" href=\"workspace\">Workspace (stays here)</a>"
        "<a id=\"outside\" href=\"https://example.com/\">example.com (opens in the browser)</a>"
        "<a id=\"mail\" href=\"mailto:help@brevane.example\">Mail (opens the mail app)</a>"
        "<a id=\"file\" href=\"file:///etc/hostname\">A local file (refused)</a>"
        "<a id=\"window\" href=\"https://example.com/\" target=\"_blank\">New window (opens in the browser)</a></p>");
}

}  // namespace

PLAZA_SANDBOX_ROUTES(brevane) {
    server.route("POST", "/api/google/brevane/native-code", [&state](const PlazaHttpRequest& req) {
        if (auto denied = state.checkAuth(req)) return *denied;
        return PlazaHttpResponse::json(QJsonObject{{"code", newHandoffCode()}, {"expires_in", 60}});
    });

    // Without the trailing slash, the relative link would resolve to /workspace, outside
    // /brevane/.
    server.route("GET", "/brevane", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::redirect(302, "/brevane/");
    });
    server.route("GET", "/brevane/", [](const PlazaHttpRequest&) {
        return brevanePage(QStringLiteral("Brevane"),
                    QStringLiteral("<p id=\"state\">Signed out. Sign in to Brevane by hand.</p>") + links());
    });
    // Shows the length of `plaza_code`, not its value: a code from the POST route above reads as
    // 43 characters, a missing or empty one as signed out.
    server.route("GET", "/brevane/workspace", [](const PlazaHttpRequest& req) {
        const QString code = req.queryValue(QStringLiteral("plaza_code"));
        const QString state = code.isEmpty() ? QStringLiteral("Signed out: no handoff code.")
                                             : QStringLiteral("Signed in with a handoff code of %1 characters.")
                                                   .arg(code.size());
        return brevanePage(QStringLiteral("Brevane workspace"),
                    QStringLiteral("<p id=\"state\">") + state.toHtmlEscaped() + QStringLiteral("</p>") + links());
    });
}
