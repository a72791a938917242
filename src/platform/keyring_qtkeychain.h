// The user's keyring through the Secret Service (QtKeychain). Never falls back to storing
// secrets in clear: without a keyring every read gives none and every write fails.
#pragma once

#include "platform/platform.h"

class PlazaQtKeychain : public PlazaKeyring {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<Read> readItem(QString service, QString account) override;
    QCoro::Task<Result> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Result> remove(QString service, QString account) override;
};
