/*
 * Tries the two folders in order and returns the first symbol found; resolve() loads the library
 * itself, so a file that is missing or lacks the symbol just moves the search on.
 */
#include "platform/plugin_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QFunctionPointer plazaResolvePluginSymbol(const char* libraryFile, const char* symbol) {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& dir : {bin.filePath(QStringLiteral("../lib")), bin.filePath(QStringLiteral("../lib/quill-plaza"))}) {
        QLibrary library(QDir(dir).filePath(QString::fromUtf8(libraryFile)));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (QFunctionPointer f = library.resolve(symbol)) return f;
    }
    return nullptr;
}
