// The work plan's and the calendar's entries in the screen registry.
#pragma once

class PlazaScreenRegistry;

void registerWorkPlanScreens(PlazaScreenRegistry& registry);
