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
  if(PLAZA_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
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

# plaza_library(<name> DIR <dir> [DEPS <targets...>] [NO_PCH])
# One shared library per subsystem folder (shared, so a screen that pulls in a heavy module,
# like the web engine, can be loaded on first use and still share one copy of the rest); every .cpp/.h below the folder belongs to it,
# so adding a file never needs a CMake edit. NO_PCH for a library whose dependencies bring
# compile flags of their own (GStreamer's -pthread), which the shared header was not made with.
function(plaza_library name)
  cmake_parse_arguments(ARG "NO_PCH" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)
  if(NOT ARG_NO_PCH)
    plaza_use_pch(${name})
  endif()
  # Start-up: calls inside a library bind within it when it is linked, and inline functions
  # (templates and Qt's inlines emitted here) stay private to it, so the loader resolves far
  # fewer symbols across the client's libraries.
  target_compile_options(${name} PRIVATE -fvisibility-inlines-hidden)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  install(TARGETS ${name} LIBRARY DESTINATION lib/quill-plaza)
endfunction()
