# Precompiled Qt headers for every project target: the heavy Qt headers are parsed once per
# target instead of once per file.
set(PLAZA_PCH_HEADERS
  <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
  <optional> <variant> <functional> <memory>)

# plaza_library(<name> DIR <dir> [DEPS <targets...>])
# One shared library per subsystem folder (shared, so a screen that pulls in a heavy module,
# like the web engine, can be loaded on first use and still share one copy of the rest); every .cpp/.h below the folder belongs to it,
# so adding a file never needs a CMake edit.
function(plaza_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)
  target_precompile_headers(${name} PRIVATE ${PLAZA_PCH_HEADERS})
  install(TARGETS ${name} LIBRARY DESTINATION lib/quill-plaza)
endfunction()
