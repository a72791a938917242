# Build settings shared by every target of the project, and the helpers that make targets.

# ---- warnings and sanitizers -------------------------------------------------------------
# Warnings are on everywhere; the test command (scripts/test) turns them into errors, so code
# that warns never lands, while a developer's own build keeps going.
option(PLAZA_WERROR "Treat compiler warnings as errors (on in the test command)" OFF)
# Aggregates are often built from their first members with defaults for the rest, so the
# missing-initialiser warning stays off.
add_compile_options(-Wall -Wextra -Wnarrowing -Wno-missing-field-initializers)
if(PLAZA_WERROR)
  add_compile_options(-Werror)
endif()

# PLAZA_SANITIZE=address,undefined builds everything with those sanitizers; any report fails
# the test that caused it (undefined behaviour aborts instead of going on).
set(PLAZA_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")
if(PLAZA_SANITIZE)
  add_compile_options(-fsanitize=${PLAZA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PLAZA_SANITIZE})
  # GCC's maybe-uninitialized analysis misreads the sanitizers' instrumentation (it flags
  # std::variant members of Qt strings that are always set); the plain build keeps the warning,
  # so the sanitizer build can keep warnings as errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  if(PLAZA_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# ---- unity builds --------------------------------------------------------------------------
# PLAZA_UNITY_BUILD compiles the .cpp files of every library, test program, benchmark and of the
# sandbox in batches (one compile includes up to PLAZA_UNITY_BATCH_SIZE files), so the headers
# and the precompiled header are read once per batch instead of once per file. Small batches
# keep the build parallel (a library of 40 files makes 5 compiles). Every file must still
# compile alone: the names a file keeps to itself (anonymous namespaces, static functions,
# macros) differ between the files of one target, and a file's macros are undefined at its end.
option(PLAZA_UNITY_BUILD "Compile each target's sources in batches (CMake unity builds)" OFF)
set(PLAZA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

# plaza_unity_build(<target>): batches the target's sources when PLAZA_UNITY_BUILD is on and the
# target compiles more than one file.
function(plaza_unity_build name)
  if(NOT PLAZA_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${name} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
  list(LENGTH _sources _count)
  if(_count GREATER 1)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PLAZA_UNITY_BATCH_SIZE})
    # GCC's subobject-linkage warning (a class with linkage holding a type of a file's anonymous
    # namespace, e.g. a coroutine frame) spares types defined in the file being compiled, but in
    # a batch every .cpp is an included file, so it fires on each of them. The build without
    # batches keeps the warning, so CI still makes the check.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    # A batch includes its files by absolute path, so __FILE__ (the tests' failure messages) would
    # name this checkout and a clone in another folder would miss the compiler cache; relative to
    # the checkout, as a file compiled alone through the cache has it.
    target_compile_options(${name} PRIVATE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  endif()
endfunction()

# ---- linking ------------------------------------------------------------------------------
# Relative relocations packed (DT_RELR): the loader reads a few kilobytes at start-up instead of
# 24 bytes for each pointer the program and its modules hold.
# Each function in a section of its own, so the client's link can place the functions that run
# at start-up side by side (cmake/startup_order.ld, written by scripts/startup-order).
add_compile_options(-ffunction-sections)
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" PLAZA_LINKER_PACKS_RELOCATIONS)
if(PLAZA_LINKER_PACKS_RELOCATIONS)
  add_link_options("LINKER:-z,pack-relative-relocs")
endif()

# ---- precompiled headers -----------------------------------------------------------------
# One precompiled header for every library (and the sandbox), one for every test program,
# each built once and reused (REUSE_FROM), instead of one ~400 MB header per target.
# A precompiled header is only valid for the flags it was made with: libraries are
# position-independent code, programs are position-independent executables, hence two.
set(PLAZA_PCH_HEADERS
  <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
  <QCoroTask> <optional> <variant> <functional> <memory>)
set(PLAZA_TEST_PCH_HEADERS ${PLAZA_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QtTest/QtTest>)

add_library(plaza_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(plaza_pch PRIVATE Qt6::Widgets Qt6::Network QCoro6::Core)
target_precompile_headers(plaza_pch PRIVATE ${PLAZA_PCH_HEADERS})
# The libraries keep inline functions private (see plaza_library); the header is made the same way.
target_compile_options(plaza_pch PRIVATE -fvisibility-inlines-hidden)

# plaza_use_pch(<target>): the library header for a library or object target.
function(plaza_use_pch name)
  # The header was made with these include paths and definitions; a user needs the same.
  target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Network QCoro6::Core)
  target_precompile_headers(${name} REUSE_FROM plaza_pch)
endfunction()

# plaza_library(<name> DIR <dir> [DEPS <targets...>] [NO_PCH] [MODULE])
# One library per subsystem folder; every .cpp/.h below the folder belongs to it, so adding a
# file never needs a CMake edit. NO_PCH for a library whose dependencies bring compile flags of
# their own (GStreamer's -pthread), which the shared header was not made with.
#
# Start-up: the libraries are static and linked into the client, so the loader resolves none
# of their symbols at start. MODULE is for a library carrying a heavy dependency (the web
# engine, the media framework, Qt Charts) that the client loads on first use: it is a shared
# library linked to that dependency only, never to the project's libraries, whose symbols it
# takes from the program that loads it (plaza_link_for_modules), so there is one copy of them
# and of their static state. A program linking a module directly gets its project libraries
# with it.
function(plaza_library name)
  cmake_parse_arguments(ARG "NO_PCH;MODULE" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  set(_own)
  set(_other)
  foreach(_dep IN LISTS ARG_DEPS)
    if(_dep MATCHES "^plaza_")
      list(APPEND _own ${_dep})
    else()
      list(APPEND _other ${_dep})
    endif()
  endforeach()
  # <name>_usage: what compiling against the library needs (include folders, the external
  # libraries' own requirements), without linking any project library.
  add_library(${name}_usage INTERFACE)
  target_include_directories(${name}_usage INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name}_usage INTERFACE ${_other} Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)
  foreach(_dep IN LISTS _own)
    target_link_libraries(${name}_usage INTERFACE ${_dep}_usage)
  endforeach()
  set_property(GLOBAL PROPERTY PLAZA_DEPS_${name} ${_own})
  if(ARG_MODULE)
    add_library(${name} SHARED ${_src})
    target_link_libraries(${name} PUBLIC ${name}_usage)
    target_link_libraries(${name} INTERFACE ${_own})
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    install(TARGETS ${name} LIBRARY DESTINATION lib/quill-plaza)
  else()
    add_library(${name} STATIC ${_src})
    target_link_libraries(${name} PUBLIC ${name}_usage ${_own})
    set_property(GLOBAL APPEND PROPERTY PLAZA_STATIC_LIBRARIES ${name})
  endif()
  if(NOT ARG_NO_PCH)
    plaza_use_pch(${name})
  endif()
  # Inline functions (templates and Qt's inlines emitted here) stay private to each module.
  target_compile_options(${name} PRIVATE -fvisibility-inlines-hidden)
  plaza_unity_build(${name})
endfunction()

# plaza_link_for_modules(<program> <modules...>): the program loads these modules (or links
# them): it carries every object of the project libraries they use, whether or not it calls
# them itself, and exports their symbols, so a module finds what it needs in the program.
function(plaza_link_for_modules program)
  set(_todo)
  foreach(_module IN LISTS ARGN)
    if(TARGET ${_module})
      add_dependencies(${program} ${_module})
      get_property(_deps GLOBAL PROPERTY PLAZA_DEPS_${_module})
      list(APPEND _todo ${_deps})
    endif()
  endforeach()
  set(_closure)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(NOT _lib IN_LIST _closure)
      list(APPEND _closure ${_lib})
      get_property(_deps GLOBAL PROPERTY PLAZA_DEPS_${_lib})
      list(APPEND _todo ${_deps})
    endif()
  endwhile()
  # The program exports only what the modules take from it (read from the built modules), so
  # the loader neither publishes nor searches the thousands of other symbols at start-up.
  set(_files)
  foreach(_module IN LISTS ARGN)
    if(TARGET ${_module})
      list(APPEND _files $<TARGET_FILE:${_module}>)
    endif()
  endforeach()
  string(JOIN "|" _joined ${_files})
  set(_list ${CMAKE_BINARY_DIR}/generated/${program}.imports)
  add_custom_command(OUTPUT ${_list}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DMODULES=${_joined}" -DOUT=${_list}
            -P ${CMAKE_SOURCE_DIR}/cmake/module_imports.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/module_imports.cmake
    COMMENT "Listing what ${program}'s modules take from it" VERBATIM)
  add_custom_target(${program}_imports DEPENDS ${_list})
  add_dependencies(${program} ${program}_imports)
  target_link_options(${program} PRIVATE "LINKER:--dynamic-list=${_list}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${_list})
  foreach(_lib IN LISTS _closure)
    # The objects themselves, not the archive: the linker takes every one of them, once.
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:${_lib}>)
    target_link_libraries(${program} PRIVATE ${_lib})
  endforeach()
endfunction()
