#include "app/brevane_loader.h"

#include "screenkit/placeholder_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using CreateScreen = QWidget* (*)(PlazaAPI*, PlazaUrlOpener*, QWidget*);

CreateScreen resolveFactory() {
#ifdef PLAZA_BREVANE_LIBRARY
    static CreateScreen factory = [] () -> CreateScreen {
        const QDir bin(QCoreApplication::applicationDirPath());
        // The build tree keeps libraries in ../lib, an installation in ../lib/quill-plaza.
        for (const QString& dir : {bin.filePath(QStringLiteral("../lib")), bin.filePath(QStringLiteral("../lib/quill-plaza"))}) {
            QLibrary library(QDir(dir).filePath(QStringLiteral(PLAZA_BREVANE_LIBRARY)));
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (auto f = reinterpret_cast<CreateScreen>(library.resolve("plaza_create_brevane_screen"))) return f;
        }
        return nullptr;
    }();
    return factory;
#else
    return nullptr;
#endif
}

}  // namespace

QWidget* loadBrevaneScreen(PlazaAPI& api, PlazaUrlOpener& urls, QWidget* parent) {
    if (CreateScreen create = resolveFactory())
        if (QWidget* screen = create(&api, &urls, parent)) return screen;
    auto* page = new PlazaPlaceholderScreen(QStringLiteral("Brevane isn't available on this computer."));
    page->setParent(parent);
    return page;
}
