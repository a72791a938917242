/*
 * Saves bytes in two stages that share one open folder descriptor. The first walks a queue of path
 * names, moving the descriptor down a folder at a time and putting a link's target back on the
 * queue, until one name is left for the file. The second writes a temporary file through that
 * descriptor and renames it onto the name. Later steps use the descriptor and not the path text,
 * so renaming a parent folder midway cannot redirect the save.
 */
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most links one path may lead through, as the system counts them.
constexpr int kMaxLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes the descriptor held before, so the walk keeps just one folder open at a time.
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    // Gives up ownership: the destructor no longer closes the descriptor.
    int release() { return std::exchange(m_fd, -1); }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

QString systemError(int error) {
    return QStringLiteral("Could not save the file: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString displayName(const QByteArray& name) { return QFile::decodeName(name); }

// Adds the names of `path` to the front of `queue`, in order.
void prependNames(std::deque<QByteArray>& queue, const QByteArray& path) {
    const QList<QByteArray> names = path.split('/');
    // Pushing from the last name back keeps the order: "x/y" put before [c] gives [x, y, c]. Empty
    // names from doubled or leading slashes are left out.
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->isEmpty()) queue.push_front(*it);
}

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

}  // namespace

QString plazaSaveFile(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return systemError(ENOENT);
    QByteArray native = QFile::encodeName(path);
    // The system calls stop at a zero byte and would act on a shortened path.
    if (native.contains('\0')) return systemError(EINVAL);
    if (!native.startsWith('/')) native = QFile::encodeName(QDir::currentPath()) + '/' + native;
    // Has to be checked here, since splitting drops the final slash and "/home/docs/" would become
    // a file named "docs".
    if (native.endsWith('/')) return systemError(EISDIR);

    // The folder the file goes in, opened one name at a time, and the file's own name in it.
    std::deque<QByteArray> queue;
    prependNames(queue, native);
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return systemError(errno);
    QByteArray name;
    int links = 0;
    while (!queue.empty()) {
        const QByteArray step = queue.front();
        queue.pop_front();
        const bool last = queue.empty();
        if (step == ".") {
            if (last) return systemError(EISDIR);
            continue;
        }
        if (step == "..") {
            if (last) return systemError(EISDIR);
            // The argument is evaluated before reset() closes anything, so the current folder is
            // still open while its parent is looked up. After a link, this is the parent of the
            // folder really reached, not of the link.
            folder.reset(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder.valid()) return systemError(errno);
            continue;
        }
        struct stat entry {};
        if (::fstatat(folder.get(), step.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // Only the last name may be missing; a missing folder on the way is an error and is
            // not created.
            if (last && error == ENOENT) {  // a new file
                name = step;
                break;
            }
            return systemError(error);
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!trustedOwner(entry.st_uid)) {
                if (last)
                    return QStringLiteral("Could not save the file: “%1” is a link another user made. Choose another name.")
                        .arg(displayName(step));
                return QStringLiteral("Could not save the file: the folder “%1” is a link another user made. Choose another folder.")
                    .arg(displayName(step));
            }
            // Counted over the whole walk, so links that point at each other end here: the 40th is
            // followed, the 41st refused.
            if (++links > kMaxLinks) return systemError(ELOOP);
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t size = ::readlinkat(folder.get(), step.constData(), target.data(), target.size());
            if (size < 0) return systemError(errno);
            // readlinkat() cuts a long target without an error, so a full buffer may hold only
            // part of it and is refused.
            if (size == 0 || size >= target.size()) return systemError(ENOENT);
            target.truncate(size);
            if (target.startsWith('/')) {
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.valid()) return systemError(errno);
            }
            // A link that ends in "/" leads to a folder: its last name is no file.
            if (last && (target.endsWith('/') || target.endsWith("/.") || target.endsWith("/..") || target == "." || target == ".."))
                return systemError(EISDIR);
            // A relative target continues from the folder that holds the link. With /a/b linked to
            // "../x" and [c] still queued, the queue becomes [.., x, c] and the walk goes from /a
            // to /x/c.
            prependNames(queue, target);
            if (queue.empty()) return systemError(EISDIR);  // a link to "/"
            continue;
        }
        if (last) {
            if (S_ISDIR(entry.st_mode)) return systemError(EISDIR);
            name = step;
            break;
        }
        if (!S_ISDIR(entry.st_mode)) return systemError(ENOTDIR);
        // O_NOFOLLOW: a link put there since it was looked at is refused, not followed.
        folder.reset(::openat(folder.get(), step.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return systemError(errno);
    }
    if (name.isEmpty()) return systemError(EISDIR);

    // A new file beside it in that folder, then renamed onto the name there.
    QByteArray temporary;
    Descriptor file;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = '.' + name + '.';
        // The size less one leaves out the closing zero byte, so the index runs from 0 to 61.
        // "a.txt" gets a temporary name such as ".a.txt.k3Zq9B".
        for (int i = 0; i < 6; ++i) temporary += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        file.reset(::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // O_EXCL refuses a name already in use, and only that case is worth another try with new
        // letters.
        if (!file.valid() && errno != EEXIST) return systemError(errno);
    }
    if (!file.valid()) return systemError(EEXIST);
    // The error text is an argument, built from errno before this closes and unlinks, so the
    // cleanup cannot change the reported cause.
    const auto fail = [&](const QString& text) {
        file.reset();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return text;
    };
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) return fail(QStringLiteral("Could not save the file: its permissions could not be set."));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so it is reported as EIO; a short write goes round
        // the loop for the rest.
        if (n <= 0) return fail(systemError(n < 0 ? errno : EIO));
        written += n;
    }
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(file.get()) != 0) return fail(systemError(errno));
    // Released first, so that neither fail() nor the destructor closes the same number again.
    // close() can still report a write error, hence the check before the rename.
    if (::close(file.release()) != 0) return fail(systemError(errno));
    if (::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) return fail(systemError(errno));
    return {};
}
