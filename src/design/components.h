// Every design component in one include.
#pragma once

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/tones.h"
#include "design/widgets.h"
