/*
 * Answers the keyring calls from an in-memory hash keyed by the service and account pair. The
 * coroutines await nothing; each raises its counter first, then looks at its failure switch, so
 * refused calls are counted too. item(), setItem() and contains() reach the same hash past both
 * counters and switches.
 */
#include "platform/fake_keyring.h"

QCoro::Task<std::optional<QByteArray>> FakeKeyring::read(QString service, QString account) {
    ++reads;
    if (failReads) co_return std::nullopt;
    co_return item(service, account);
}

QCoro::Task<PlazaKeyring::Read> FakeKeyring::readItem(QString service, QString account) {
    ++reads;
    if (failReads) co_return Read{Result::failed, std::nullopt};
    std::optional<QByteArray> data = item(service, account);
    // Presence decides, not size: a stored empty array is ok with empty data, while an absent pair
    // is notFound.
    const Result result = data ? Result::ok : Result::notFound;
    co_return Read{result, std::move(data)};
}

QCoro::Task<PlazaKeyring::Result> FakeKeyring::write(QString service, QString account, QByteArray data) {
    ++writes;
    if (failWrites) co_return Result::failed;
    // Writing an existing pair replaces its data, so itemCount() stays the same.
    m_items.insert(qMakePair(service, account), data);
    co_return Result::ok;
}

QCoro::Task<PlazaKeyring::Result> FakeKeyring::remove(QString service, QString account) {
    ++removes;
    if (failRemoves) co_return Result::failed;
    // Removing the same pair twice gives ok, then notFound.
    co_return m_items.remove(qMakePair(service, account)) ? Result::ok : Result::notFound;
}

std::optional<QByteArray> FakeKeyring::item(const QString& service, const QString& account) const {
    const auto it = m_items.constFind(qMakePair(service, account));
    if (it == m_items.constEnd()) return std::nullopt;
    return *it;
}

void FakeKeyring::setItem(const QString& service, const QString& account, const QByteArray& data) {
    m_items.insert(qMakePair(service, account), data);
}

bool FakeKeyring::contains(const QString& service, const QString& account) const {
    return m_items.contains(qMakePair(service, account));
}
