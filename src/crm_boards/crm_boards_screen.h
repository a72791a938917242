// The CRM boards' entry in the screen registry.
#pragma once

class PlazaScreenRegistry;

void registerCRMBoardsScreen(PlazaScreenRegistry& registry);
