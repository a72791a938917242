#include "huddle/huddle_media_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

PlazaCreateHuddleMedia resolveFactory() {
#ifdef PLAZA_HUDDLE_MEDIA_LIBRARY
    static PlazaCreateHuddleMedia factory = []() -> PlazaCreateHuddleMedia {
        const QDir bin(QCoreApplication::applicationDirPath());
        // The build tree keeps libraries in ../lib, an installation in ../lib/quill-plaza.
        for (const QString& dir : {bin.filePath(QStringLiteral("../lib")), bin.filePath(QStringLiteral("../lib/quill-plaza"))}) {
            QLibrary library(QDir(dir).filePath(QStringLiteral(PLAZA_HUDDLE_MEDIA_LIBRARY)));
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (auto f = reinterpret_cast<PlazaCreateHuddleMedia>(library.resolve("plaza_create_huddle_media"))) return f;
        }
        return nullptr;
    }();
    return factory;
#else
    return nullptr;
#endif
}

}  // namespace

HuddleMedia* loadHuddleMedia(QObject* parent, HuddleMediaOptions options) {
    if (PlazaCreateHuddleMedia create = resolveFactory()) return create(&options, parent);
    return nullptr;
}
