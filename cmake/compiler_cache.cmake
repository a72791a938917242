# Compiles through ccache when it is installed (PLAZA_CCACHE, on by default), for the main build
# and the fuzz build alike. Compiles that use a precompiled header are cached only with these
# sloppinesses; paths are made relative to the checkout (PLAZA_CHECKOUT) and the build folder is
# left out of the hash, so a fresh clone in another folder is served from the same cache.
option(PLAZA_CCACHE "Compile through ccache when it is installed" ON)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND PLAZA_CCACHE)
  find_program(ENV_PROGRAM env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    "${ENV_PROGRAM}"
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "CCACHE_BASEDIR=${PLAZA_CHECKOUT}"
    "CCACHE_NOHASHDIR=true"
    "${CCACHE_PROGRAM}")
endif()
