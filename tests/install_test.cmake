# Installs the build in BUILD_DIR into a fresh prefix under WORK_DIR, then
# builds and runs two consumers of the installed tree only: the C++ program
# in SOURCE_DIR/cpp through find_package(Pellora2 CONFIG), and the C program
# SOURCE_DIR/c/main.c compiled as C11 with the flags that pkg-config gives
# for pellora2, run the two ways docs/install.md gives for a prefix the dynamic
# loader does not search: linked with an rpath, and with LD_LIBRARY_PATH.
# Runs the installed pellora program too, when there is one, with nothing
# set. Checks the shared object's soname and links.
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
set(c_flags -std=c11 -pedantic-errors -Wall -Wextra -Werror)
# With an rpath: -Wl,-rpath,$(pkg-config --variable=libdir pellora2), run as it is.
run("compiling the C consumer with an rpath" ${C_COMPILER} ${c_flags} ${cflags}
    ${SOURCE_DIR}/c/main.c -o ${WORK_DIR}/c_consumer_rpath ${libs} -Wl,-rpath,${libdir})
run("running the C consumer with an rpath" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
    ${WORK_DIR}/c_consumer_rpath)
message(STATUS "${output}")
# Without: LD_LIBRARY_PATH=$(pkg-config --variable=libdir pellora2) at run time.
run("compiling the C consumer" ${C_COMPILER} ${c_flags} ${cflags}
    ${SOURCE_DIR}/c/main.c -o ${WORK_DIR}/c_consumer ${libs})
run("running the C consumer with LD_LIBRARY_PATH" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir}
    ${WORK_DIR}/c_consumer)
message(STATUS "${output}")

# The shared object: libPellora2.so -> libPellora2.so.1 -> libPellora2.so.VERSION,
# soname libPellora2.so.1, which is what the consumer records.
if(EXISTS ${libdir}/libPellora2.so)
  file(READ_SYMLINK ${libdir}/libPellora2.so dev_link)
  file(READ_SYMLINK ${libdir}/libPellora2.so.1 so_link)
  if(NOT dev_link STREQUAL "libPellora2.so.1" OR NOT so_link STREQUAL "libPellora2.so.${version}"
     OR NOT EXISTS ${libdir}/libPellora2.so.${version})
    message(FATAL_ERROR "unexpected links: libPellora2.so -> ${dev_link}, "
                        "libPellora2.so.1 -> ${so_link}")
  endif()
  find_program(READELF readelf)
  if(READELF)
    run("readelf -d the library" ${READELF} -d ${libdir}/libPellora2.so.${version})
    if(NOT output MATCHES "\\(SONAME\\)[^\n]*\\[libPellora2\\.so\\.1\\]")
      message(FATAL_ERROR "soname is not libPellora2.so.1:\n${output}")
    endif()
    run("readelf -d the C consumer" ${READELF} -d ${WORK_DIR}/c_consumer)
    if(NOT output MATCHES "\\(NEEDED\\)[^\n]*\\[libPellora2\\.so\\.1\\]")
      message(FATAL_ERROR "the C consumer does not need libPellora2.so.1:\n${output}")
    endif()
  endif()
endif()

# The program, as installed.
if(EXISTS ${prefix}/bin/pellora)
  find_program(READELF readelf)
  if(READELF)
    run("readelf -d pellora" ${READELF} -d ${prefix}/bin/pellora)
    if(output MATCHES "\\(NEEDED\\)[^\n]*\\[libPellora2" AND
       NOT output MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*\\[\\$ORIGIN/\\.\\./lib\\]")
      message(FATAL_ERROR "pellora links libPellora2 without the rpath $ORIGIN/../lib:\n${output}")
    endif()
  endif()
  file(WRITE ${WORK_DIR}/page.wiki "**installed**")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
                          ${prefix}/bin/pellora wiki ${WORK_DIR}/page.wiki
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "<b>installed</b>")
    message(FATAL_ERROR "installed pellora wiki failed (${rc}):\n${out}\n${err}")
  endif()
endif()
# The manual page and the bash completion script, generated from the
# program's option table, beside it.
if(EXISTS ${BUILD_DIR}/tools/pellora.1)
  foreach(pair "tools/pellora.1=share/man/man1/pellora.1"
               "tools/pellora.bash=share/bash-completion/completions/pellora")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 built)
    list(GET pair 1 installed)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILD_DIR}/${built}
                            ${prefix}/${installed} RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${installed} is not installed as ${built} was generated")
    endif()
  endforeach()
endif()
message(STATUS "installed into ${prefix}; both consumers built and ran")
