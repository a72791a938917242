/*
 * Sorts a caught exception into a lost session or an unclear write through the shared error
 * helpers, and turns it into a text to show.
 */
#include "profile/failures.h"

#include "api/errors.h"
#include "customer_record/write_outcome.h"

namespace plaza::profile {

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

bool isUnclear(const std::exception_ptr& error) { return PlazaCustomerRecord::mayHaveHappened(error); }

QString describe(const std::exception_ptr& error) {
    // Whatever errorDescription throws ends in the general text.
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

}  // namespace plaza::profile
