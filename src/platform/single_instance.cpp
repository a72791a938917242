#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Wire format: one line, "open <address>\n" or "raise\n"; the primary answers "ok\n".
constexpr char kOpen[] = "open ";
constexpr char kRaise[] = "raise";
constexpr int kConnectMs = 2000;
constexpr int kReplyMs = 4000;
constexpr int kIdleMs = 5000;
// The most second launches held at once (each sends one short line), and how long the listener
// rests when the process is out of descriptors.
constexpr int kMaxPeers = 16;
constexpr int kOutOfDescriptorsPauseMs = 500;

bool isPlazaAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("quill-plaza");
}

// The socket's address; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Waits up to `ms` for `events` on `fd`.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events);
}

// A blocking connection to the listener at `path`, within kConnectMs; -1 when none answers.
int connectTo(const QString& path, int ms) {
    sockaddr_un address{};
    if (!socketAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int error = 0;
        socklen_t len = sizeof error;
        if ((errno != EINPROGRESS && errno != EAGAIN) || !waitFor(fd, POLLOUT, ms) ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes, int ms) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, ms)) return false;
        } else {
            return false;
        }
    }
    return true;
}
}  // namespace

// A second launch's connection: its descriptor, its partial line and its deadline.
struct PlazaLocalSingleInstance::Peer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    QByteArray buffer;
};

PlazaLocalSingleInstance::PlazaLocalSingleInstance(QString socketPath, QObject* parent)
    : PlazaSingleInstance(parent), m_path(std::move(socketPath)) {}

PlazaLocalSingleInstance::~PlazaLocalSingleInstance() {
    const QList<int> open = m_peers.keys();
    for (int fd : open) drop(fd);
    if (m_listenFd >= 0) {
        delete m_listening;
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_path).constData());  // the socket file goes with the listener
    }
    if (m_lockFd >= 0) ::close(m_lockFd);  // releases the lock
}

QString PlazaLocalSingleInstance::defaultSocketPath() { return socketPathIn(qEnvironmentVariable("XDG_RUNTIME_DIR")); }

QString PlazaLocalSingleInstance::socketPathIn(const QString& runtimeDir) {
    // The sign-in callback travels through this socket: a folder others can write to would let
    // them put their own listener in its place. The runtime folder first; else a folder of this
    // user's own in the temporary folder, unless another user made one of that name first (in a
    // shared /tmp anyone can); else one in the user's own cache folder, which nobody else can.
    if (!runtimeDir.isEmpty() && isPrivateFolder(runtimeDir))
        return QDir(runtimeDir).filePath(QStringLiteral("quill-plaza.socket"));
    const QString temporary = QDir::temp().filePath(QStringLiteral("quill-plaza-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(temporary).constData(), 0700);
    if (isPrivateFolder(temporary)) return QDir(temporary).filePath(QStringLiteral("quill-plaza.socket"));
    const QString cache = QDir::home().filePath(QStringLiteral(".cache"));
    const QString own = QDir(cache).filePath(QStringLiteral("quill-plaza-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own)) return QDir(own).filePath(QStringLiteral("quill-plaza.socket"));
    return {};
}

bool PlazaLocalSingleInstance::isPrivateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PlazaLocalSingleInstance::becomePrimary() {
    if (m_listenFd >= 0) return true;
    // No safe place for the socket: this client runs on its own, without hand-offs.
    if (m_path.isEmpty()) return true;
    if (m_lockFd < 0) {
        const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // No lock file can be made here: a listening socket is then the only sign of a
            // running client.
            const int probe = connectTo(m_path, 500);
            if (probe >= 0) {
                ::close(probe);
                return false;
            }
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;  // a live primary holds it
        } else {
            m_lockFd = fd;
        }
    }
    // We own the lock, so any socket file left here belongs to a client that is gone. Even
    // without a listening socket this process is the only client running; it just cannot
    // receive hand-offs.
    ::unlink(QFile::encodeName(m_path).constData());
    listen();
    return true;
}

bool PlazaLocalSingleInstance::listen() {
    sockaddr_un address{};
    if (!socketAddress(m_path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Owner only, from the moment it exists.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &PlazaLocalSingleInstance::accept);
    return true;
}

bool PlazaLocalSingleInstance::handOff(const QString& address) {
    QByteArray message;
    if (address.isEmpty()) {
        message = QByteArray(kRaise) + '\n';
    } else {
        if (!isPlazaAddress(address)) return false;
        message = QByteArray(kOpen) + address.toUtf8() + '\n';
        if (message.size() > maxMessageBytes) return false;
    }
    if (m_path.isEmpty()) return false;
    const int fd = connectTo(m_path, kConnectMs);
    if (fd < 0) return false;
    // Only a client of this same user gets the address (it may carry a sign-in code).
    bool ok = peerIsSameUser(fd) && writeAll(fd, message, kConnectMs);
    QByteArray reply;
    while (ok && !reply.contains('\n') && reply.size() <= 64) {
        if (!waitFor(fd, POLLIN, kReplyMs)) break;
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buf, n);
    }
    ::close(fd);
    return ok && reply == "ok\n";
}

bool PlazaLocalSingleInstance::peerIsSameUser(int descriptor) {
    if (descriptor < 0) return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

void PlazaLocalSingleInstance::accept() {
    for (;;) {
        // Enough held: the rest wait in the listen queue until one of these is done.
        if (m_peers.size() >= kMaxPeers) {
            m_listening->setEnabled(false);
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the connection stays pending and the socket readable, so
                // watching it again at once would spin. Rest, then try again.
                m_listening->setEnabled(false);
                QTimer::singleShot(kOutOfDescriptorsPauseMs, this, [this] { resumeListening(); });
            }
            return;  // EAGAIN: no more waiting; anything else: the next one is tried on its turn
        }
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* peer = new Peer;
        peer->fd = fd;
        peer->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer->notifier, &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        // A peer that never finishes its line is dropped.
        peer->idle = new QTimer(this);
        peer->idle->setSingleShot(true);
        connect(peer->idle, &QTimer::timeout, this, [this, fd] { drop(fd); });
        peer->idle->start(kIdleMs);
        m_peers.insert(fd, peer);
        read(fd);
    }
}

void PlazaLocalSingleInstance::drop(int fd) {
    Peer* peer = m_peers.take(fd);
    if (!peer) return;
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    peer->idle->stop();
    peer->idle->deleteLater();
    ::close(fd);
    delete peer;
    resumeListening();
}

void PlazaLocalSingleInstance::resumeListening() {
    if (m_listening && m_peers.size() < kMaxPeers) m_listening->setEnabled(true);
}

void PlazaLocalSingleInstance::read(int fd) {
    Peer* peer = m_peers.value(fd);
    if (!peer) return;
    QByteArray& buffer = peer->buffer;
    bool closed = false;
    while (buffer.size() <= maxMessageBytes && !buffer.contains('\n')) {
        char chunk[4096];
        const qsizetype room = std::min<qsizetype>(qsizetype(sizeof chunk), maxMessageBytes + 1 - buffer.size());
        const ssize_t n = ::recv(fd, chunk, size_t(room), 0);
        if (n > 0) {
            buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const qsizetype end = buffer.indexOf('\n');
    // The limit holds for the line itself, however the bytes arrived.
    if ((end < 0 && buffer.size() > maxMessageBytes) || end + 1 > maxMessageBytes) {
        drop(fd);
        return;
    }
    if (end < 0) {
        if (closed) drop(fd);  // the peer left without finishing its line
        return;
    }
    const QByteArray line = buffer.left(end);

    bool understood = true;
    QString address;
    if (line == kRaise) {
        // a plain second launch
    } else if (line.startsWith(kOpen)) {
        address = QString::fromUtf8(line.mid(qsizetype(sizeof kOpen) - 1));
        understood = isPlazaAddress(address);
    } else {
        understood = false;
    }
    (void)::send(fd, understood ? "ok\n" : "no\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
    if (!understood) return;
    if (address.isEmpty())
        emit activationRequested();
    else
        emit addressReceived(address);
}
