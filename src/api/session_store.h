// NativeSessionStore: the session cookie value, kept in the user's keyring.
//
// The value is read from the keyring once at start (load(), which the application awaits
// before it restores the session) and kept in memory, so token() answers at once for every
// request. save() and clear() change the memory copy immediately and write through to the
// keyring; the keyring writes run one after another in the order they were asked for.
#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class NativeSessionStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "co.halvorn.quill-plaza.session";
    static constexpr const char* account = "plaza_session";

    explicit NativeSessionStore(PlazaKeyring& keyring, QObject* parent = nullptr);
    // A store under another keyring service name (tests against a real keyring).
    NativeSessionStore(PlazaKeyring& keyring, QString serviceName, QObject* parent = nullptr);
    ~NativeSessionStore() override;

    // Where the store notes whether the keyring holds a session of this client, so that a start
    // without one never opens the keyring: its library and its bus service cost memory and time
    // a signed-out window does not need. `read` gives what was noted (none: nothing noted yet,
    // so the keyring is read); `write` notes it after each read, save and clear.
    struct Hint {
        std::function<std::optional<bool>()> read;
        std::function<void(bool stored)> write;
    };
    void setHint(Hint hint) { m_hint = std::move(hint); }

    // Reads the stored value from the keyring into memory (again when called again). Never
    // fails: a keyring that does not answer, data that is not UTF-8, or a value holding control
    // characters reads as no stored value.
    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

    // The stored cookie value, or none.
    std::optional<QString> token() const { return m_token; }

    // Stores a new value. An empty value (or one holding control characters, which cannot
    // travel in a Cookie header) fails with PlazaAPIError::invalidResponse and changes
    // nothing; a keyring that refuses the write fails with NativeAuthError::keychain and
    // the previous value is kept.
    QCoro::Task<void> save(QString value);

    // Forgets the stored value. Never fails.
    void clear();

    // The keyring behind the store (the sign-out also removes other items of the user).
    PlazaKeyring& keyring() { return m_keyring; }

    // Resolves when every keyring write asked for so far has ended (tests, shutdown).
    QCoro::Task<void> flush();

signals:
    void tokenChanged();

private:
    struct Pending;
    QCoro::Task<PlazaKeyring::Result> enqueue(std::optional<QByteArray> write);
    QCoro::Task<void> drain();

    PlazaKeyring& m_keyring;
    QString m_service = QString::fromLatin1(service);
    std::optional<QString> m_token;
    bool m_loaded = false;
    quint64 m_generation = 0;
    QList<std::shared_ptr<Pending>> m_queue;
    bool m_draining = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Hint m_hint;
};
