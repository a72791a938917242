// What the mail screens take as an e-mail address: one rule for every recipient a composer
// sends (the Email screen's composer and the customer e-mail composer), checked before
// anything is queued, with the reason a piece of the To line is not an address.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace plaza::mailbox {

// Why `address` (one recipient, already trimmed) is not an e-mail address, as a sentence that
// names it; none when it is one. An address is a name and a domain joined by one "@": the
// name of letters, digits and ! # $ % & ' * + / = ? ^ _ ` { | } ~ - with dots between them;
// the domain two or more labels of letters, digits and inner hyphens joined by dots, the last
// at least two characters and not only digits.
std::optional<QString> addressProblem(const QString& address);

// The reason for the first recipient that is not an address; none when every one is.
std::optional<QString> recipientsProblem(const QList<QString>& recipients);

}  // namespace plaza::mailbox
