# Windows parts of Pellora2.dll: the export table from the module-definition
# file, the entry point and the version resource. Included from the top-level
# CMakeLists.txt when building for Windows.
enable_language(RC)

# Version numbers as the resource compiler wants them: four numbers with
# commas.
function(pellora_rc_version out version)
  if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "version '${version}' is not four numbers")
  endif()
  string(REPLACE "." "," commas "${version}")
  set(${out} "${commas}" PARENT_SCOPE)
endfunction()
pellora_rc_version(PELLORA_RC_FILE_VERSION "${PELLORA_FILE_VERSION}")
pellora_rc_version(PELLORA_RC_PRODUCT_VERSION "${PELLORA_PRODUCT_VERSION}")
configure_file(${PROJECT_SOURCE_DIR}/src/library/Pellora2.rc.in
               ${PROJECT_BINARY_DIR}/Pellora2.rc @ONLY)

# The export table: on 32-bit x86 each name an alias of its decorated
# __stdcall symbol; x86-64 has one calling convention and no decoration.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PELLORA_DEF_FILE ${PROJECT_SOURCE_DIR}/src/library/Pellora2-x64.def)
else()
  set(PELLORA_DEF_FILE ${PROJECT_SOURCE_DIR}/src/library/Pellora2.def)
endif()
target_sources(Pellora2 PRIVATE
  ${PROJECT_SOURCE_DIR}/src/library/dll_main.cpp
  ${PELLORA_DEF_FILE}
  ${PROJECT_BINARY_DIR}/Pellora2.rc)
target_include_directories(Pellora2 PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(Pellora2 PRIVATE pellora_warnings)

# On 32-bit x86 the Windows API promises callers only 4-byte stack
# alignment, while GCC assumes 16 and keeps SSE data in stack slots it takes
# to be aligned (the AES instructions fault on a misaligned operand). Every
# function that needs more alignment realigns its own frame.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(stack_option -mincoming-stack-boundary=2)
  else()
    set(stack_option -mstackrealign)
  endif()
  target_compile_options(pellora_objects PRIVATE ${stack_option})
  target_compile_options(Pellora2 PRIVATE ${stack_option})

  # The 32-bit toolchain targets no SSE2, so the converter's searches run
  # their portable forms; under wine the SSE2 forms convert a realistic page
  # about 1.35 times as fast. So the converter is compiled a second time with
  # SSE2, as pellora::wiki_sse2 (a macro renames the namespace; its sources
  # hold the word nowhere else), and the portable converter's entries hand
  # each page to it when CPUID reports SSE2 (PELLORA_WIKI_DISPATCH,
  # src/wiki/converter.cpp).
  if(NOT PELLORA_FORCE_PORTABLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_library(pellora_wiki_sse2 OBJECT ${PELLORA_WIKI_SOURCES})
    target_include_directories(pellora_wiki_sse2 PRIVATE
      $<TARGET_PROPERTY:pellora_objects,INCLUDE_DIRECTORIES>)
    target_compile_options(pellora_wiki_sse2 PRIVATE -msse2 ${stack_option})
    target_compile_definitions(pellora_wiki_sse2 PRIVATE wiki=wiki_sse2 PELLORA_BUILDING_LIBRARY)
    set_target_properties(pellora_wiki_sse2 PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(pellora_wiki_sse2 PRIVATE pellora_warnings)
    target_compile_definitions(pellora_objects PRIVATE PELLORA_WIKI_DISPATCH)
    target_sources(Pellora2 PRIVATE $<TARGET_OBJECTS:pellora_wiki_sse2>)
    target_sources(pellora_core PRIVATE $<TARGET_OBJECTS:pellora_wiki_sse2>)
  endif()
endif()

option(PELLORA_BUILD_WINDOWS_TESTS "Build the checks of Pellora2.dll (export table, test host)"
       ${PELLORA_TOP_LEVEL})
if(PELLORA_BUILD_WINDOWS_TESTS)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${PROJECT_BINARY_DIR}/tests/windows)
endif()
