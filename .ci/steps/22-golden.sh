#!/usr/bin/env bash
# Every golden-output set (tests/golden/) through the main build (build/,
# made by .ci/run), outside memcheck: each set's HTML hashes as recorded in
# tests/golden/hashes.txt. ctest runs only the small sets.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/tests/golden_test ]; then
  cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)" --target golden_test
fi
build/tests/golden_test --full
