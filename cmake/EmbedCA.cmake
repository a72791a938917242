# Writes OUT, a source file defining PlazaConfig::extraCAs (api/extra_ca.h) as the PEM text of
# IN (the extra certificate authorities trusted for the service host); an empty IN gives an
# empty text. OUT is rewritten only when its content changes. The text lives in this one file,
# so the rest of the client compiles the same whatever authority a checkout made.
if(IN STREQUAL "")
  set(_pem "")
elseif(NOT EXISTS "${IN}")
  message(FATAL_ERROR "PLAZA_EXTRA_CA_FILE ${IN} does not exist")
else()
  file(READ "${IN}" _pem)
  if(NOT _pem MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "PLAZA_EXTRA_CA_FILE ${IN} holds no PEM certificate")
  endif()
endif()
set(_content "// Generated at build time from PLAZA_EXTRA_CA_FILE; do not edit.\n#include \"api/extra_ca.h\"\n\nnamespace PlazaConfig {\nconst char extraCAs[] = R\"plazapem(${_pem})plazapem\";\n}\n")
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _content)
  file(WRITE "${OUT}" "${_content}")
endif()
