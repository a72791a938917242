/*
 * Passes the caught exception on to the API layer's shared rule.
 */
#include "customer_record/write_outcome.h"

#include "api/errors.h"


namespace PlazaCustomerRecord {

bool mayHaveHappened(const std::exception_ptr& error) { return plazaMayHaveHappened(error); }

}  // namespace PlazaCustomerRecord
