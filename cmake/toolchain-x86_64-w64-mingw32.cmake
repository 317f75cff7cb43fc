# Cross build for 64-bit Windows (x86-64) with Debian's MinGW-w64 (packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64):
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
#   cmake --build build-win64
#
# The same Pellora2.dll and pellora.exe as the 32-bit build: the same export
# names and ordinals, in the platform's one calling convention. x86-64 has
# SSE2 throughout, the baseline the converter's searches are compiled for.
# The compilers and what the binaries link: cmake/mingw-w64-common.cmake.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PELLORA_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
