# Checks that a binary of a Release build carries no debug sections and no
# symbol table beyond what linking to it needs (the dynamic symbols of a
# shared library, the export table of a DLL), and that its symbols are kept
# in FILE.debug beside it, which the binary names in .gnu_debuglink.
# objdump of the binary's format (ELF or PE) does the reading.
#
#   cmake -DOBJDUMP=objdump -DFILE=libPellora2.so.1.1.0 -P check_stripped.cmake
function(dump out)
  execute_process(COMMAND ${OBJDUMP} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} ${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(problems)
dump(sections -h "${FILE}")
string(REGEX MATCHALL "[ \t]\\.z?debug[_a-z]*" debug_sections "${sections}")
if(debug_sections)
  list(JOIN debug_sections "," names)
  list(APPEND problems "debug sections:${names}")
endif()
if(NOT sections MATCHES "\\.gnu_debuglink")
  list(APPEND problems "no .gnu_debuglink naming the symbols file")
endif()
dump(symbols -t "${FILE}")
if(NOT symbols MATCHES "no symbols")
  list(APPEND problems "a symbol table (objdump -t lists symbols)")
endif()
if(NOT EXISTS "${FILE}.debug")
  list(APPEND problems "no symbols file ${FILE}.debug")
else()
  dump(kept -t "${FILE}.debug")
  if(kept MATCHES "no symbols")
    list(APPEND problems "${FILE}.debug holds no symbols")
  endif()
endif()

file(SIZE "${FILE}" size)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${FILE} (${size} bytes) is not stripped:\n  ${text}")
endif()
file(SIZE "${FILE}.debug" debug_size)
message(STATUS "${FILE}: ${size} bytes, stripped; symbols in ${FILE}.debug (${debug_size} bytes)")
