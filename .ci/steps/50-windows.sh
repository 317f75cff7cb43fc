#!/usr/bin/env bash
# Pellora2.dll for 32-bit Windows: cross-built with MinGW-w64, its export and
# import tables checked with objdump, and the test host run under wine,
# headless, against the results of the library built for this machine. Also
# the cross build as a user first tries it, with only the toolchain file, and
# its pellora.exe converting a tree of pages under wine like the native one.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
root=$PWD
jobs=$(build_jobs)
native=$root/build-native-win
win=$root/build-win32

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

# What a fresh machine lacks: the i386 architecture for wine32, wine, and the
# MinGW-w64 compilers and binutils for i686.
packages=()
command -v i686-w64-mingw32-g++-win32 >/dev/null || packages+=(g++-mingw-w64-i686)
command -v i686-w64-mingw32-objdump >/dev/null || packages+=(binutils-mingw-w64-i686)
command -v wine >/dev/null || packages+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || packages+=(wine32)
if ((${#packages[@]})); then
  echo "installing ${packages[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

# The generator of the expected results, and pellora, from a native build.
cmake -S . -B "$native" -DPELLORA_WERROR=ON
cmake --build "$native" --target pellora_win_expected pellora -j "$jobs"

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
tree=$plain/batch
rm -rf "$tree" && mkdir -p "$tree/pages"
for ((n = 0; n < 400; ++n)); do
  mkdir -p "$tree/pages/d$((n % 8))"
  printf '= Page %d =\n**bold** caf\xc3\xa9 \xce\xa9 :-) [http://example.org/%d link]\n|a|%d|\n* item\n' \
    "$n" "$n" "$n" >"$tree/pages/d$((n % 8))/p$n.wiki"
done
(cd "$tree" && WINEPREFIX=$plain/wineprefix WINEDEBUG=-all wine "$plain/tools/pellora.exe" wiki \
  --out-dir windows --emoticons pages)
(cd "$tree" && "$native/tools/pellora" wiki --out-dir native --emoticons pages)
diff -r "$tree/windows" "$tree/native"
echo "pellora.exe: $(find "$tree/windows" -type f | wc -l) pages as the native program writes them"
# Windows file systems ignore the case of names: two pages whose outputs differ
# only in case clash there, a usage error before anything is written.
mkdir -p "$tree/cases" && printf 'a\n' >"$tree/cases/Page.wiki" && printf 'b\n' >"$tree/cases/page.wiki"
status=0
(cd "$tree" && WINEPREFIX=$plain/wineprefix WINEDEBUG=-all wine "$plain/tools/pellora.exe" wiki \
  --out-dir cases-out cases) || status=$?
if [ "$status" -ne 1 ] || [ -e "$tree/cases-out" ]; then
  echo "pellora.exe: outputs differing in case only: status $status, expected a usage error (1)"
  exit 1
fi
# Standard input and output in binary mode: pellora.exe's bytes are the
# native program's (CR LF, 0x1A, 0x80-0xFF on standard input and output).
WINEPREFIX=$plain/wineprefix WINEDEBUG=-all bash tests/cli/windows_stdio_test.sh \
  "$native/tools/pellora" "$plain/stdio" wine "$plain/tools/pellora.exe"
