// How the chat screens read a failed write.
#pragma once

#include <exception>

namespace ChatFailures {

// A write whose outcome is unknown: the service may have done it. Anything but a lost
// session, a cancellation or a refusal the service states in its own words: a dropped
// connection, an unreadable answer, or a failing server's bare status (a gateway's 502 may
// come after the write was made).
bool isUnclear(const std::exception_ptr& error);

}  // namespace ChatFailures
