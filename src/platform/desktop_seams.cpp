#include "platform/desktop_seams.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

namespace {
constexpr qsizetype kMaxNameBytes = 200;
}  // namespace

QString PlazaFileDialogs::safeFileName(const QString& proposed, const QString& fallback) {
    // The last component only: a name like "../../.bashrc" or "a\\b" keeps "bashrc" / "b".
    QString name = proposed;
    for (const QChar sep : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype at = name.lastIndexOf(sep);
        if (at >= 0) name = name.mid(at + 1);
    }
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        if (c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            clean.append(QLatin1Char('_'));
        else
            clean.append(c);
    }
    // Not hidden, not "." or "..": no leading dot, even behind spaces (". .bashrc").
    qsizetype lead = 0;
    while (lead < clean.size() && (clean[lead] == QLatin1Char('.') || clean[lead].isSpace())) ++lead;
    clean = clean.mid(lead).trimmed();
    // File systems count bytes (255 at most); keep well inside that, cut between whole
    // characters, and keep a short extension.
    if (clean.toUtf8().size() > kMaxNameBytes) {
        const QString suffix = QFileInfo(clean).suffix();
        const qsizetype suffixBytes = suffix.toUtf8().size();
        const bool keepSuffix = !suffix.isEmpty() && suffixBytes < 20;
        const QString stem = keepSuffix ? clean.left(clean.size() - suffix.size() - 1) : clean;
        const qsizetype budget = keepSuffix ? kMaxNameBytes - suffixBytes - 1 : kMaxNameBytes;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
        qsizetype end = 0;
        qsizetype bytes = 0;
        for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
            const qsizetype cost = QStringView(stem).mid(end, next - end).toUtf8().size();
            if (bytes + cost > budget) break;
            bytes += cost;
            end = next;
        }
        clean = stem.left(end).trimmed();
        if (keepSuffix && !clean.isEmpty()) clean += QLatin1Char('.') + suffix;
    }
    return clean.isEmpty() ? fallback : clean;
}

QString PlazaFileDialogs::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Could not save the file: %1").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not save the file: %1").arg(error);
    }
    if (!file.commit()) return QStringLiteral("Could not save the file: %1").arg(file.errorString());
    return {};
}

QStringList PlazaQtFileDialogs::chooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                           bool multiple) {
    if (multiple) return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
    const QString one = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    return one.isEmpty() ? QStringList{} : QStringList{one};
}

std::optional<QString> PlazaQtFileDialogs::chooseSaveLocation(QWidget* parent, const QString& title,
                                                              const QString& proposedName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString path = QFileDialog::getSaveFileName(parent, title, folder + QLatin1Char('/') + safeFileName(proposedName));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void PlazaSystemClipboard::setText(const QString& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

QString PlazaSystemClipboard::text() const {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}
