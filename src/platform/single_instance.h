// One running client per user: a local socket in the user's runtime folder (owner-only),
// guarded by an flock()ed lock file. The kernel drops the lock when its process ends, however
// it ends, so a crashed client's lock and socket never block the next start.
#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QString>

class QSocketNotifier;

class PlazaLocalSingleInstance : public PlazaSingleInstance {
    Q_OBJECT
public:
    // `socketPath` is a full path; the default lives in $XDG_RUNTIME_DIR.
    explicit PlazaLocalSingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~PlazaLocalSingleInstance() override;

    // The socket in $XDG_RUNTIME_DIR when that folder is private (see isPrivateFolder), else in
    // a private folder of this user's own under the temporary folder, else (when another user
    // made that folder first) in one under the user's own cache folder.
    static QString defaultSocketPath();
    static QString socketPathIn(const QString& runtimeDir);
    // True for a real folder (not a link) owned by this user that nobody else may write to.
    static bool isPrivateFolder(const QString& path);
    QString socketPath() const { return m_path; }

    bool becomePrimary() override;
    // Blocking (a few seconds at most): used before the event loop runs.
    bool handOff(const QString& address) override;

    // Longest message accepted from a second launch.
    static constexpr qsizetype maxMessageBytes = 16 * 1024;
    // Connections of second launches held now (at most a few; the rest wait to be accepted).
    int heldConnections() const { return int(m_peers.size()); }

private:
    struct Peer;
    void accept();
    void read(int fd);
    void drop(int fd);
    // Watches the listening socket again, unless as many connections as are held at once are.
    void resumeListening();
    bool listen();
    static bool peerIsSameUser(int descriptor);

    QString m_path;
    int m_lockFd = -1;    // held open (and locked) while this process is primary
    int m_listenFd = -1;  // the listening socket (plain POSIX: no network library at start-up)
    QSocketNotifier* m_listening = nullptr;
    QHash<int, Peer*> m_peers;  // connections of second launches, by descriptor
};
