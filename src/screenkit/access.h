// What the signed-in account may open, as the service states it. An access is a snapshot:
// build it from the API client's current session whenever a rule or a view needs it.
#pragma once

#include "records/session.h"

#include <QList>
#include <QString>
#include <optional>

struct PlazaAccess {
    // Names of the areas the account may open; absent means every area.
    std::optional<QList<QString>> apps;
    bool owner = false;
    bool booksOwner = false;
    std::optional<QString> role;
    QString email;

    // Signed out (no session): every named area is refused.
    static PlazaAccess fromSession(const std::optional<PlazaSession>& session);

    // The area gate. An absent or empty area is always allowed; "Books" also needs the
    // books-owner flag, "Payroll" and "Payments" the owner flag. Names compare exactly.
    bool has(const std::optional<QString>& area) const;
    bool has(const char* area) const { return has(std::optional<QString>(QString::fromUtf8(area))); }

    // True only for the administrator whose address is the configured reviewer of blocked
    // agent work.
    bool reviewsBlockedWork() const { return reviewsBlockedWork(reviewerAddress()); }
    bool reviewsBlockedWork(const QString& reviewer) const;

    // The deployment's reviewer address (a build setting), lower case; empty means nobody
    // reviews.
    static QString reviewerAddress();

    bool operator==(const PlazaAccess&) const = default;
};
