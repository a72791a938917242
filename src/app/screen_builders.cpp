/*
 * Fills a screen registry with the shell's own entries: factories for the huddle bar and the
 * huddle invitation, and builders for the Brevane and overview pages. The registered lambdas
 * capture nothing; they take the API, the navigation, the engine and the parent from the request
 * they are called with. What they hand on to a widget for later use is mostly held through
 * QPointer and tested at the moment of use.
 */
#include "app/screen_builders.h"

#include "api/plaza_api.h"
#include "app/brevane_loader.h"
#include "app/workspace.h"
#include "huddle/huddle_overlay.h"
#include "huddle/native_huddle.h"
#include "screenkit/placeholder_screen.h"
#include "platform/url_opener.h"
#include "platform/platform.h"

#include <QDesktopServices>
#include <QPointer>
#include <QSettings>

void plazaRegisterShellScreens(PlazaScreenRegistry& registry) {
    // The huddle bar and invitation need the huddle library's engine; another engine gets none.
    registry.setHuddleBar([](const PlazaPlaceRequest& request) -> QWidget* {
        auto* engine = qobject_cast<NativeHuddle*>(request.huddle);
        if (!engine) return nullptr;
        QPointer<PlazaAPI> api(&request.api);
        // The id is looked up on each call, so the bar follows a change of session. With the API
        // object gone or nobody signed in it gets an empty string.
        return new NativeHuddleBar(
            *engine, [api] { return api && api->session() ? api->session()->id : QString(); }, request.parent);
    });
    registry.setHuddleInvitation([](const PlazaPlaceRequest& request) -> QWidget* {
        auto* engine = qobject_cast<NativeHuddle*>(request.huddle);
        if (!engine) return nullptr;
        QPointer<NativeHuddle> huddle(engine);
        QPointer<PlazaAPI> api(&request.api);
        QPointer<PlazaNavigation> navigation(&request.navigation);
        // Join joins the room's huddle, then opens the chat screen on that room.
        auto join = [huddle, api, navigation](const QString& roomID) {
            if (huddle) huddle->join(roomID, {});  // never throws; failures go to its notice
            // Stored before restartChat, so that the room is already in place when the chat starts
            // again. Without a session there is no key to store it under, and the chat restarts
            // all the same.
            if (api && api->session())
                QSettings().setValue(PlazaWorkspaceModel::lastRoomKey(api->session()->id), roomID);
            if (navigation) navigation->restartChat();
        };
        return new NativeHuddleInvitation(*engine, join, request.parent);
    });
    registry.setBuilder(PlazaScreenView::brevane, [](const PlazaScreenRequest& request) -> QWidget* {
        // Made on first use and kept until the process ends, so the reference given to the loader
        // stays valid after this builder returns.
        static PlazaDesktopUrlOpener desktop;
        return loadBrevaneScreen(request.api, request.urlOpener ? *request.urlOpener : desktop);
    });
    registry.setBuilder(PlazaScreenView::overview, [](const PlazaScreenRequest& request) -> QWidget* {
        const QUrl home = request.api.endpoint().homeURL;
        PlazaUrlOpener* opener = request.urlOpener;
        return new NativeOverviewPlaceholder([home, opener] {
            // Only the browser opens; the client stays on the overview.
            if (opener) opener->open(home);
            else QDesktopServices::openUrl(home);
        });
    });
}
