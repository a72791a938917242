#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Wire format: one line, "open <address>\n" or "raise\n"; the primary answers "ok\n".
constexpr char kOpen[] = "open ";
constexpr char kRaise[] = "raise";
constexpr int kConnectMs = 2000;
constexpr int kReplyMs = 4000;
constexpr int kIdleMs = 5000;

bool isPlazaAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("quill-plaza");
}
}  // namespace

PlazaLocalSingleInstance::PlazaLocalSingleInstance(QString socketPath, QObject* parent)
    : PlazaSingleInstance(parent), m_path(std::move(socketPath)) {}

PlazaLocalSingleInstance::~PlazaLocalSingleInstance() {
    if (m_server) m_server->close();  // removes the socket file
    if (m_lockFd >= 0) ::close(m_lockFd);  // releases the lock
}

QString PlazaLocalSingleInstance::defaultSocketPath() { return socketPathIn(qEnvironmentVariable("XDG_RUNTIME_DIR")); }

QString PlazaLocalSingleInstance::socketPathIn(const QString& runtimeDir) {
    // The sign-in callback travels through this socket: a folder others can write to would let
    // them put their own listener in its place.
    QString dir = runtimeDir;
    if (dir.isEmpty() || !isPrivateFolder(dir)) {
        dir = QDir::temp().filePath(QStringLiteral("quill-plaza-%1").arg(::getuid()));
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
        if (!isPrivateFolder(dir)) return {};
    }
    return QDir(dir).filePath(QStringLiteral("quill-plaza.socket"));
}

bool PlazaLocalSingleInstance::isPrivateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PlazaLocalSingleInstance::becomePrimary() {
    if (m_server && m_server->isListening()) return true;
    // No safe place for the socket: this client runs on its own, without hand-offs.
    if (m_path.isEmpty()) return true;
    if (m_lockFd < 0) {
        const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // No lock file can be made here: a listening socket is then the only sign of a
            // running client.
            QLocalSocket probe;
            probe.connectToServer(m_path);
            if (probe.waitForConnected(500)) return false;
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;  // a live primary holds it
        } else {
            m_lockFd = fd;
        }
    }
    // We own the lock, so any socket file left here belongs to a client that is gone.
    QLocalServer::removeServer(m_path);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &PlazaLocalSingleInstance::accept);
    }
    // Even without a listening socket this process is the only client running; it just
    // cannot receive hand-offs.
    m_server->listen(m_path);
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
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectMs)) return false;
    // Only a client of this same user gets the address (it may carry a sign-in code).
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kConnectMs)) return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(kReplyMs)) break;
        reply += socket.readAll();
        if (reply.size() > 64) break;
    }
    socket.disconnectFromServer();
    return reply == "ok\n";
}

bool PlazaLocalSingleInstance::peerIsSameUser(qintptr descriptor) {
    if (descriptor < 0) return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

void PlazaLocalSingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void PlazaLocalSingleInstance::read(QLocalSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->read(maxMessageBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    // The limit holds for the line itself, however the bytes arrived.
    if ((end < 0 && buffer.size() > maxMessageBytes) || end + 1 > maxMessageBytes) {
        m_buffers.remove(socket);
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        socket->abort();
        return;
    }
    if (end < 0) return;
    const QByteArray line = buffer.left(end);
    m_buffers.remove(socket);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);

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
    socket->write(understood ? "ok\n" : "no\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!understood) return;
    if (address.isEmpty())
        emit activationRequested();
    else
        emit addressReceived(address);
}
