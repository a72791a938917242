// The extra certificate authorities trusted for the service host (PEM text, empty for none),
// compiled in from PLAZA_EXTRA_CA_FILE by a file the build generates (plaza_extra_ca.cpp).
#pragma once

namespace PlazaConfig {
extern const char extraCAs[];
}
