#!/usr/bin/env bash
# The build with PELLORA_FORCE_PORTABLE, in build-portable: every search in
# its portable form and no choice by processor features, the code the 32-bit
# DLL runs. The whole test suite (the differential test against the literal
# model, the golden outputs' small sets, the corpus replays and the
# hostile-input tests among it), then every golden set.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake

cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DPELLORA_WERROR=ON -DPELLORA_FORCE_PORTABLE=ON \
  -DPELLORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-portable -j "$(build_jobs)"
ctest --test-dir build-portable --output-on-failure -j "$(build_jobs)"
build-portable/tests/golden_test --full
