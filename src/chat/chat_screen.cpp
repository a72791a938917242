/*
 * Connects the chat page and the new-conversation sheet to the screen registry by storing one
 * builder for each. The builders run later, when a screen is requested, and pass that request's
 * services on to the widget they create.
 */
#include "chat/chat_screen.h"

#include "chat/chat_new_conversation.h"
#include "chat/chat_view.h"
#include "design/settings_services.h"
#include "screenkit/screen_registry.h"

// The page reads the router's hand-offs (pending draft and search) when it appears, marks
// rooms read only while the window is active, and opens the agent from its agent row.
void registerChatScreen(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::chat, [](const PlazaScreenRequest& request) -> QWidget* {
        // The callbacks below keep this pointer and run long after the builder returns, so the
        // actions object must outlive the view.
        const PlazaRouterActions* actions = &request.actions;
        NativeChatView::Services services;
        services.huddle = request.huddle;
        services.files = request.files;
        services.clipboard = request.clipboard;
        services.urls = request.urlOpener;
        services.signedOut = request.signedOut;
        services.canMarkRead = [actions] { return actions->mayMarkRead(); };
        services.takeDraft = [actions] { return actions->takeDraft(); };
        services.takeSearch = [actions] { return actions->takeSearch(); };
        services.openAgent = [actions] { actions->openAgent(); };
        services.allowAlerts = [] {
            // The status is read after the request, and anything other than authorized is reported
            // as false.
            const PlazaAlertPermission alerts = PlazaAlertPermission::desktop();
            alerts.request();
            return alerts.status() == PlazaAlertStatus::authorized;
        };
        // No parent is given here, unlike the sheet below, so whoever receives the view has to
        // place it.
        return new NativeChatView(request.api, std::move(services));
    });
    registry.setNewConversationSheet(
        [](PlazaNewConversationKind kind, std::function<void()> close, const PlazaPlaceRequest& request) -> QWidget* {
            // Every kind other than dm opens the sheet in channel mode.
            const auto mode = kind == PlazaNewConversationKind::dm ? PlazaNewConversationModel::Mode::dm
                                                                   : PlazaNewConversationModel::Mode::channel;
            return new NativeNewConversationSheet(mode, request.api, request.navigation, request.signedOut, std::move(close),
                                                  request.parent);
        });
}
