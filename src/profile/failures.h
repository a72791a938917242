// How the profile's screens read a failure: a lost session, an outcome that may still have
// happened on the service, and the text to show.
#pragma once

#include <QString>
#include <exception>

namespace plaza::profile {

bool isSignedOut(const std::exception_ptr& error);
// A write whose outcome is unknown: the service may have stored it (the answer was lost, was any
// 5xx or could not be read). A refusal of the service (a 4xx) and a lost session are not.
bool isUnclear(const std::exception_ptr& error);
QString describe(const std::exception_ptr& error);

}  // namespace plaza::profile
