/*
 * Keeps the session token in memory and mirrors it to the keyring through one queue. Operations
 * append a Pending entry and start drain(), which handles entries one at a time and completes
 * their promises. Two guards cover the waits in between: m_generation shows that a newer save or
 * clear has happened, and the shared m_alive flag shows that the store has been destroyed.
 */
#include "api/session_store.h"

#include "api/errors.h"

#include <QCoroFuture>
#include <QPromise>
#include <QStringDecoder>

namespace {

// Starts as failed, so an operation that ends in an exception reports failure without further
// code.
struct Outcome {
    PlazaKeyring::Result result = PlazaKeyring::Result::failed;
    std::optional<QByteArray> data;
};

// Strict UTF-8: bytes that are not valid UTF-8 read as nothing.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy object, and the conversion to QString is what runs it; hasError()
    // means something only after that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Space (0x20) passes, while a tab (0x09), a line feed (0x0a) and DEL (0x7f) do not. An empty text
// gives false, which is why save() tests for it separately.
bool holdsControlCharacters(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

}  // namespace

struct NativeSessionStore::Pending {
    enum class Kind { read, write, remove, barrier } kind = Kind::barrier;
    QByteArray data;
    QPromise<Outcome> promise;
};

NativeSessionStore::NativeSessionStore(PlazaKeyring& keyring, QObject* parent) : QObject(parent), m_keyring(keyring) {}

NativeSessionStore::NativeSessionStore(PlazaKeyring& keyring, QString serviceName, QObject* parent)
    : QObject(parent), m_keyring(keyring), m_service(std::move(serviceName)) {}

// Suspended coroutines hold their own copy of this pointer, so they can still read the flag once
// the members are gone.
NativeSessionStore::~NativeSessionStore() { *m_alive = false; }

QCoro::Task<void> NativeSessionStore::load() {
    // Noted as holding none: nothing to read.
    if (m_hint.read && m_hint.read() == std::optional<bool>(false)) {
        m_loaded = true;
        co_return;
    }
    auto alive = m_alive;
    const quint64 generation = m_generation;
    auto pending = std::make_shared<Pending>();
    pending->kind = Pending::Kind::read;
    m_queue.append(pending);
    pending->promise.start();
    QFuture<Outcome> future = pending->promise.future();
    drain();
    const Outcome outcome = co_await future;
    if (!*alive) co_return;
    // A save or clear made while the keyring was read wins over what it held.
    if (m_generation == generation) {
        m_token = outcome.data ? strictUtf8(*outcome.data) : std::nullopt;
        // A value that cannot travel in a Cookie header is no stored session.
        if (m_token && holdsControlCharacters(*m_token)) m_token.reset();
        // Noted only when the keyring answered: a locked or absent keyring says nothing.
        if (m_hint.write && outcome.result != PlazaKeyring::Result::failed) m_hint.write(m_token.has_value());
        emit tokenChanged();
    }
    m_loaded = true;
}

QCoro::Task<void> NativeSessionStore::save(QString value) {
    if (value.isEmpty() || holdsControlCharacters(value)) throw PlazaAPIError::invalidResponse();
    auto alive = m_alive;
    const std::optional<QString> previous = m_token;
    m_token = value;
    // Marks this save as the newest change. If it takes number 5 and a clear() makes it 6 during
    // the write, a failed write no longer matches and does not bring the previous token back,
    // though the caller still gets the error.
    const quint64 generation = ++m_generation;
    emit tokenChanged();
    const PlazaKeyring::Result result = co_await enqueue(value.toUtf8());
    if (result == PlazaKeyring::Result::ok) {
        if (*alive && m_hint.write) m_hint.write(true);
        co_return;
    }
    if (*alive && m_generation == generation) {
        m_token = previous;
        emit tokenChanged();
    }
    throw NativeAuthError::keychain();
}

void NativeSessionStore::clear() {
    const bool had = m_token.has_value();
    m_token.reset();
    ++m_generation;
    if (had) emit tokenChanged();
    if (m_hint.write) m_hint.write(false);
    // The outcome is not examined: a missing item is not an error.
    [](QCoro::Task<PlazaKeyring::Result> t) -> QCoro::Task<void> {
        // The task is a parameter, so the coroutine frame owns it after clear() has returned, and
        // the lambda captures nothing that could vanish with it. The removal is already queued by
        // then.
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(enqueue(std::nullopt));
}

QCoro::Task<void> NativeSessionStore::flush() {
    auto pending = std::make_shared<Pending>();
    // A barrier touches no keyring item; since entries are taken in order, reaching it means the
    // earlier ones have ended.
    pending->kind = Pending::Kind::barrier;
    m_queue.append(pending);
    pending->promise.start();
    QFuture<Outcome> future = pending->promise.future();
    drain();
    co_await future;
}

QCoro::Task<PlazaKeyring::Result> NativeSessionStore::enqueue(std::optional<QByteArray> write) {
    auto pending = std::make_shared<Pending>();
    pending->kind = write ? Pending::Kind::write : Pending::Kind::remove;
    pending->data = write.value_or(QByteArray());
    m_queue.append(pending);
    pending->promise.start();
    QFuture<Outcome> future = pending->promise.future();
    drain();
    const Outcome outcome = co_await future;
    co_return outcome.result;
}

QCoro::Task<void> NativeSessionStore::drain() {
    // A loop already running will pick up the new entry, so a second one would only break the
    // order of keyring operations.
    if (m_draining) co_return;
    m_draining = true;
    auto alive = m_alive;
    // Copied out of the object because the store may be destroyed while a keyring call is pending.
    PlazaKeyring& keyring = m_keyring;
    const QString serviceName = m_service;
    while (*alive && !m_queue.isEmpty()) {
        std::shared_ptr<Pending> p = m_queue.takeFirst();
        Outcome outcome;
        try {
            switch (p->kind) {
            case Pending::Kind::read:
            {
                PlazaKeyring::Read read = co_await keyring.readItem(serviceName, QString::fromLatin1(account));
                outcome.data = std::move(read.data);
                outcome.result = read.result;
            }
                break;
            case Pending::Kind::write:
                outcome.result = co_await keyring.write(serviceName, QString::fromLatin1(account), p->data);
                break;
            case Pending::Kind::remove:
                outcome.result = co_await keyring.remove(serviceName, QString::fromLatin1(account));
                break;
            case Pending::Kind::barrier: outcome.result = PlazaKeyring::Result::ok; break;
            }
        } catch (...) {
            // One failed call is reported to its own waiter, and the loop goes on with the next
            // entry.
            outcome = Outcome{};
        }
        p->promise.addResult(outcome);
        p->promise.finish();
    }
    if (*alive) m_draining = false;
}
