#!/usr/bin/env bash
# The whole test suite built with clang's AddressSanitizer (with its leak
# checker) and UndefinedBehaviorSanitizer, every finding fatal, in build-san.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake
ensure_sanitizer_runtime -fsanitize=fuzzer,address,undefined

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DPELLORA_WERROR=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-san -j "$(build_jobs)"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Left out: tests whose host process is not built here, so cannot carry the
# sanitizer runtimes (the Python binding and its run of the shared cases load
# the library into python; the install test builds outside consumers against
# the installed library).
ctest --test-dir build-san --output-on-failure -j "$(build_jobs)" -E '^(python_binding|surface_cases_python|install_and_consume)$'
