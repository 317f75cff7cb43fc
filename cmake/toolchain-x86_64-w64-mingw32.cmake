# Cross build for 64-bit Windows (x86-64) with Debian's MinGW-w64 (packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64):
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
#   cmake --build build-win64
#
# The same Pellora2.dll and pellora.exe as the 32-bit build: the same export
# names and ordinals, in the platform's one calling convention. x86-64 has
# SSE2 throughout, the baseline the converter's searches are compiled for.
# As for 32 bits, the win32 thread model with the C++ runtime and libgcc
# linked in statically: the binaries import only KERNEL32.dll and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(PELLORA_MINGW_TRIPLET x86_64-w64-mingw32)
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
