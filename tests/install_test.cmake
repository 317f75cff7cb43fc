# Installs the build in BUILD_DIR into a fresh prefix under WORK_DIR, then
# builds and runs two consumers of the installed tree only: the C++ program
# in SOURCE_DIR/cpp through find_package(Pellora2 CONFIG), and the C program
# SOURCE_DIR/c/main.c compiled as C11 with the flags that pkg-config gives
# for pellora2. Runs the installed pellora program too, when there is one.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# C++: find_package through CMAKE_PREFIX_PATH.
run("configuring the C++ consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cpp -B ${WORK_DIR}/cpp
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release)
run("building the C++ consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/cpp)
file(GLOB_RECURSE cpp_consumer ${WORK_DIR}/cpp/cpp_consumer ${WORK_DIR}/cpp/cpp_consumer.exe)
run("running the C++ consumer" ${cpp_consumer})
message(STATUS "${output}")

# C: pkg-config, found wherever the .pc file was installed.
file(GLOB_RECURSE pc_file ${prefix}/pellora2.pc)
if(NOT pc_file)
  message(FATAL_ERROR "no pellora2.pc under ${prefix}")
endif()
get_filename_component(pc_dir ${pc_file} DIRECTORY)
find_program(PKG_CONFIG pkg-config REQUIRED)
set(pkg ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} ${PKG_CONFIG})
run("pkg-config --modversion" ${pkg} --modversion pellora2)
string(STRIP "${output}" version)
file(STRINGS ${prefix}/include/pellora/version.h version_line REGEX "define PELLORA_VERSION_STRING")
if(NOT version_line MATCHES "\"${version}\"")
  message(FATAL_ERROR "pkg-config version ${version} is not the header's: ${version_line}")
endif()
run("pkg-config --cflags" ${pkg} --cflags pellora2)
separate_arguments(cflags UNIX_COMMAND "${output}")
run("pkg-config --libs" ${pkg} --libs pellora2)
separate_arguments(libs UNIX_COMMAND "${output}")
run("pkg-config --variable=libdir" ${pkg} --variable=libdir pellora2)
string(STRIP "${output}" libdir)
run("compiling the C consumer" ${C_COMPILER} -std=c11 -pedantic-errors -Wall -Wextra -Werror
    ${cflags} ${SOURCE_DIR}/c/main.c -o ${WORK_DIR}/c_consumer ${libs})
run("running the C consumer" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/c_consumer)
message(STATUS "${output}")

# The program, as installed.
if(EXISTS ${prefix}/bin/pellora)
  file(WRITE ${WORK_DIR}/page.wiki "**installed**")
  execute_process(COMMAND ${prefix}/bin/pellora wiki ${WORK_DIR}/page.wiki
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "<b>installed</b>")
    message(FATAL_ERROR "installed pellora wiki failed (${rc}):\n${out}\n${err}")
  endif()
endif()
message(STATUS "installed into ${prefix}; both consumers built and ran")
