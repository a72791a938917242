#include "chat/chat_failures.h"

#include "api/errors.h"

#include <QRegularExpression>

namespace ChatFailures {

bool isUnclear(const std::exception_ptr& error) {
    if (!error || isCancellation(error)) return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        switch (e.kind()) {
        case PlazaAPIError::Kind::signedOut: return false;
        case PlazaAPIError::Kind::invalidResponse: return true;
        case PlazaAPIError::Kind::server: {
            static const QRegularExpression bareStatus(
                QRegularExpression::anchoredPattern(QStringLiteral("Quill Plaza returned HTTP 5[0-9][0-9]\\.")));
            return bareStatus.match(e.message()).hasMatch();
        }
        }
    } catch (...) {
    }
    return true;
}

}  // namespace ChatFailures
