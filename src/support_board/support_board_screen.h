// The support board's entry in the screen registry.
#pragma once

#include "screenkit/deployment.h"
#include "screenkit/portals_pane.h"

class PlazaScreenRegistry;

// `websites` are the hosted websites its Websites tab lists; `portals` builds the Portals tab's
// pane (empty: the tab shows a placeholder).
void registerSupportBoardScreen(PlazaScreenRegistry& registry, QList<PlazaHostedWebsite> websites,
                                PlazaPortalsPaneBuilder portals);
