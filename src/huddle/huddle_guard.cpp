#include "huddle/huddle_guard.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// An address as the network stack reads it: IPv4 (an IPv4-mapped IPv6 address among them) or
// IPv6, without a scope.
struct IpAddress {
    bool v6 = false;
    std::array<unsigned char, 16> bytes{};  // IPv4 in the first four, network order
    bool operator==(const IpAddress&) const = default;
};

std::optional<IpAddress> readAddress(const QString& text) {
    QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || t.contains('?')) return std::nullopt;
    IpAddress a;
    // Every form the resolver reads as IPv4 ("127.1", "0x7f000001", "2130706433").
    in_addr v4{};
    if (!t.contains(':') && ::inet_aton(t.constData(), &v4) != 0) {
        std::memcpy(a.bytes.data(), &v4, 4);
        return a;
    }
    const qsizetype scope = t.indexOf('%');
    if (scope >= 0) t.truncate(scope);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, t.constData(), &v6) != 1) return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(a.bytes.data(), &v6.s6_addr[12], 4);
        return a;
    }
    a.v6 = true;
    std::memcpy(a.bytes.data(), &v6, 16);
    return a;
}

// The IPv4 address an IPv6 address carries in its last four bytes in the forms that reach IPv4
// hosts: IPv4-compatible (::a.b.c.d), IPv4-translated (::ffff:0:a.b.c.d) and NAT64
// (64:ff9b::a.b.c.d). None for any other IPv6 address.
std::optional<IpAddress> embeddedIPv4(const IpAddress& a) {
    if (!a.v6) return std::nullopt;
    const auto zeros = [&a](int from, int to) {
        for (int i = from; i < to; ++i)
            if (a.bytes[i] != 0) return false;
        return true;
    };
    const bool compatible = zeros(0, 12) && !zeros(12, 16);
    const bool translated = zeros(0, 8) && a.bytes[8] == 0xff && a.bytes[9] == 0xff && zeros(10, 12);
    const bool nat64 = a.bytes[0] == 0x00 && a.bytes[1] == 0x64 && a.bytes[2] == 0xff && a.bytes[3] == 0x9b && zeros(4, 12);
    if (!compatible && !translated && !nat64) return std::nullopt;
    IpAddress v4;
    std::memcpy(v4.bytes.data(), &a.bytes[12], 4);
    return v4;
}

// An address no huddle connects to: loopback, unspecified, "this network" (0.0.0.0/8),
// link-local, multicast, broadcast and the reserved 240.0.0.0/4, site-local (fec0::/10) and the
// local-use NAT64 prefix (64:ff9b:1::/48, translated by whatever the local network set up), in
// IPv4, in IPv6 or carried inside IPv6.
bool ownMachineOnly(const IpAddress& a) {
    if (const std::optional<IpAddress> inside = embeddedIPv4(a)) return ownMachineOnly(*inside);
    const auto& b = a.bytes;
    if (!a.v6) {
        const bool reservedOrBroadcast = b[0] >= 240;
        return b[0] == 127 || b[0] == 0 || (b[0] == 169 && b[1] == 254) || (b[0] >= 224 && b[0] <= 239) || reservedOrBroadcast;
    }
    static const std::array<unsigned char, 16> any{};
    std::array<unsigned char, 16> loopback{};
    loopback[15] = 1;
    const bool linkLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
    const bool siteLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0xc0;
    const bool multicast = b[0] == 0xff;
    const bool localNat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && b[4] == 0x00 && b[5] == 0x01;
    return b == any || b == loopback || linkLocal || siteLocal || multicast || localNat64;
}

// Whether an address is one of `own` (this computer's addresses), also when it carries one of
// them inside IPv6.
bool oneOf(const IpAddress& a, const QStringList& own) {
    const std::optional<IpAddress> inside = embeddedIPv4(a);
    for (const QString& mine : own) {
        const std::optional<IpAddress> m = readAddress(mine);
        if (m && (*m == a || (inside && *m == *inside))) return true;
    }
    return false;
}

// An address in its one standard form ("203.0.113.9", "2001:db8::1").
QString canonicalText(const IpAddress& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(a.v6 ? AF_INET6 : AF_INET, a.bytes.data(), text, sizeof text)) return {};
    return QString::fromLatin1(text);
}

}  // namespace

bool plaza::huddle::addressAllowed(const QString& host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
    if (h.endsWith(u'.')) h.chop(1);
    if (h.isEmpty()) return false;
    if (h == u"localhost" || h.endsWith(u".localhost")) return false;
    const std::optional<IpAddress> address = readAddress(h);
    if (!address) return true;  // a relay server's name: judged once resolved (reachableServers)
    return !ownMachineOnly(*address);
}

namespace {
// A candidate names an address, never a host name: a name would be looked up by the media
// stack, after any check of ours, and could lead anywhere. Nor one of this computer's own
// addresses: a participant would reach the user's services listening on every interface.
bool candidateAddress(const QString& field, const QStringList& own) {
    const std::optional<IpAddress> address = readAddress(field);
    return address && plaza::huddle::addressAllowed(field) && !oneOf(*address, own);
}
}  // namespace

bool plaza::huddle::candidateAllowed(const QString& line, const QStringList& own) {
    QString text = line.trimmed();
    if (text.startsWith(u"a=")) text = text.mid(2);
    const QStringList fields = text.split(u' ', Qt::SkipEmptyParts);
    // foundation component transport priority address port "typ" type …; a line without an
    // address names nothing to connect to, and the media framework refuses it itself.
    if (fields.size() < 5 || !fields[0].startsWith(u"candidate:")) return true;
    if (!candidateAddress(fields[4], own)) return false;
    // A relayed or reflexive candidate names its base too ("raddr"): that one is only
    // information, but a loopback base (or a name) is a sign of a forged candidate.
    const qsizetype raddr = fields.indexOf(QStringLiteral("raddr"));
    if (raddr >= 0 && raddr + 1 < fields.size() && fields[raddr + 1] != u"0.0.0.0" && fields[raddr + 1] != u"::" &&
        !candidateAddress(fields[raddr + 1], own))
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
        in6_addr v6{};
        if (a.host.contains(u'%') || ::inet_pton(AF_INET6, a.host.toLatin1().constData(), &v6) != 1) return std::nullopt;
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

std::optional<QString> plaza::huddle::standardAddress(const QString& address) {
    const std::optional<IpAddress> a = readAddress(address);
    if (!a) return std::nullopt;
    const QString text = canonicalText(*a);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool plaza::huddle::refusedAddress(const QString& address, const QStringList& own) {
    const std::optional<IpAddress> a = readAddress(address);
    return !a || ownMachineOnly(*a) || oneOf(*a, own);
}

std::optional<QString> plaza::huddle::acceptedDescription(const QString& sdp, const QStringList& own) {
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
        if (line.startsWith(u"a=candidate:") && !candidateAllowed(line, own)) continue;
        kept.append(raw);
    }
    return kept.join(u'\n');
}
