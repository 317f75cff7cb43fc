#!/usr/bin/env bash
# Pellora2.dll for 32-bit Windows: cross-built with MinGW-w64, its export and
# import tables checked with objdump, and the test host run under wine,
# headless, against the results of the library built for this machine. Also
# the cross build as a user first tries it, with only the toolchain file, and
# its pellora.exe converting a tree of pages under wine like the native one.
# Then the same for 64-bit Windows (x86-64) under 64-bit wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
root=$PWD
jobs=$(build_jobs)
native=$root/build-native-win
win=$root/build-win32
win64=$root/build-win64

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

# What a fresh machine lacks: the i386 architecture for wine32, wine with
# wine32 and wine64, and the MinGW-w64 compilers and binutils for i686 and
# x86-64.
packages=()
command -v i686-w64-mingw32-g++-win32 >/dev/null || packages+=(g++-mingw-w64-i686)
command -v i686-w64-mingw32-objdump >/dev/null || packages+=(binutils-mingw-w64-i686)
command -v x86_64-w64-mingw32-g++-win32 >/dev/null || packages+=(g++-mingw-w64-x86-64)
command -v x86_64-w64-mingw32-objdump >/dev/null || packages+=(binutils-mingw-w64-x86-64)
command -v wine >/dev/null || packages+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || packages+=(wine32)
dpkg -s wine64 >/dev/null 2>&1 || packages+=(wine64)
if ((${#packages[@]})); then
  echo "installing ${packages[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

# The generator of the expected results, pellora and its option table
# (pellora-options.json), from a native build.
cmake -S . -B "$native" -DPELLORA_WERROR=ON
cmake --build "$native" --target pellora_win_expected pellora pellora_docs -j "$jobs"

# The DLL, the table check and the test host.
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
  -DPELLORA_WERROR=ON -DPELLORA_BUILD_TESTS=OFF -DPELLORA_BUILD_TOOLS=OFF \
  -DPELLORA_EXPECTED_GENERATOR="$native/tests/windows/pellora_win_expected"
cmake --build "$win" -j "$jobs"

# The tables for the log (the name table gives indexes into the address table).
i686-w64-mingw32-objdump -p "$win/Pellora2.dll" |
  sed -n -e '/^Export Address Table/,/^$/p' -e '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    -e '/DLL Name:/p'

ctest --test-dir "$win" --output-on-failure --no-tests=error -V

# The plain cross build: only the toolchain file. The library's tests are off,
# the test host's native generator is built inside it, pellora.exe is built.
plain=$root/build-win-plain
cmake -S . -B "$plain" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
cmake --build "$plain" -j "$jobs"
ctest --test-dir "$plain" --output-on-failure --no-tests=error

# pellora.exe's batch mode (threads of the Windows API) writes what the native
# program writes, page for page.
bash tests/windows/compare_cli.sh "$native/tools/pellora" "$plain/tools/pellora.exe" "$plain/batch" \
  "$plain/wineprefix"
# Standard input and output in binary mode: pellora.exe's bytes are the
# native program's (CR LF, 0x1A, 0x80-0xFF on standard input and output).
WINEPREFIX=$plain/wineprefix WINEDEBUG=-all bash tests/cli/windows_stdio_test.sh \
  "$native/tools/pellora" "$plain/stdio" wine "$plain/tools/pellora.exe"
# Ctrl-C in the middle of a batch: status 130, every output old or whole.
WINEPREFIX=$plain/wineprefix bash tests/cli/windows_interrupt_test.sh "$plain/tools/pellora.exe" \
  "$plain/interrupt"
# Option values, texts and file names beyond ASCII: pellora.exe reads its
# command line as the native program does.
PELLORA_SPAWN_WIDE=$plain/tests/windows/pellora_spawn_wide.exe \
  WINEPREFIX=$plain/wineprefix WINEDEBUG=-all bash tests/cli/windows_unicode_test.sh \
  "$native/tools/pellora" "$plain/unicode" wine "$plain/tools/pellora.exe"
# The table of cases every surface shares, through pellora.exe (wine reads
# the command line in the locale's character set: UTF-8, as the table's).
surface_cases() {  # surface_cases PELLORA_EXE WINEPREFIX
  LC_ALL=C.UTF-8 WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= \
    python3 tests/surfaces/cli_runner.py --options-json "$native/tools/pellora-options.json" \
    --run-with wine "$1"
  WINEPREFIX=$2 wineserver -k >/dev/null 2>&1 || true
}
surface_cases "$plain/tools/pellora.exe" "$plain/wineprefix"

# 64-bit Windows: the DLL, its checks and the test host under 64-bit wine,
# then pellora.exe against the native program, pages and standard streams.
cmake -S . -B "$win64" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake \
  -DPELLORA_WERROR=ON -DPELLORA_EXPECTED_GENERATOR="$native/tests/windows/pellora_win_expected"
cmake --build "$win64" -j "$jobs"
x86_64-w64-mingw32-objdump -p "$win64/Pellora2.dll" |
  sed -n -e '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' -e '/DLL Name:/p'
ctest --test-dir "$win64" --output-on-failure --no-tests=error
bash tests/windows/compare_cli.sh "$native/tools/pellora" "$win64/tools/pellora.exe" "$win64/batch" \
  "$win64/wineprefix"
WINEPREFIX=$win64/wineprefix WINEDEBUG=-all bash tests/cli/windows_stdio_test.sh \
  "$native/tools/pellora" "$win64/stdio" wine "$win64/tools/pellora.exe"
WINEPREFIX=$win64/wineprefix bash tests/cli/windows_interrupt_test.sh "$win64/tools/pellora.exe" \
  "$win64/interrupt"
PELLORA_SPAWN_WIDE=$win64/tests/windows/pellora_spawn_wide.exe \
  WINEPREFIX=$win64/wineprefix WINEDEBUG=-all bash tests/cli/windows_unicode_test.sh \
  "$native/tools/pellora" "$win64/unicode" wine "$win64/tools/pellora.exe"
surface_cases "$win64/tools/pellora.exe" "$win64/wineprefix"
