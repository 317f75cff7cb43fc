# Checks the PE tables of Pellora2.dll with objdump -p: a DLL for 32-bit x86
# (ARCH i686, the default) or x86-64 (ARCH x86_64) whose export table holds
# exactly the twelve names at their ordinals, and which imports from
# KERNEL32.dll and msvcrt.dll only.
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DLIBRARY=Pellora2.dll [-DARCH=i686] -P check_pe.cmake
set(expected_exports
  "1 WikiToHtml" "2 DecryptSessionId" "3 EncryptSessionId"
  "4 AESDecrypt" "5 AESEncrypt" "6 InitWikiPage" "7 WikiToHtmlSized"
  "8 WikiToHtmlConfigured" "9 EncryptSessionIdWith" "10 DecryptSessionIdWith"
  "11 Utf8ToWindows1252Sized" "12 Windows1252ToUtf8Sized")
set(expected_imports KERNEL32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${err}")
endif()

set(problems)
if(ARCH STREQUAL "x86_64")
  if(NOT dump MATCHES "file format pei-x86-64")
    list(APPEND problems "not an x86-64 PE file")
  endif()
elseif(NOT dump MATCHES "file format pei-i386")
  list(APPEND problems "not a 32-bit x86 PE file")
endif()
if(NOT dump MATCHES "\nCharacteristics 0x[0-9a-fA-F]+\n(\t[^\n]*\n)*\tDLL\n")
  list(APPEND problems "not marked as a DLL")
endif()

# Export Address Table entries (also counts exports by ordinal only).
if(dump MATCHES "Export Address Table -- Ordinal Base ([0-9]+)")
  set(base ${CMAKE_MATCH_1})
else()
  list(APPEND problems "no export table")
  set(base 0)
endif()
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\]" addresses "${dump}")
list(LENGTH addresses address_count)
list(LENGTH expected_exports expected_count)
if(NOT address_count EQUAL expected_count)
  list(APPEND problems "${address_count} entries in the export address table, expected ${expected_count}")
endif()

# The name table. Older objdump prints each name's index into the address
# table, newer ones the ordinal and the base in the heading.
set(exports)
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n([^\n]+\n)*" name_table "${dump}")
set(index_is_ordinal OFF)
if(name_table MATCHES "^\\[Ordinal/Name Pointer\\] Table -- Ordinal Base")
  set(index_is_ordinal ON)
endif()
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" name_lines "${name_table}")
foreach(line IN LISTS name_lines)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)$" _ "${line}")
  set(number ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" name)
  if(NOT index_is_ordinal)
    math(EXPR number "${number} + ${base}")
  endif()
  list(APPEND exports "${number} ${name}")
endforeach()
list(SORT exports COMPARE NATURAL)
if(NOT exports STREQUAL expected_exports)
  list(JOIN expected_exports ", " want)
  list(JOIN exports ", " got)
  list(APPEND problems "exports differ\n  expected: ${want}\n  found:    ${got}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imports ${name})
endforeach()
list(SORT imports CASE INSENSITIVE)
if(NOT imports STREQUAL expected_imports)
  list(JOIN expected_imports ", " want)
  list(JOIN imports ", " got)
  list(APPEND problems "imports differ\n  expected: ${want}\n  found:    ${got}")
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${LIBRARY}:\n${text}")
endif()
list(JOIN exports ", " exports)
list(JOIN imports ", " imports)
message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imports}")
