#!/usr/bin/env bash
# Every test program of the main build (build/, made by .ci/run) under
# valgrind's memcheck: no invalid access, no leak.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -d build/tests ]; then
  cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)"
fi
bash tools/valgrind-tests.sh build
