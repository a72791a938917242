#include "app/owner_desk_wiring.h"

PlazaBooksDeskFactory plazaOwnerDeskFactory() { return {}; }
