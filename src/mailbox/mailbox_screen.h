// The Email screen's entry in the screen registry.
#pragma once

class PlazaScreenRegistry;

void registerMailScreen(PlazaScreenRegistry& registry);
