/*
 * Sorts a failed request into a lost session, a cancellation or a text to show, and makes the keys
 * that identify sends.
 */
#include "mailbox/mail_failure.h"

#include "api/errors.h"

#include <QUuid>

bool plaza::mailbox::lostSession(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

// An empty result also stands for a null error. The session is tested first, so signedOut runs
// before the return.
std::optional<QString> plaza::mailbox::failureText(const std::exception_ptr& error, const std::function<void()>& signedOut) {
    if (!error) return std::nullopt;
    if (lostSession(error)) {
        if (signedOut) signedOut();
        return std::nullopt;
    }
    if (isCancellation(error)) return std::nullopt;
    return errorDescription(error);
}

QString plaza::mailbox::newSendKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
