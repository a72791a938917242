// Saving the account's appearance choices: accent colour, text size, background.
#pragma once

#include "api/plaza_api.h"
#include "records/appearance_values.h"

// POST /api/appearance {accent[, only_if_unset: true]}: the accent the account now has, or none
// when the reply names no known accent.
QCoro::Task<std::optional<PlazaAccentColor>> setAccent(PlazaAPI& api, PlazaAccentColor accent, bool onlyIfUnset = false);
// POST /api/appearance {text_size}: the saved size, also written to the preference
// "plaza.textSize" once the service has accepted it.
QCoro::Task<PlazaTextSize> setTextSize(PlazaAPI& api, PlazaTextSize size);
// POST /api/appearance {background}: the saved background (unknown text gives automatic).
QCoro::Task<PlazaBackground> setAppearance(PlazaAPI& api, PlazaBackground background);
