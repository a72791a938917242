// Libraries that carry a heavy module (the web engine, the media framework) are loaded when
// their feature is first used, so the module stays out of start-up.
#pragma once

#include <QtGlobal>

// The entry point `symbol` of the project library file `libraryFile` (for example
// "libplaza_brevane.so"), looked up beside the executable: ../lib in the build tree,
// ../lib/quill-plaza in an installation. The library stays loaded. Null when it cannot be loaded.
QFunctionPointer plazaResolvePluginSymbol(const char* libraryFile, const char* symbol);
