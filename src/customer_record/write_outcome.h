// How a client write's failure reads: whether the service may still have done it.
#pragma once

#include <exception>

namespace PlazaCustomerRecord {

// True when a write may have happened on the service although the client never heard so: the
// connection dropped, the service answered with any 5xx (with a message of its own or without)
// or with a 2xx the client could not read. A lost session and a refusal the service states in
// its own words (a 4xx) are clear: nothing was done.
bool mayHaveHappened(const std::exception_ptr& error);

}  // namespace PlazaCustomerRecord
