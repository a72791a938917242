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

// What the Secret Service says of an item, asked over the session bus by the attributes the
// keychain library stores its items under. The keychain library itself loads libsecret and
// GLib's I/O stack, some megabytes a signed-out window never needs; a start without a stored
// session asks only this. Without a session bus no keyring can be reached at all (the keychain
// library's back ends, libsecret and a wallet, talk over that bus too); when the bus is there
// but no Secret Service answers, the keychain library finds its own way (a wallet for example).
enum class SecretServiceLook { holdsNone, mayHold, noBus };

QCoro::Task<SecretServiceLook> lookUp(QDBusConnection bus, QString service, QString account) {
    if (!bus.isConnected()) co_return SecretServiceLook::noBus;
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(Attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}});
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 10000));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    if (reply.isError()) co_return SecretServiceLook::mayHold;
    co_return reply.argumentAt<0>().isEmpty() && reply.argumentAt<1>().isEmpty() ? SecretServiceLook::holdsNone
                                                                                  : SecretServiceLook::mayHold;
}

QDBusConnection busOf(const PlazaQtKeychain::Bus& bus) { return bus ? bus() : QDBusConnection::sessionBus(); }

template <class Job> QCoro::Task<void> run(Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    auto done = std::make_shared<bool>(false);
    QObject::connect(&job, &QKeychain::Job::finished, [done] { *done = true; });
    job.start();
    if (!*done) co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

PlazaQtKeychain::PlazaQtKeychain(Bus bus) : m_bus(std::move(bus)) {}

QCoro::Task<std::optional<QByteArray>> PlazaQtKeychain::read(QString service, QString account) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    job->setKey(account);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<PlazaKeyring::Read> PlazaQtKeychain::readItem(QString service, QString account) {
    const SecretServiceLook look = co_await lookUp(busOf(m_bus), service, account);
    switch (look) {
    case SecretServiceLook::holdsNone: co_return Read{Result::notFound, std::nullopt};
    case SecretServiceLook::noBus: co_return Read{Result::failed, std::nullopt};
    case SecretServiceLook::mayHold: break;
    }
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
