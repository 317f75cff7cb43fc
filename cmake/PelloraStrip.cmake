# Release builds ship without debug sections and without the full symbol
# table: after each link of a Release or MinSizeRel build, objcopy moves them
# into FILE.debug beside the binary (which debuggers, valgrind and perf find
# through the .gnu_debuglink the binary is given) and strips the binary.
# Other configurations are left as linked.
#
# Included from the top-level CMakeLists.txt, it defines
# pellora_strip_release(TARGET); run with -P it does the work for one file:
#
#   cmake -DOBJCOPY=objcopy -DFILE=libPellora2.so.1.1.0 -DCONFIG=Release -P PelloraStrip.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT CONFIG MATCHES "^(Release|MinSizeRel)$")
    file(REMOVE "${FILE}.debug")
    return()
  endif()
  get_filename_component(folder "${FILE}" DIRECTORY)
  get_filename_component(name "${FILE}" NAME)
  # The link wrote a new binary; the debuglink names the file in its folder.
  execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${name}" "${name}.debug"
    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${name}.debug" "${name}"
      WORKING_DIRECTORY "${folder}" RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    file(REMOVE "${FILE}")  # so that the next build links it again
    message(FATAL_ERROR "${OBJCOPY} could not strip ${FILE}")
  endif()
  return()
endif()

set(PELLORA_STRIP_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(pellora_strip_release target)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR APPLE)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DFILE=$<TARGET_FILE:${target}>
            -DCONFIG=$<CONFIG> -P ${PELLORA_STRIP_SCRIPT}
    VERBATIM)
endfunction()
