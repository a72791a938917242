// The company screens: the company home (procedures, thought board, HR) and the company
// settings screen.
#pragma once

class PlazaScreenRegistry;

void registerCompanyScreens(PlazaScreenRegistry& registry);
