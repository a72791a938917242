// The parts of the huddle guard that ask the system: this computer's addresses and the lookup of
// relay server names (huddle_guard.cpp holds the checks themselves).
#include "huddle/huddle_guard.h"

#include "platform/background_pool.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QString addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET &&
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text))
        return QString::fromLatin1(text);
    if (address->sa_family == AF_INET6 &&
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text))
        return QString::fromLatin1(text);
    return {};
}

// The system resolver's addresses for a name (blocking: run on a worker thread).
QStringList resolveName(const QByteArray& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0) return {};
    QStringList out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const QString text = addressText(a->ai_addr);
        if (!text.isEmpty() && !out.contains(text)) out.append(text);
    }
    ::freeaddrinfo(found);
    return out;
}

// Waits for one lookup of the system's resolver on a worker thread, five seconds at most.
class HostLookup {
public:
    explicit HostLookup(QString host) : m_host(std::move(host)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto done = std::make_shared<bool>(false);
        auto* addresses = &m_addresses;
        auto finish = [done, waiting, addresses](QStringList found) {
            if (*done) return;
            *done = true;
            *addresses = std::move(found);
            waiting.resume();
        };
        auto promise = std::make_shared<QPromise<QStringList>>();
        auto* watcher = new QFutureWatcher<QStringList>(qApp);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, finish] {
            finish(watcher->future().resultCount() > 0 ? watcher->future().result() : QStringList{});
            watcher->deleteLater();
        });
        watcher->setFuture(promise->future());
        promise->start();
        plazaBackgroundPool()->start([promise, name = m_host.toUtf8()] {
            promise->addResult(resolveName(name));
            promise->finish();
        });
        // A resolver that does not answer refuses the name rather than hold up the call.
        QTimer::singleShot(5000, qApp, [finish] { finish({}); });
    }
    QStringList await_resume() { return std::move(m_addresses); }

private:
    QString m_host;
    QStringList m_addresses;
};

}  // namespace

plaza::huddle::HuddleHostResolver plaza::huddle::systemHostResolver() {
    return [](QString host) -> QCoro::Task<QStringList> { co_return co_await HostLookup(std::move(host)); };
}

QStringList plaza::huddle::thisComputersAddresses() {
    QStringList out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        const QString text = addressText(i->ifa_addr);
        if (!text.isEmpty() && !out.contains(text)) out.append(text);
    }
    ::freeifaddrs(list);
    return out;
}

QCoro::Task<QList<HuddleIceServer>> plaza::huddle::reachableServers(QList<HuddleIceServer> servers, HuddleHostResolver resolve,
                                                                    QStringList own) {
    // Host -> the address it is used at (the one that was checked), none when it may not be.
    // The media is handed that address, not the name: a second lookup by the media stack could
    // answer otherwise (a name rebound to 127.0.0.1 between the two).
    QHash<QString, std::optional<QString>> judged;
    QList<HuddleIceServer> out;
    for (HuddleIceServer server : servers) {
        QStringList urls;
        for (const QString& url : std::as_const(server.urls)) {
            std::optional<HuddleIceAddress> address = parseIceAddress(url);
            if (!address) continue;
            if (!judged.contains(address->host)) {
                QStringList found;
                if (address->literal) found.append(address->host);
                else if (resolve) found = co_await resolve(address->host);
                bool usable = !found.isEmpty();
                for (const QString& a : std::as_const(found)) usable = usable && !refusedAddress(a, own);
                judged.insert(address->host, usable ? std::optional<QString>(found.first()) : std::nullopt);
            }
            const std::optional<QString> at = judged.value(address->host);
            if (!at) continue;
            const std::optional<QString> standard = standardAddress(*at);
            if (!standard) continue;
            address->host = *standard;
            address->literal = true;
            urls.append(address->text());
        }
        if (urls.isEmpty()) continue;
        server.urls = urls;
        out.append(server);
    }
    co_return out;
}

