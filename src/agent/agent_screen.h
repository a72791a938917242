// The agent's entries in the screen registry: the agent page and the assistant panel that
// stands beside every page.
#pragma once

class PlazaScreenRegistry;

void registerAgentScreen(PlazaScreenRegistry& registry);
