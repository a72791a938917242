/*
 * Copies the session's rights into a snapshot and answers access questions from that copy alone,
 * so a later session change does not reach it.
 */
#include "screenkit/access.h"

#include "plaza_config.h"

PlazaAccess PlazaAccess::fromSession(const std::optional<PlazaSession>& session) {
    PlazaAccess a;
    if (!session) {
        // An empty list, not an unset one: has() reads unset as every area.
        a.apps = QList<QString>{};
        return a;
    }
    a.apps = session->apps;
    a.owner = session->owner.value_or(false);
    a.booksOwner = session->books_owner.value_or(false);
    a.role = session->role;
    a.email = session->email;
    return a;
}

bool PlazaAccess::has(const std::optional<QString>& area) const {
    if (!area || area->isEmpty()) return true;
    // The owner flags are tested before the list, so "Books" in apps is not enough without
    // booksOwner, even when apps is unset.
    if (*area == QLatin1String("Books") && !booksOwner) return false;
    if ((*area == QLatin1String("Payroll") || *area == QLatin1String("Payments")) && !owner) return false;
    if (!apps) return true;
    return apps->contains(*area);
}

bool PlazaAccess::reviewsBlockedWork(const QString& reviewer) const {
    // An unset reviewer address must not match an account without an e-mail address.
    if (reviewer.isEmpty() || email.isEmpty()) return false;
    // Only the account's address is lowered, so the reviewer must be passed in lower case, as
    // reviewerAddress() returns it.
    return role && *role == QLatin1String("admin") && email.toLower() == reviewer;
}

QString PlazaAccess::reviewerAddress() {
    return QString::fromUtf8(PlazaConfig::reviewerEmail).trimmed().toLower();
}
