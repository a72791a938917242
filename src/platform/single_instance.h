// One running client per user: a local socket in the user's runtime folder (owner-only),
// guarded by a lock file so a crashed client's socket never blocks the next start.
#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QLockFile>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

class PlazaLocalSingleInstance : public PlazaSingleInstance {
    Q_OBJECT
public:
    // `socketPath` is a full path; the default lives in $XDG_RUNTIME_DIR.
    explicit PlazaLocalSingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~PlazaLocalSingleInstance() override;

    static QString defaultSocketPath();
    QString socketPath() const { return m_path; }

    bool becomePrimary() override;
    // Blocking (a few seconds at most): used before the event loop runs.
    bool handOff(const QString& address) override;

    // Longest message accepted from a second launch.
    static constexpr qsizetype maxMessageBytes = 16 * 1024;

private:
    void accept();
    void read(QLocalSocket* socket);
    static bool peerIsSameUser(QLocalSocket* socket);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;  // partial lines per connection
};
