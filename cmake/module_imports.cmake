# Writes the linker's dynamic list of a program that loads modules: the symbols the modules
# take from the program, so the program exports those and keeps every other symbol to itself.
#   cmake -DNM=<nm> -DMODULES=<a.so|b.so> -DOUT=<file> -P module_imports.cmake
string(REPLACE "|" ";" _modules "${MODULES}")
set(_symbols)
foreach(_module IN LISTS _modules)
  execute_process(COMMAND "${NM}" -D --undefined-only "${_module}"
    OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not read the imports of ${_module}")
  endif()
  string(REGEX MATCHALL "U [^\n]+" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    string(SUBSTRING "${_line}" 2 -1 _name)
    # Versioned names (name@VERSION) come from system libraries, never from the program.
    if(NOT _name MATCHES "@")
      list(APPEND _symbols "${_name}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _symbols)
list(SORT _symbols)
set(_text "{\n")
foreach(_name IN LISTS _symbols)
  string(APPEND _text "  \"${_name}\";\n")
endforeach()
# The list is never empty: the linker refuses an empty one.
string(APPEND _text "  \"main\";\n};\n")
file(WRITE "${OUT}.new" "${_text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
