# The part of the MinGW-w64 toolchain files that both Windows targets share;
# each of cmake/toolchain-*-w64-mingw32.cmake sets PELLORA_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then includes this.
#
# The compilers of the win32 thread model, with the C++ runtime and libgcc
# linked in statically, give binaries that import only KERNEL32.dll and
# msvcrt.dll: there is no MinGW runtime DLL to ship beside Pellora2.dll.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PELLORA_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${PELLORA_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${PELLORA_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${PELLORA_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for PE files")
set(CMAKE_OBJCOPY ${PELLORA_MINGW_TRIPLET}-objcopy CACHE FILEPATH "objcopy for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${PELLORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
