# Checks that the shared library exports exactly the library's C functions
# and the functions of its C++ interface (pellora.hpp), and nothing else: no
# internal function and no instantiation of a standard library template.
# C++ symbols are compared by their qualified names (nm -C, without the
# parameter list and ABI tags); overloads and constructor variants share one.
set(expected_c AESDecrypt AESEncrypt DecryptSessionId DecryptSessionIdWith EncryptSessionId
    EncryptSessionIdWith InitWikiPage Utf8ToWindows1252Sized WikiToHtml WikiToHtmlConfigured
    WikiToHtmlSized Windows1252ToUtf8Sized)
set(expected_cxx
  pellora::Configuration::FromRecord
  pellora::Configuration::ToRecord
  pellora::ConvertPage
  pellora::ConvertPageUtf8
  pellora::Converter::Convert
  pellora::Converter::ConvertInto
  pellora::Converter::Converter
  pellora::DecryptSessionNumbers
  pellora::DecryptSessionRecord
  pellora::DecryptText
  pellora::DecryptTextUtf8
  pellora::EncryptSessionNumbers
  pellora::EncryptSessionRecord
  pellora::EncryptText
  pellora::EncryptTextUtf8
  pellora::EscapeHtml
  pellora::ParseInteger
  pellora::SanitiseUtf8
  pellora::Utf8PageToWindows1252
  pellora::Utf8ToWindows1252
  pellora::Version
  pellora::Windows1252ToUtf8)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found_c)
set(found_cxx)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "^_(init|fini)$|^_edata$|^_end$|^__bss_start$")
      continue()
    endif()
    if(name MATCHES "[(: <]")
      # A C++ name: keep the qualified name before the parameters.
      string(REGEX REPLACE "\\(.*$" "" name "${name}")
      string(REGEX REPLACE "\\[abi:[^]]*\\]" "" name "${name}")
      list(APPEND found_cxx "${name}")
    else()
      list(APPEND found_c "${name}")
    endif()
  endif()
endforeach()
list(SORT found_c)
list(REMOVE_DUPLICATES found_cxx)
list(SORT found_cxx)
if(NOT found_c STREQUAL expected_c)
  message(FATAL_ERROR "exported C symbols differ\n  expected: ${expected_c}\n  found:    ${found_c}")
endif()
if(NOT found_cxx STREQUAL expected_cxx)
  message(FATAL_ERROR "exported C++ symbols differ\n  expected: ${expected_cxx}\n  found:    ${found_cxx}")
endif()
message(STATUS "exports: ${found_c}; ${found_cxx}")
