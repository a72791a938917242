/*
 * Shows file dialogs as coroutines, cleans proposed file names and reaches the system clipboard. A
 * choose call opens its dialog and suspends in FileDialogAnswer, which resumes it from the event
 * loop with the chosen paths or none. The Then variants wrap those coroutines for callers that
 * want a callback, and drop the result if the owning widget has gone by then.
 */
#include "platform/desktop_seams.h"

#include "platform/safe_save.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <coroutine>
#include <memory>

namespace {
constexpr qsizetype kMaxNameBytes = 200;
}  // namespace

QString PlazaFileDialogs::safeFileName(const QString& proposed, const QString& fallback) {
    // The last component only: a name like "../../.bashrc" or "a\\b" keeps "bashrc" / "b".
    QString name = proposed;
    // Both separators are cut on every platform: "a/b\c" leaves "c". A name that ends in a
    // separator leaves nothing and so gives the fallback.
    for (const QChar sep : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype at = name.lastIndexOf(sep);
        if (at >= 0) name = name.mid(at + 1);
    }
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        // Line breaks and invisible characters are dropped. Format characters include the
        // direction marks, which can make a name look different from what it is.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        // Windows file systems refuse these characters. Replacing them keeps the name readable:
        // "a:b?" becomes "a_b_".
        if (c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            clean.append(QLatin1Char('_'));
        else
            clean.append(c);
    }
    // Not hidden, not "." or "..": no leading dot, even behind spaces (". .bashrc").
    qsizetype lead = 0;
    while (lead < clean.size() && (clean[lead] == QLatin1Char('.') || clean[lead].isSpace())) ++lead;
    // Done after the loop above, because dropping an invisible character can bring a dot to the
    // front.
    clean = clean.mid(lead).trimmed();
    // File systems count bytes (255 at most); keep well inside that, cut between whole
    // characters, and keep a short extension.
    if (clean.toUtf8().size() > kMaxNameBytes) {
        const QString suffix = QFileInfo(clean).suffix();
        const qsizetype suffixBytes = suffix.toUtf8().size();
        // A suffix of 20 bytes or more is more likely text after a dot than a file type, so it is
        // cut along with the rest.
        const bool keepSuffix = !suffix.isEmpty() && suffixBytes < 20;
        const QString stem = keepSuffix ? clean.left(clean.size() - suffix.size() - 1) : clean;
        // The 1 stands for the dot: with "pdf" the stem may take 200 - 3 - 1 = 196 bytes.
        const qsizetype budget = keepSuffix ? kMaxNameBytes - suffixBytes - 1 : kMaxNameBytes;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
        qsizetype end = 0;
        qsizetype bytes = 0;
        // The finder gives -1 past the end, which stops the loop. Whole graphemes are counted, so
        // an accent is not parted from its letter: of characters of 3 bytes each, 65 fit into 196
        // bytes.
        for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
            const qsizetype cost = QStringView(stem).mid(end, next - end).toUtf8().size();
            if (bytes + cost > budget) break;
            bytes += cost;
            end = next;
        }
        clean = stem.left(end).trimmed();
        // With an empty stem the suffix is left off too; otherwise the result would be a hidden
        // name such as ".pdf".
        if (keepSuffix && !clean.isEmpty()) clean += QLatin1Char('.') + suffix;
    }
    // The fallback is returned as given, without the steps above.
    return clean.isEmpty() ? fallback : clean;
}

QString PlazaFileDialogs::writeFile(const QString& path, const QByteArray& bytes) { return plazaSaveFile(path, bytes); }

namespace {

// Waits for a file dialog opened window-modal (no nested event loop). The coroutine resumes from
// the event loop once the dialog has finished, or once it was deleted with its parent (then it
// answers none).
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QFileDialog* dialog) : m_dialog(dialog) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Closing the dialog fires finished and later destroyed, since it deletes itself. A
        // coroutine may be resumed only once per suspension, so both handlers share this flag.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiting, resumed] {
            if (*resumed) return;
            *resumed = true;
            // Queued, so the coroutine does not run inside the dialog's own signal or destructor.
            QMetaObject::invokeMethod(qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        // Points into this awaiter, which lives in the suspended coroutine's frame and so stays
        // valid until the resume.
        std::optional<QStringList>* answer = &m_answer;
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, [dialog = m_dialog, answer, resume](int result) {
            // The paths are read here, while the dialog still exists; by the time the coroutine
            // goes on it may be deleted. A cancelled dialog leaves the answer empty.
            if (result == QDialog::Accepted) *answer = dialog->selectedFiles();
            resume();
        });
        QObject::connect(m_dialog, &QObject::destroyed, qApp, [resume] { resume(); });
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Returns at once. The connections above must be in place before it, or an early finish
        // would be missed and the coroutine would never go on.
        m_dialog->open();
    }
    std::optional<QStringList> await_resume() { return std::move(m_answer); }

private:
    QFileDialog* m_dialog;
    std::optional<QStringList> m_answer;
};

}  // namespace

QCoro::Task<QStringList> PlazaQtFileDialogs::chooseFiles(QWidget* parent, QString title, QString filter, bool multiple) {
    auto* dialog = new QFileDialog(parent, title, QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const std::optional<QStringList> chosen = co_await FileDialogAnswer(dialog);
    // Cancelling and losing the dialog look the same to the caller: an empty list.
    co_return chosen.value_or(QStringList{});
}

QCoro::Task<std::optional<QString>> PlazaQtFileDialogs::chooseSaveLocation(QWidget* parent, QString title, QString proposedName,
                                                                           QString filter, PlazaSaveFolder where) {
    const QString folder = QStandardPaths::writableLocation(
        where == PlazaSaveFolder::documents ? QStandardPaths::DocumentsLocation : QStandardPaths::DownloadLocation);
    auto* dialog = new QFileDialog(parent, title, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // selectFile would follow a path in the name to another folder; the cleaned name has none, so
    // the dialog stays in the chosen folder.
    dialog->selectFile(safeFileName(proposedName));
    const QString suffix = QFileInfo(proposedName).suffix();
    // Added when the user types a name without an extension: with "x.pdf" proposed, "report"
    // becomes "report.pdf".
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
    const std::optional<QStringList> chosen = co_await FileDialogAnswer(dialog);
    if (!chosen || chosen->isEmpty() || chosen->first().isEmpty()) co_return std::nullopt;
    co_return chosen->first();
}

void PlazaFileDialogs::chooseFilesThen(PlazaFileDialogs& dialogs, QWidget* parent, const QString& title,
                                       const QString& filter, bool multiple, std::function<void(QStringList)> then) {
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the lambda at the end of
    // this statement. The dialogs object is held by reference and must outlive the open dialog.
    [](PlazaFileDialogs& d, QPointer<QWidget> owner, QString t, QString f, bool m,
       std::function<void(QStringList)> done) -> QCoro::Task<void> {
        const QStringList files = co_await d.chooseFiles(owner, t, f, m);
        // The owner is checked after the wait, as it may have been deleted while the dialog was
        // open. The callback is not called on cancel, so it must not be relied on for clean-up.
        if (owner && !files.isEmpty() && done) done(files);
    }(dialogs, parent, title, filter, multiple, std::move(then));
}

void PlazaFileDialogs::chooseSaveLocationThen(PlazaFileDialogs& dialogs, QWidget* parent, const QString& title,
                                              const QString& proposedName, const QString& filter, PlazaSaveFolder folder,
                                              std::function<void(QString)> then) {
    [](PlazaFileDialogs& d, QPointer<QWidget> owner, QString t, QString name, QString f, PlazaSaveFolder where,
       std::function<void(QString)> done) -> QCoro::Task<void> {
        const std::optional<QString> path = co_await d.chooseSaveLocation(owner, t, name, f, where);
        // A cancelled save ends here without a word to the caller, just as with chooseFilesThen.
        if (owner && path && done) done(*path);
    }(dialogs, parent, title, proposedName, filter, folder, std::move(then));
}

void PlazaSystemClipboard::setText(const QString& text) {
    // Without a clipboard the text is dropped silently, and reading gives an empty string.
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

QString PlazaSystemClipboard::text() const {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}
