/*
 * Forwards session creation and HTTP exchanges to a back end resolved from a plugin library at run
 * time. Both entry points ask the same cached pointer first; without a back end, makeSession still
 * returns a plain object and perform returns a failing task, so the absence shows up as a failed
 * exchange.
 */
#include "api/plaza_api_transport.h"

#include "api/errors.h"
#include "platform/plugin_library.h"

#include <QObject>
#include <utility>

namespace plaza::transport {

namespace {

// The network library's back end, loaded at the first call; null when it cannot be loaded.
const Backend* backend() {
    // Initialised once, on first use, and kept: a failed load stays null and is not tried again.
    static const Backend* const loaded = []() -> const Backend* {
#ifdef PLAZA_API_NETWORK_LIBRARY
        using Entry = const Backend* (*)();
        if (auto entry = reinterpret_cast<Entry>(plazaResolvePluginSymbol(PLAZA_API_NETWORK_LIBRARY, "plaza_network_backend")))
            return entry();
#endif
        return nullptr;
    }();
    return loaded;
}

QCoro::Task<Reply> noNetworkLibrary() {
    // The co_return below makes this a coroutine, so the exception is stored in the task and
    // rethrown at co_await, not thrown out of perform.
    throw PlazaNetworkError(QNetworkReply::UnknownNetworkError,
                            QStringLiteral("Quill Plaza could not load its network library. Reinstall the client."));
    co_return Reply{};
}

}  // namespace

QObject* makeSession(QObject* parent) {
    if (const Backend* b = backend()) return b->makeSession(parent);
    return new QObject(parent);
}

bool sameOrigin(const QUrl& url, const QUrl& origin) {
    // port(443) fills in the https default, so a URL without a port matches one that spells out
    // 443, while 8443 does not match.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.host() == origin.host() && url.port(443) == origin.port(443);
}

QCoro::Task<Reply> perform(QObject& session, Tls tls, Request request, Options options) {
    const Backend* b = backend();
    if (!b) return noNetworkLibrary();
    return b->perform(session, std::move(tls), std::move(request), std::move(options));
}

}  // namespace plaza::transport
