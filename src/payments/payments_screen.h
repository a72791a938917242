// The payment screens' entries in the screen registry: the money home and the payment desk.
#pragma once

class PlazaScreenRegistry;

void registerPaymentsScreens(PlazaScreenRegistry& registry);
