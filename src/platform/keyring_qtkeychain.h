// The user's keyring through the Secret Service (QtKeychain). Never falls back to storing
// secrets in clear: without a keyring every read gives none and every write fails.
#pragma once

#include "platform/platform.h"

#include <functional>

class QDBusConnection;

class PlazaQtKeychain : public PlazaKeyring {
public:
    // The session bus the keyring is reached over (tests hand in one that is not connected).
    using Bus = std::function<QDBusConnection()>;
    explicit PlazaQtKeychain(Bus bus = {});

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<Read> readItem(QString service, QString account) override;
    QCoro::Task<Result> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Result> remove(QString service, QString account) override;

private:
    Bus m_bus;
};
