#include "huddle/huddle_guard.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>
#include <QTimer>
#include <memory>

bool plaza::huddle::addressAllowed(const QString& host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
    if (h.endsWith(u'.')) h.chop(1);
    if (h.isEmpty()) return false;
    if (h == u"localhost" || h.endsWith(u".localhost")) return false;
    QHostAddress address;
    if (!address.setAddress(h)) return true;  // a name (mDNS or DNS): resolved by the stack
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    if (address.isLoopback() || address.isNull()) return false;
    if (address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)) return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol && (address.toIPv4Address() >> 24) == 0) return false;
    return true;
}

bool plaza::huddle::candidateAllowed(const QString& line) {
    QString text = line.trimmed();
    if (text.startsWith(u"a=")) text = text.mid(2);
    const QStringList fields = text.split(u' ', Qt::SkipEmptyParts);
    // foundation component transport priority address port "typ" type …; a line without an
    // address names nothing to connect to, and the media framework refuses it itself.
    if (fields.size() < 5 || !fields[0].startsWith(u"candidate:")) return true;
    if (!addressAllowed(fields[4])) return false;
    // A relayed or reflexive candidate names its base too ("raddr"): that one is only
    // information, but a loopback base is a sign of a forged candidate.
    const qsizetype raddr = fields.indexOf(QStringLiteral("raddr"));
    if (raddr >= 0 && raddr + 1 < fields.size() && fields[raddr + 1] != u"0.0.0.0" && fields[raddr + 1] != u"::" &&
        !addressAllowed(fields[raddr + 1]))
        return false;
    return true;
}

namespace {

// A DNS name as a server address may carry it: labels of letters, digits and hyphens (not at a
// label's ends), at most 253 characters, the last label beginning with a letter (so that no
// number the resolver would read as an address, such as "2130706433" or "0x7f000001", passes
// as a name).
bool dnsName(const QString& host) {
    if (host.isEmpty() || host.size() > 253) return false;
    const QStringList labels = host.split(u'.');
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
        for (const QChar c : label)
            if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) return false;
    }
    const QChar first = labels.last().front();
    return first >= u'a' && first <= u'z';
}

// A dotted IPv4 address in its plain form: four decimal parts 0–255 without leading zeros.
bool dottedIPv4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9') return false;
        if (part.toInt() > 255) return false;
    }
    return true;
}

QHostAddress plainAddress(QHostAddress address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4);
    address.setScopeId(QString());
    return address;
}

// Waits for one lookup of the system's resolver, which runs in Qt's lookup threads.
class HostLookup {
public:
    explicit HostLookup(QString host) : m_host(std::move(host)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto done = std::make_shared<bool>(false);
        auto* addresses = &m_addresses;
        auto finish = [done, waiting, addresses](QList<QHostAddress> found) {
            if (*done) return;
            *done = true;
            *addresses = std::move(found);
            waiting.resume();
        };
        const int id = QHostInfo::lookupHost(m_host, qApp, [finish](const QHostInfo& info) {
            finish(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
        });
        // A resolver that does not answer refuses the name rather than hold up the call.
        QTimer::singleShot(5000, qApp, [finish, id] {
            QHostInfo::abortHostLookup(id);
            finish({});
        });
    }
    QList<QHostAddress> await_resume() { return std::move(m_addresses); }

private:
    QString m_host;
    QList<QHostAddress> m_addresses;
};

}  // namespace

QString plaza::huddle::HuddleIceAddress::text() const {
    QString out = scheme + u':' + (host.contains(u':') ? u'[' + host + u']' : host);
    if (port > 0) out += u':' + QString::number(port);
    if (!transport.isEmpty()) out += QStringLiteral("?transport=") + transport;
    return out;
}

std::optional<plaza::huddle::HuddleIceAddress> plaza::huddle::parseIceAddress(const QString& url) {
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0) return std::nullopt;
    HuddleIceAddress a;
    a.scheme = url.left(colon).toLower();
    const bool turn = a.scheme == u"turn" || a.scheme == u"turns";
    if (!turn && a.scheme != u"stun" && a.scheme != u"stuns") return std::nullopt;
    QString rest = url.mid(colon + 1);
    // The query: a TURN address may name its transport, and nothing else.
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        const QString query = rest.mid(question + 1);
        rest.truncate(question);
        if (!turn || (query != u"transport=udp" && query != u"transport=tcp")) return std::nullopt;
        a.transport = query.mid(10);
    }
    // The host: a bracketed IPv6 address, or everything up to the port's colon.
    QString portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) return std::nullopt;
        a.host = rest.mid(1, close - 1).toLower();
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':')) return std::nullopt;
        portText = after.mid(1);
        QHostAddress v6;
        if (!v6.setAddress(a.host) || v6.protocol() != QAbstractSocket::IPv6Protocol || a.host.contains(u'%')) return std::nullopt;
        a.literal = true;
        if (!after.isEmpty() && portText.isEmpty()) return std::nullopt;
    } else {
        const qsizetype portColon = rest.indexOf(u':');
        a.host = (portColon < 0 ? rest : rest.left(portColon)).toLower();
        if (portColon >= 0) {
            portText = rest.mid(portColon + 1);
            if (portText.isEmpty()) return std::nullopt;
        }
        if (dottedIPv4(a.host)) a.literal = true;
        else if (!dnsName(a.host)) return std::nullopt;
    }
    if (!portText.isEmpty()) {
        if (portText.size() > 5) return std::nullopt;
        for (const QChar c : portText)
            if (c < u'0' || c > u'9') return std::nullopt;
        a.port = portText.toInt();
        if (a.port < 1 || a.port > 65535) return std::nullopt;
    }
    return a;
}

QList<HuddleIceServer> plaza::huddle::allowedServers(const QList<HuddleIceServer>& servers) {
    QList<HuddleIceServer> out;
    for (HuddleIceServer server : servers) {
        QStringList urls;
        for (const QString& url : std::as_const(server.urls)) {
            const std::optional<HuddleIceAddress> address = parseIceAddress(url);
            if (address && addressAllowed(address->host)) urls.append(address->text());
        }
        if (urls.isEmpty()) continue;
        server.urls = urls;
        out.append(server);
    }
    return out;
}

plaza::huddle::HuddleHostResolver plaza::huddle::systemHostResolver() {
    return [](QString host) -> QCoro::Task<QList<QHostAddress>> { co_return co_await HostLookup(std::move(host)); };
}

bool plaza::huddle::refusedAddress(const QHostAddress& address, const QList<QHostAddress>& own) {
    const QHostAddress a = plainAddress(address);
    if (a.isNull() || a.isLoopback()) return true;
    if (a == QHostAddress(QHostAddress::AnyIPv4) || a == QHostAddress(QHostAddress::AnyIPv6)) return true;
    if (a.protocol() == QAbstractSocket::IPv4Protocol && (a.toIPv4Address() >> 24) == 0) return true;
    for (const QHostAddress& mine : own)
        if (plainAddress(mine) == a) return true;
    return false;
}

QCoro::Task<QList<HuddleIceServer>> plaza::huddle::reachableServers(QList<HuddleIceServer> servers, HuddleHostResolver resolve,
                                                                    QList<QHostAddress> own) {
    QHash<QString, bool> judged;  // host -> may be used
    QList<HuddleIceServer> out;
    for (HuddleIceServer server : servers) {
        QStringList urls;
        for (const QString& url : std::as_const(server.urls)) {
            const std::optional<HuddleIceAddress> address = parseIceAddress(url);
            if (!address) continue;
            if (!judged.contains(address->host)) {
                QList<QHostAddress> found;
                if (address->literal) found.append(QHostAddress(address->host));
                else if (resolve) found = co_await resolve(address->host);
                bool usable = !found.isEmpty();
                for (const QHostAddress& a : found) usable = usable && !refusedAddress(a, own);
                judged.insert(address->host, usable);
            }
            if (judged.value(address->host)) urls.append(address->text());
        }
        if (urls.isEmpty()) continue;
        server.urls = urls;
        out.append(server);
    }
    co_return out;
}

std::optional<QString> plaza::huddle::acceptedDescription(const QString& sdp) {
    if (sdp.size() > kMaxDescriptionBytes || sdp.toUtf8().size() > kMaxDescriptionBytes) return std::nullopt;
    QStringList kept;
    int sections = 0;
    const QStringList lines = sdp.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (line.startsWith(u"m=")) {
            const QString kind = line.mid(2).section(u' ', 0, 0);
            if (kind != u"audio" && kind != u"video") return std::nullopt;
            if (++sections > kMaxMediaSections) return std::nullopt;
        }
        if (line.startsWith(u"a=candidate:") && !candidateAllowed(line)) continue;
        kept.append(raw);
    }
    return kept.join(u'\n');
}
