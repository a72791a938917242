#include "app/brevane_loader.h"

#include "screenkit/placeholder_screen.h"

#include "platform/plugin_library.h"

namespace {

using CreateScreen = QWidget* (*)(PlazaAPI*, PlazaUrlOpener*, QWidget*);

CreateScreen resolveFactory() {
#ifdef PLAZA_BREVANE_LIBRARY
    static CreateScreen factory =
        reinterpret_cast<CreateScreen>(plazaResolvePluginSymbol(PLAZA_BREVANE_LIBRARY, "plaza_create_brevane_screen"));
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
