// The record sheet's customer profile page and the product boards screen.
#pragma once

class PlazaScreenRegistry;

void registerCustomerProfileScreen(PlazaScreenRegistry& registry);
void registerProductBoardsScreen(PlazaScreenRegistry& registry);
