// The screens the shell itself provides (the embedded Brevane workspace, loaded on first use,
// and the work overview placeholder).
#pragma once

#include "screenkit/screen_registry.h"


// Registers the shell's own screens (Brevane, the overview placeholder).
void plazaRegisterShellScreens(PlazaScreenRegistry& registry);
