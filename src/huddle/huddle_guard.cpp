#include "huddle/huddle_guard.h"

#include <QHostAddress>
#include <QStringList>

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

// The host of a STUN or TURN address ("turn:host:port?transport=udp", "stun:[::1]:3478").
QString serverHost(const QString& url) {
    QString rest = url.section(u':', 1).section(u'?', 0, 0);
    if (rest.startsWith(u"//")) rest = rest.mid(2);
    if (rest.startsWith(u'[')) return rest.section(u']', 0, 0).mid(1);
    return rest.section(u':', 0, 0);
}

}  // namespace

QList<HuddleIceServer> plaza::huddle::allowedServers(const QList<HuddleIceServer>& servers) {
    QList<HuddleIceServer> out;
    for (HuddleIceServer server : servers) {
        QStringList urls;
        for (const QString& url : std::as_const(server.urls))
            if (addressAllowed(serverHost(url))) urls.append(url);
        if (urls.isEmpty()) continue;
        server.urls = urls;
        out.append(server);
    }
    return out;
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
