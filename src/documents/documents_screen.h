// The documents screen's entry in the screen registry.
#pragma once

#include "documents/documents_home_view.h"

class PlazaScreenRegistry;

// Builds the documents home for the route's document kind. `sheets` are the worksheet builder
// (the proposal builder) and the invoice sheet, which other libraries own.
void registerDocumentsScreen(PlazaScreenRegistry& registry, PlazaDocumentsSheets sheets);
