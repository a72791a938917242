// The keyring identity of the stored Brevane cloud session. Sign-out deletes the item of the
// signed-in user; whatever stores a cloud session stores it under this identity.
#pragma once

#include <QString>

namespace BrevaneCloudIdentity {
// Keyring service of every stored Brevane cloud session.
inline const QString service = QStringLiteral("co.halvorn.quill-plaza.brevane-cloud");
// Prefix of the keyring account; the user's id follows it directly.
inline const QString accountPrefix = QStringLiteral("brevane_session:");
// The keyring account of one Plaza user's cloud session: "brevane_session:" + the id exactly
// as the session gives it.
inline QString account(const QString& plazaUserID) { return accountPrefix + plazaUserID; }
}  // namespace BrevaneCloudIdentity
