// Brevane: the one-time handoff code of the embedded workspace, and the stored Brevane cloud
// session (its keyring store).
#pragma once

#include "api/brevane_identity.h"
#include "records/brevane.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QString>
#include <optional>

class PlazaAPI;
class PlazaKeyring;

// True when `code` has the form of a handoff code: 32 to 128 characters, each an ASCII letter,
// a digit 0-9, "_" or "-". Anything else (a longer or shorter code, "=", ".", non-ASCII
// letters or digits, line breaks) is refused.
inline bool isWellFormedBrevaneCode(const QString& code) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{32,128}")));
    return pattern.match(code).hasMatch();
}

// A one-time code that signs the user in to the Brevane workspace:
// POST /api/google/brevane/native-code with "{}". A code of the wrong form fails with
// PlazaAPIError::invalidResponse; other failures are the request routine's.
QCoro::Task<QString> brevaneHandoffCode(PlazaAPI& api);

// Where a Brevane cloud client keeps its session.
class BrevaneCloudSessionStoring {
public:
    virtual ~BrevaneCloudSessionStoring() = default;
    // The stored session; none when there is none, the keyring does not answer, or the item
    // does not hold a readable session.
    virtual QCoro::Task<std::optional<BrevaneCloudSession>> load() = 0;
    // Stores the session in place of any earlier one. False when the keyring refused it.
    virtual QCoro::Task<bool> save(BrevaneCloudSession session) = 0;
    // Removes the stored session. A missing item or a failure is not reported.
    virtual QCoro::Task<void> remove() = 0;
};

// The keyring store: one item with service BrevaneCloudIdentity::service and the store's
// account, holding the session as compact JSON.
class BrevaneCloudKeychainStore final : public BrevaneCloudSessionStoring {
public:
    BrevaneCloudKeychainStore(PlazaKeyring& keyring, QString account)
        : m_keyring(keyring), m_account(std::move(account)) {}
    // The store of one Plaza user's cloud session (account "brevane_session:" + id).
    static BrevaneCloudKeychainStore forUser(PlazaKeyring& keyring, const QString& plazaUserID) {
        return BrevaneCloudKeychainStore(keyring, BrevaneCloudIdentity::account(plazaUserID));
    }

    const QString& account() const { return m_account; }

    QCoro::Task<std::optional<BrevaneCloudSession>> load() override;
    QCoro::Task<bool> save(BrevaneCloudSession session) override;
    QCoro::Task<void> remove() override;

private:
    PlazaKeyring& m_keyring;
    QString m_account;
};
