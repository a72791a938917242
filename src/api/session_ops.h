// Session restore and the user's own sign-out (also callable as PlazaAPI members).
#pragma once

#include "api/plaza_api.h"

namespace plaza {
// Service and account of the Brevane cloud item of one user, removed at sign-out.
inline constexpr const char* brevaneCloudService = "co.halvorn.quill-plaza.brevane-cloud";
inline QString brevaneCloudAccount(const QString& userID) { return QStringLiteral("brevane_session:") + userID; }
// The preference the account's text size is copied to.
inline constexpr const char* textSizeKey = "plaza.textSize";
}  // namespace plaza

// GET /api/session; see PlazaAPI::refreshSession().
inline QCoro::Task<PlazaSession> refreshSession(PlazaAPI& api) { return api.refreshSession(); }
// The user's sign-out; see PlazaAPI::logout(). Never fails.
inline QCoro::Task<void> logout(PlazaAPI& api) { return api.logout(); }
