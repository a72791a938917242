#include "profile/failures.h"

#include "api/errors.h"

namespace plaza::profile {

bool isSignedOut(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        return e.kind() == PlazaAPIError::Kind::signedOut;
    } catch (...) {
        return false;
    }
}

bool isUnclear(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        return e.kind() == PlazaAPIError::Kind::invalidResponse;
    } catch (...) {
        return true;
    }
}

QString describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

}  // namespace plaza::profile
