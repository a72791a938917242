#include "app/brevane_loader.h"

#include "screenkit/placeholder_screen.h"

#include "platform/plugin_library.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's one context that every other OpenGL context of the process shares with. QtGui makes it
// when the application starts with Qt::AA_ShareOpenGLContexts, which the web engine needs;
// that would load the OpenGL driver (tens of megabytes) at every start-up for a screen most
// sessions never open, so the client makes it just before the web engine is loaded.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

#ifdef PLAZA_BREVANE_LIBRARY
void shareOpenGLContexts() {
    if (qt_gl_global_share_context()) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Kept for the life of the process, like the one QtGui would make.
    auto* context = new QOpenGLContext;
    if (!context->create()) {
        delete context;  // no OpenGL here (the offscreen platform): the web engine draws in software
        return;
    }
    qt_gl_set_global_share_context(context);
}
#endif

using CreateScreen = QWidget* (*)(PlazaAPI*, PlazaUrlOpener*, QWidget*);

CreateScreen resolveFactory() {
#ifdef PLAZA_BREVANE_LIBRARY
    static CreateScreen factory = [] {
        shareOpenGLContexts();
        return reinterpret_cast<CreateScreen>(plazaResolvePluginSymbol(PLAZA_BREVANE_LIBRARY, "plaza_create_brevane_screen"));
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
