# The version header, the install rules and the package files:
# Pellora2Config.cmake with its version file for find_package(Pellora2
# CONFIG), which gives Pellora2::Pellora2, and pellora2.pc for pkg-config.
# Included from the top-level CMakeLists.txt after every target is defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# pellora/version.h, from project(VERSION) and PELLORA_PRODUCT_VERSION.
set(PELLORA_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
               ${PELLORA_GENERATED_INCLUDE_DIR}/pellora/version.h @ONLY)
target_include_directories(pellora_objects PUBLIC ${PELLORA_GENERATED_INCLUDE_DIR})
target_include_directories(pellora_core PUBLIC ${PELLORA_GENERATED_INCLUDE_DIR})
target_include_directories(Pellora2 PUBLIC
  $<BUILD_INTERFACE:${PELLORA_GENERATED_INCLUDE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

if(NOT PELLORA_INSTALL)
  return()
endif()

set(PELLORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pellora2)

install(TARGETS Pellora2 EXPORT Pellora2Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/include/pellora/pellora.h
    ${PROJECT_SOURCE_DIR}/include/pellora/pellora.hpp
    ${PELLORA_GENERATED_INCLUDE_DIR}/pellora/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pellora)
if(TARGET pellora)
  # Wherever the prefix is, the installed program finds the shared library
  # it links through $ORIGIN/../lib (the Windows build links the library's
  # code in).
  if(NOT WIN32 AND NOT APPLE AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}"
     AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    file(RELATIVE_PATH lib_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}"
         "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(pellora PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
  endif()
  install(TARGETS pellora EXPORT Pellora2Targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT Pellora2Targets NAMESPACE Pellora2:: DESTINATION ${PELLORA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Pellora2Config.cmake.in
  ${PROJECT_BINARY_DIR}/Pellora2Config.cmake
  INSTALL_DESTINATION ${PELLORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Pellora2ConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/Pellora2Config.cmake
    ${PROJECT_BINARY_DIR}/Pellora2ConfigVersion.cmake
  DESTINATION ${PELLORA_CMAKE_DIR})

# pkg-config: relative to the .pc file's own folder, so the installed tree
# can be moved (and installed with --prefix) as a whole.
function(pellora_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PELLORA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(PELLORA_PC_PREFIX "\${pcfiledir}/${up}")
endif()
pellora_pc_dir(PELLORA_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
pellora_pc_dir(PELLORA_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/pellora2.pc.in ${PROJECT_BINARY_DIR}/pellora2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pellora2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
