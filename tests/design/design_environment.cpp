// Every design test runs with its own preferences file, never the user's.
#include "support/private_preferences.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);
}  // namespace
