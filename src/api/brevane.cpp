/*
 * Fetches the one-time handoff code over the API, and keeps the cloud session as one keyring item
 * that load, save and remove address by the same service and account.
 */
#include "api/brevane.h"

#include "api/plaza_api.h"
#include "platform/platform.h"

#include <QJsonDocument>

QCoro::Task<QString> brevaneHandoffCode(PlazaAPI& api) {
    const PlazaBrevaneHandoff reply = co_await api.request<PlazaBrevaneHandoff>(
        QStringLiteral("/api/google/brevane/native-code"), "POST", QJsonObject{});
    // Checked before the caller gets it: a 31-character code, or one with "=", throws here.
    if (!isWellFormedBrevaneCode(reply.code)) throw PlazaAPIError::invalidResponse();
    co_return reply.code;
}

QCoro::Task<std::optional<BrevaneCloudSession>> BrevaneCloudKeychainStore::load() {
    const std::optional<QByteArray> data = co_await m_keyring.read(BrevaneCloudIdentity::service, m_account);
    if (!data) co_return std::nullopt;
    // The read stands outside this try, so only a decoding failure turns into "no session".
    try {
        co_return plaza::decode::fromBytes<BrevaneCloudSession>(*data);
    } catch (const PlazaDecodeError&) {
        // The unreadable item stays in the keyring until a save or remove.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> BrevaneCloudKeychainStore::save(BrevaneCloudSession session) {
    const QByteArray data = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
    const auto result = co_await m_keyring.write(BrevaneCloudIdentity::service, m_account, data);
    co_return result == PlazaKeyring::Result::ok;
}

QCoro::Task<void> BrevaneCloudKeychainStore::remove() {
    co_await m_keyring.remove(BrevaneCloudIdentity::service, m_account);
}
