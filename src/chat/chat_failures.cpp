/*
 * Answers whether a failed write may still have happened, by the API's own test.
 */
#include "chat/chat_failures.h"

#include "api/errors.h"


namespace ChatFailures {

bool isUnclear(const std::exception_ptr& error) { return plazaMayHaveHappened(error); }

}  // namespace ChatFailures
