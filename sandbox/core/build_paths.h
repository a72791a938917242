// Folders of this checkout and of its build, fixed when the project is configured. They are
// compiled in one generated file (build_paths.cpp in the build folder) and nowhere else, so
// every other compile is the same in any clone and the compiler cache serves it there too.
#pragma once

#include <QString>

QString plazaSandboxDataDir();   // the sandbox's data (sandbox/data of the checkout)
QString plazaSandboxStateDir();  // the sandbox's certificate and state (PLAZA_SANDBOX_STATE_DIR)
QString plazaTestSourceDir();    // tests/ of the checkout
QString plazaTestCertDir();      // the test server's certificate, in the build folder
QString plazaTestBinDir();       // the build's programs (test helpers)
