// The appearance saves of the Settings window bound to the API client's appearance
// operations (api/appearance.h). Header-only so the design library builds before those
// operations are in the tree; the application includes it where it opens Settings.
#pragma once

#include "design/settings_services.h"

#if __has_include("api/appearance.h")
#include "api/appearance.h"

inline PlazaAppearanceSaver plazaAppearanceSaver(PlazaAPI& api) {
    PlazaAppearanceSaver saver;
    saver.saveBackground = [&api](PlazaBackground background) { return setAppearance(api, background); };
    saver.saveAccent = [&api](PlazaAccentColor accent) { return setAccent(api, accent, false); };
    saver.saveTextSize = [&api](PlazaTextSize size) { return setTextSize(api, size); };
    saver.holds = &api.holds();
    saver.readSession = [&api] { return api.refreshSession(); };
    return saver;
}
#define PLAZA_HAS_APPEARANCE_SAVER 1
#endif
