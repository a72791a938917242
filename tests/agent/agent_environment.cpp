// Every agent test runs with its own preferences file (run mode, panel flag), never the user's.
#include "support/private_preferences.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);
}  // namespace
