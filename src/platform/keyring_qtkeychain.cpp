#include "platform/keyring_qtkeychain.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Whether the Secret Service holds no item for this service and account, asked over the
// session bus by the attributes the keychain library stores its items under. The keychain
// library itself loads libsecret and GLib's I/O stack, some megabytes a signed-out window
// never needs; a start without a stored session asks only this. None when no Secret Service
// answers (the keychain library then finds its own way, a wallet for example).
QCoro::Task<std::optional<bool>> secretServiceHoldsNone(QString service, QString account) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return std::nullopt;
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(Attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}});
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 10000));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    if (reply.isError()) co_return std::nullopt;
    co_return reply.argumentAt<0>().isEmpty() && reply.argumentAt<1>().isEmpty();
}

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
    if (const std::optional<bool> none = co_await secretServiceHoldsNone(service, account); none.value_or(false))
        co_return Read{Result::notFound, std::nullopt};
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
