/*
 * Restores the signed-in session and ends it, keeping the session, the token store and the badge
 * in step. Both members wait for the network, during which the PlazaAPI may be destroyed, so a
 * QPointer is checked before members are used again.
 */
#include "api/session_ops.h"

#include "api/session_store.h"
#include "platform/platform.h"
#include "records/common.h"

#include <QPointer>
#include "platform/text_size_setting.h"

#include <QSettings>

QCoro::Task<PlazaSession> PlazaAPI::refreshSession() {
    QPointer<PlazaAPI> self(this);
    PlazaSession session = co_await request<PlazaSession>(QStringLiteral("/api/session"));
    if (!self) throw PlazaCancelled();
    setSession(session);
    // An account without a text size leaves the local preference as it is.
    if (session.text_size) PlazaTextSizeSetting::instance().store(*session.text_size);
    co_return session;
}

QCoro::Task<void> PlazaAPI::logout() {
    QPointer<PlazaAPI> self(this);
    // Taken before the first wait, because the session is gone by the end and the keyring item is
    // named after this user. The request also comes before the store is cleared, while the token
    // is still there.
    const std::optional<QString> userID = m_session ? std::optional<QString>(m_session->id) : std::nullopt;
    PlazaKeyring& keyring = m_store.keyring();
    try {
        co_await request<PlazaOK>(QStringLiteral("/api/logout"), "POST", QJsonObject{});
    } catch (...) {
        // Best effort: the session ends on this computer whatever the service answered.
    }
    if (userID) {
        try {
            co_await keyring.remove(QString::fromLatin1(plaza::brevaneCloudService), plaza::brevaneCloudAccount(*userID));
        } catch (...) {
        }
    }
    if (!self) co_return;
    m_store.clear();
    setSession(std::nullopt);
    m_badge.setLabel(QString());
}
