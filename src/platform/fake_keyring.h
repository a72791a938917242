// An in-memory keyring for tests and for running without a Secret Service.
#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QPair>

class FakeKeyring : public PlazaKeyring {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<Read> readItem(QString service, QString account) override;
    QCoro::Task<Result> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Result> remove(QString service, QString account) override;

    // Direct access for tests.
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void setItem(const QString& service, const QString& account, const QByteArray& data);
    bool contains(const QString& service, const QString& account) const;
    int itemCount() const { return int(m_items.size()); }
    QList<QPair<QString, QString>> keys() const { return m_items.keys(); }

    // Failure switches: a keyring that does not answer reads (read gives none) or refuses writes.
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;

    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
};
