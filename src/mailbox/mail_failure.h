// How the mail screens take a failed request: a lost session goes to the signed-out handler, a
// cancellation is dropped, anything else becomes the text to show. And the send key they share.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace plaza::mailbox {

bool lostSession(const std::exception_ptr& error);
// The text to show for `error`; none after a lost session (the handler has run) or a
// cancellation.
std::optional<QString> failureText(const std::exception_ptr& error, const std::function<void()>& signedOut);
// A fresh idempotency key of a send: a UUID in its upper-case 36-character form.
QString newSendKey();
inline const QString filesLimitText() { return QStringLiteral("Attach up to 20 files totaling 18 MB."); }

}  // namespace plaza::mailbox
