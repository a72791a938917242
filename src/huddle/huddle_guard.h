// What a huddle accepts from the service and from the other participants before it reaches the
// media framework: the relay servers and connection candidates it may use, and the session
// descriptions it takes.
//
// Addresses: every public and private (LAN) address, link-local ones and mDNS names (".local")
// are allowed, since calls inside one office network use them. Loopback (127.0.0.0/8, ::1,
// "localhost", IPv4-mapped loopback) and the unspecified address are refused: no participant
// reaches this computer's own loopback services through a huddle.
#pragma once

#include "huddle/huddle_media.h"

#include <QString>

namespace plaza::huddle {

// The most a session description may take, and the most media sections it may hold (a huddle
// uses three: audio, camera and screen).
inline constexpr qsizetype kMaxDescriptionBytes = 64 * 1024;
inline constexpr int kMaxMediaSections = 4;

// Whether a host (a name or an address) may be connected to.
bool addressAllowed(const QString& host);
// Whether one candidate line ("candidate:… <address> <port> typ …", with or without "a=")
// may be used: false when it names a refused address (or a refused base address).
bool candidateAllowed(const QString& line);
// The servers with their loopback addresses taken out; a server left without one is dropped.
QList<HuddleIceServer> allowedServers(const QList<HuddleIceServer>& servers);
// The description when it is one a huddle takes (within the size, only audio and video
// sections, at most kMaxMediaSections of them), with its refused candidates taken out;
// nullopt otherwise.
std::optional<QString> acceptedDescription(const QString& sdp);

}  // namespace plaza::huddle
