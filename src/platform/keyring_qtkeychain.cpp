#include "platform/keyring_qtkeychain.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

template <class Job> QCoro::Task<void> run(Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    auto done = std::make_shared<bool>(false);
    QObject::connect(&job, &QKeychain::Job::finished, [done] { *done = true; });
    job.start();
    if (!*done) co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> PlazaQtKeychain::read(QString service, QString account) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    job->setKey(account);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<PlazaKeyring::Read> PlazaQtKeychain::readItem(QString service, QString account) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    job->setKey(account);
    co_await run(*job);
    switch (job->error()) {
    case QKeychain::NoError: co_return Read{Result::ok, job->binaryData()};
    case QKeychain::EntryNotFound: co_return Read{Result::notFound, std::nullopt};
    default: co_return Read{Result::failed, std::nullopt};
    }
}

QCoro::Task<PlazaKeyring::Result> PlazaQtKeychain::write(QString service, QString account, QByteArray data) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service);
    job->setKey(account);
    job->setBinaryData(data);
    co_await run(*job);
    co_return job->error() == QKeychain::NoError ? Result::ok : Result::failed;
}

QCoro::Task<PlazaKeyring::Result> PlazaQtKeychain::remove(QString service, QString account) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    job->setKey(account);
    co_await run(*job);
    switch (job->error()) {
    case QKeychain::NoError: co_return Result::ok;
    case QKeychain::EntryNotFound: co_return Result::notFound;
    default: co_return Result::failed;
    }
}
