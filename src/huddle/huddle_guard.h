// What a huddle accepts from the service and from the other participants before it reaches the
// media framework: the relay servers and connection candidates it may use, and the session
// descriptions it takes.
//
// Addresses: every public and private (LAN) address is allowed, except this computer's own.
// Loopback (127.0.0.0/8, ::1, "localhost"), the unspecified address, "this network", link-local
// (169.254.0.0/16, fe80::/10), site-local (fec0::/10), multicast, broadcast, the reserved
// 240.0.0.0/4 and the local-use NAT64 prefix 64:ff9b:1::/48 are refused, in IPv4 and IPv6 and in
// the IPv6 forms that carry an IPv4 address (IPv4-mapped, IPv4-compatible, IPv4-translated,
// NAT64): no participant reaches this computer's own services, or its link's, through a huddle.
// A participant's candidate names an address, never a host name (the media stack would look a
// name up after any check of ours), and never one of this computer's own addresses.
//
// Relay servers come from the service: their addresses are read strictly (the STUN and TURN
// address forms only), and a server named by a host name is used only once the name has been
// resolved and none of its addresses is refused or one of this computer's own; the media is
// then given the address that was checked, never the name.
#pragma once

#include "huddle/huddle_media.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace plaza::huddle {

// The most a session description may take, and the most media sections it may hold (a huddle
// uses three: audio, camera and screen).
inline constexpr qsizetype kMaxDescriptionBytes = 64 * 1024;
inline constexpr int kMaxMediaSections = 4;

// Whether a host (a name or an address) may be connected to; a name is judged later, once
// resolved.
bool addressAllowed(const QString& host);
// Whether one candidate line ("candidate:… <address> <port> typ …", with or without "a=")
// may be used: false when it names a host name, a refused address or one of `own` (this
// computer's addresses, thisComputersAddresses()), or such a base address.
bool candidateAllowed(const QString& line, const QStringList& own);
// One relay server address in the STUN and TURN forms only: "stun:" or "stuns:" host
// [":" port], "turn:" or "turns:" host [":" port] ["?transport=udp" or "?transport=tcp"]. The
// host is a DNS name (letters, digits and hyphens in dot-separated labels, the last one
// beginning with a letter), a dotted IPv4 address or a bracketed IPv6 address; the port is
// 1–65535. Anything else (user information, a path, a fragment, percent-escapes, other
// queries, "//") is no server address.
struct HuddleIceAddress {
    QString scheme;     // "stun", "stuns", "turn" or "turns"
    QString host;       // lower case; an IPv6 address without its brackets
    int port = 0;       // 0: the scheme's default
    QString transport;  // "udp", "tcp" or empty
    bool literal = false;  // the host is an address, not a name
    // The address written back in its one standard form.
    QString text() const;
};
std::optional<HuddleIceAddress> parseIceAddress(const QString& url);

// The servers with their unreadable and loopback addresses taken out (each kept address in its
// standard form); a server left without one is dropped. Host names are judged later, by
// reachableServers().
QList<HuddleIceServer> allowedServers(const QList<HuddleIceServer>& servers);

// Resolves a host name to its addresses (as text); none when it does not resolve.
using HuddleHostResolver = std::function<QCoro::Task<QStringList>(QString host)>;
// The system's resolver, which looks names up off the UI thread (at most five seconds a name).
HuddleHostResolver systemHostResolver();
// This computer's own addresses, on every interface.
QStringList thisComputersAddresses();
// Whether an address is one no huddle connects to: loopback, unspecified, "this network"
// (0.0.0.0/8) and the other ranges above, or one of `own` (this computer's addresses, also when
// carried inside IPv6). IPv4 is read in every form the system's resolver reads ("127.1" and
// "0x7f000001" too), an IPv4-mapped IPv6 address as its IPv4 address, and an IPv6 scope
// ("%eth0") is left aside. Text that is no address is refused.
bool refusedAddress(const QString& address, const QStringList& own);
// An address in its one standard form ("203.0.113.9", "2001:db8::1", an IPv4-mapped one as its
// IPv4 address); none when the text is no address.
std::optional<QString> standardAddress(const QString& address);
// The servers (already through allowedServers()) with every address taken out whose host
// resolves to a refused address (or to none), or is a refused address itself, and each kept
// name replaced by the address it was checked at; a server left without one is dropped.
QCoro::Task<QList<HuddleIceServer>> reachableServers(QList<HuddleIceServer> servers, HuddleHostResolver resolve,
                                                     QStringList own);
// The description when it is one a huddle takes (within the size, only audio and video
// sections, at most kMaxMediaSections of them), with its refused candidates (candidateAllowed()
// with `own`) taken out; nullopt otherwise.
std::optional<QString> acceptedDescription(const QString& sdp, const QStringList& own);

}  // namespace plaza::huddle
