#!/usr/bin/env bash
# The WebAssembly module: built with Debian's emscripten (web/build.sh),
# compared byte for byte with the native library by the node tests, run
# through the table of shared cases (tests/surfaces/js_runner.mjs), packed
# and installed as an npm package in a fresh folder, and the live editor
# checked in headless Chromium. Then the speed and size figures, printed and
# not judged (a CI machine is small and shared).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake node:nodejs npm:npm tsc:node-typescript emcc:emscripten chromium:chromium

bash web/build.sh --test
cmake -S web/native -B build-web/native -DCMAKE_BUILD_TYPE=Release -Wno-dev >/dev/null
cmake --build build-web/native -j "$(build_jobs)" --target web_native pellora
node --test web/test/*.test.mjs
node tests/surfaces/js_runner.mjs web/dist/pellora.mjs
# package.json, the module's version export and pellora --version against
# CMakeLists.txt's project(VERSION).
/usr/bin/python3 tests/surfaces/check_versions.py --package-json web/package.json \
  --module web/dist/pellora.mjs --cli build-web/native/pellora/tools/pellora
bash web/test/package.sh
/usr/bin/python3 web/editor/check_editor.py --pellora build-web/native/pellora/tools/pellora \
  --out build-web/editor
node web/bench/speed.mjs build-web/native/web_native --size 16 --runs 5
