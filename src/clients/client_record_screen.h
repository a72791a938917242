// The record sheet's full client record page and the market scans screen.
#pragma once

class PlazaScreenRegistry;

void registerClientRecordScreen(PlazaScreenRegistry& registry);
