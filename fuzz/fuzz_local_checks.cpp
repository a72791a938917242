// Feeds arbitrary bytes to the checks that stand between hostile input and this computer: the
// reading of the quill-plaza:// callbacks a web page can open while a sign-in or a Google
// connection waits, the huddle's address and candidate checks (with this computer's own
// addresses), and the walk a save takes to its folder through a small tree of links, one of them
// another user's (when run as root). The first byte picks the check; the rest is its input.
#include "api/auth_callback.h"
#include "huddle/huddle_guard.h"
#include "platform/safe_save.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool oneLine(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
    return true;
}

void callbacks(const QString& text) {
    for (const QUrl& url : {QUrl(text, QUrl::StrictMode), QUrl(QStringLiteral("quill-plaza://auth?") + text, QUrl::StrictMode),
                            QUrl(QStringLiteral("quill-plaza://google-connected?") + text, QUrl::StrictMode)}) {
        const PlazaSignInCallback signIn = plazaReadSignInCallback(url);
        // Either a code to exchange or a text to show, never both, never neither.
        if (signIn.code.isEmpty() == signIn.browserText.isEmpty()) std::abort();
        if (!oneLine(signIn.browserText) || signIn.browserText.size() > 2 * 201) std::abort();
        if (signIn.code.size() > 2048) std::abort();
        for (const QChar c : signIn.code)
            if (c.unicode() < 0x21 || c.unicode() > 0x7e) std::abort();
        for (const QString& service : {QStringLiteral("mail"), QStringLiteral("calendar")}) {
            const PlazaGoogleCallback google = plazaReadGoogleCallback(url, service);
            if (google.confirms == !google.browserText.isEmpty()) std::abort();
            if (!oneLine(google.browserText)) std::abort();
            if (google.confirms && (url.host() != QLatin1String("google-connected") || plazaReadGoogleCallback(url, QStringLiteral("x")).confirms))
                std::abort();
        }
    }
}

void addresses(const QString& text) {
    const QStringList own{QStringLiteral("192.0.2.2"), QStringLiteral("fd00::2")};
    // A candidate whose address is one of this computer's own is never allowed, in any form.
    for (const QString& at : {text, QStringLiteral("192.0.2.2"), QStringLiteral("::ffff:192.0.2.2"), QStringLiteral("fd00::2")}) {
        if (at.split(u' ', Qt::SkipEmptyParts).size() != 1) continue;  // the address field alone
        const QString line = QStringLiteral("candidate:1 1 udp 1 ") + at + QStringLiteral(" 9 typ host");
        const bool allowed = plaza::huddle::candidateAllowed(line, own);
        if (allowed != plaza::huddle::candidateAllowed(line, own)) std::abort();
        if (allowed && plaza::huddle::refusedAddress(at, own)) std::abort();
        if (allowed && !plaza::huddle::candidateAllowed(line, {})) std::abort();
    }
    if (plaza::huddle::addressAllowed(text) != plaza::huddle::addressAllowed(text)) std::abort();
    const std::optional<QString> kept = plaza::huddle::acceptedDescription(text, own);
    if (kept && kept->size() > text.size()) std::abort();
}

// The tree a save walks: home/.ssh (the owner's), shared/Reports -> home/.ssh made by another
// user, shared/Mine -> home (the user's own), a loop, and folders.
struct Tree {
    QTemporaryDir dir;
    QString root;
    bool otherLink = false;
    QSet<QString> entries;
    Tree() : root(dir.path()) {
        QDir(root).mkpath(QStringLiteral("home/.ssh"));
        QDir(root).mkpath(QStringLiteral("shared/team"));
        const auto link = [this](const char* target, const char* at) {
            const QByteArray path = QFile::encodeName(root) + '/' + at;
            return ::symlink(target, path.constData()) == 0 ? path : QByteArray();
        };
        const QByteArray reports = link("../home/.ssh", "shared/Reports");
        otherLink = ::geteuid() == 0 && !reports.isEmpty() && ::lchown(reports.constData(), 65534, 65534) == 0;
        link("../home", "shared/Mine");
        link("Loop", "shared/Loop");
        link("/", "shared/Root");
        entries = list();
    }
    QSet<QString> list() const {
        QSet<QString> out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) out.insert(it.next());
        return out;
    }
};

void save(const QString& relative) {
    static const std::unique_ptr<Tree> tree = std::make_unique<Tree>();
    // Only names inside the tree's own folders (no way up and out, no way through the root link).
    if (relative.contains(QLatin1String("..")) || relative.contains(QLatin1String("Root")) || relative.contains(QChar(0))) return;
    const QString error = plazaSaveFile(tree->root + QStringLiteral("/shared/") + relative, "x");
    // Only the user's own link leads into home/.ssh: nothing lands there by way of another
    // user's.
    const QStringList landed = QDir(tree->root + QStringLiteral("/home/.ssh"))
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (tree->otherLink && !relative.contains(QLatin1String("Mine")) && !landed.isEmpty()) std::abort();
    if (!error.isEmpty() && !error.startsWith(QLatin1String("Could not save the file"))) std::abort();
    // Leave the tree as it was for the next input.
    for (const QString& path : tree->list())
        if (!tree->entries.contains(path)) {
            const QFileInfo info(path);
            if (info.isDir() && !info.isSymLink()) QDir(path).removeRecursively();
            else QFile::remove(path);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: callbacks(text); break;
    case 1: addresses(text); break;
    case 2: save(text); break;
    }
    return 0;
}
