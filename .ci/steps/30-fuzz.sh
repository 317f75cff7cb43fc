#!/usr/bin/env bash
# Every fuzz target (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# for FUZZ_SECONDS (default 30) from the committed corpus, in build-fuzz. New
# inputs go to a scratch folder; a crash or a broken property fails the step
# and leaves the input under build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake
ensure_sanitizer_runtime -fsanitize=fuzzer,address,undefined
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLORA_FUZZ=ON \
  -DPELLORA_BUILD_TESTS=OFF -DPELLORA_BUILD_TOOLS=OFF >/dev/null
cmake --build build-fuzz -j "$(build_jobs)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/findings
status=0
for target in convert aes_decrypt aes_round_trip session long_lines; do
  mkdir -p "$scratch/$target"
  options=(-max_len=4096 -timeout=10)
  if [ "$target" = long_lines ]; then
    # Short inputs expanded into pages of up to 16 MiB: room for a page, its
    # HTML and the copies the exports are checked with, and no single
    # allocation beyond what the output's growth allows for such a page.
    # With a few runs a second, libFuzzer would never lengthen its inputs
    # past a few dozen bytes on its own: -len_control=0 lets them use max_len.
    options=(-max_len=512 -len_control=0 -timeout=60 -rss_limit_mb=4096 -malloc_limit_mb=1024)
  fi
  echo "-- fuzz_$target for $seconds s"
  if ! build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" "${options[@]}" \
       -dict=fuzz/wiki.dict -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$target- \
       "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1; then
    tail -n 60 "$scratch/$target.log"
    echo "fuzz_$target FAILED; input under build-fuzz/findings"
    status=1
  else
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$scratch/$target.log" || true
  fi
done
exit "$status"
