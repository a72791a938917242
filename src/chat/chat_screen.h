// Registers the team chat page (and the workspace's new-conversation sheet).
#pragma once

class PlazaScreenRegistry;

void registerChatScreen(PlazaScreenRegistry& registry);
