#include "platform/desktop_seams.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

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
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
        if (c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            clean.append(QLatin1Char('_'));
        else
            clean.append(c);
    }
    clean = clean.trimmed();
    // Not hidden, not "." or "..".
    while (clean.startsWith(QLatin1Char('.'))) clean.remove(0, 1);
    clean = clean.trimmed();
    if (clean.size() > 200) {
        const QString suffix = QFileInfo(clean).suffix();
        const qsizetype keep = suffix.size() < 20 ? 200 - suffix.size() - 1 : 200;
        clean = suffix.size() < 20 ? clean.left(keep) + QLatin1Char('.') + suffix : clean.left(200);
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
