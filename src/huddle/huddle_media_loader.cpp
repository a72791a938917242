/*
 * Resolves the media library's factory on first use, keeps that answer for the process, even a
 * null one, and builds the back end with it; no factory gives null.
 */
#include "huddle/huddle_media_loader.h"

#include "platform/plugin_library.h"

namespace {

PlazaCreateHuddleMedia resolveFactory() {
#ifdef PLAZA_HUDDLE_MEDIA_LIBRARY
    static PlazaCreateHuddleMedia factory =
        reinterpret_cast<PlazaCreateHuddleMedia>(plazaResolvePluginSymbol(PLAZA_HUDDLE_MEDIA_LIBRARY, "plaza_create_huddle_media"));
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
