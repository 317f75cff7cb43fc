#!/usr/bin/env bash
# Builds web/dist/pellora.mjs: the library compiled to WebAssembly with
# Debian's emscripten (installed when missing), inside the ES module of
# web/src/module.mjs, with the release version of CMakeLists.txt's
# project(VERSION); it stops when web/package.json says another. Also copies
# the repository's LICENSE into web/ for npm pack. The build tree is
# build-web/ at the top of the repository.
#
#   bash web/build.sh          # the module
#   bash web/build.sh --test   # also build-web/lowmem/pellora.mjs, the same
#                              # module with at most 32 MiB of memory, for the
#                              # tests that exhaust it, and the check of
#                              # web/src/simd_string.c (simd_string_check.js)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source .ci/lib/tools.sh
ensure_commands emcc:emscripten node:nodejs cmake:cmake

# emscripten's optimiser needs Debian's acorn, which Node finds only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

build() {  # build DIR MAXIMUM_MEMORY OUTPUT
  emcmake cmake -S web -B "$1" -DCMAKE_BUILD_TYPE=Release "${generator[@]}" \
    -DPELLORA_WEB_MAXIMUM_MEMORY="$2" -Wno-dev > /dev/null 2> >(grep -v "^configure:" >&2)
  cmake --build "$1" -j "$(build_jobs)" --target pellora_web
  mkdir -p "$(dirname "$3")"
  local version package
  version=$(cat "$1/release_version.txt")
  package=$(node -p "require('./web/package.json').version")
  if [ "$version" != "$package" ]; then
    echo "web/package.json says version $package, CMakeLists.txt's project(VERSION) $version:" \
      "set web/package.json's \"version\" to $version" >&2
    exit 1
  fi
  node web/src/assemble.mjs "$1/pellora_web.js" "$1/pellora_web.wasm" "$version" "$3"
  echo "built $3 ($(wc -c <"$3") bytes, $(gzip -9c "$3" | wc -c) gzipped)"
}

build build-web/lib 2147483648 web/dist/pellora.mjs
# The package carries the repository's license (npm packs a LICENSE beside
# package.json).
cp LICENSE web/LICENSE
if [ "${1:-}" = "--test" ]; then
  build build-web/lowmem 33554432 build-web/lowmem/pellora.mjs
  cmake --build build-web/lowmem -j "$(build_jobs)" --target simd_string_check
fi
