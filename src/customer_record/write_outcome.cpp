#include "customer_record/write_outcome.h"

#include "api/errors.h"

#include <QRegularExpression>

namespace PlazaCustomerRecord {

bool mayHaveHappened(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        switch (e.kind()) {
        case PlazaAPIError::Kind::signedOut: return false;
        case PlazaAPIError::Kind::invalidResponse: return true;
        case PlazaAPIError::Kind::server: {
            // The request routine's own text for a failing server that gave no message of its own.
            static const QRegularExpression gateway(
                QRegularExpression::anchoredPattern(QStringLiteral("Quill Plaza returned HTTP 5[0-9][0-9]\\.")));
            return gateway.match(e.message()).hasMatch();
        }
        }
        return true;
    } catch (...) {
        // A dropped connection, a timeout, anything the client cannot read as an answer.
        return true;
    }
}

}  // namespace PlazaCustomerRecord
