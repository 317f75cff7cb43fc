#!/usr/bin/env bash
# The concurrency test and the pellora program's batch mode (its threads
# converting a generated tree) built with clang's ThreadSanitizer, in build-tsan.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake
ensure_sanitizer_runtime -fsanitize=thread

flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$(build_jobs)" --target concurrency_test pellora
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/concurrency_test
bash tests/cli/batch_cli_test.sh "$PWD/build-tsan/tools/pellora" "$PWD/build-tsan/batch_cli" 600
