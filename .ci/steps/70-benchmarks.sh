#!/usr/bin/env bash
# The benchmarks and the comparison with the peers build and run: a short
# pass of pellora_bench and pellora_compare --smoke, which checks that every
# benchmark runs and that OpenSSL gives the library's ciphertext, and a small
# pass of bench/batch_throughput.sh, without judging speed (a CI machine is
# small and shared; the figures in bench/README.md come from full runs).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
ensure_commands cmake:cmake

missing=()
for package in libbenchmark-dev libmd4c-dev libmd4c-html0-dev libssl-dev pkg-config; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build-ci-bench -DCMAKE_BUILD_TYPE=Release -DPELLORA_WERROR=ON \
  -DPELLORA_BUILD_TESTS=OFF -DPELLORA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-ci-bench -j "$(build_jobs)" --target pellora_bench pellora_compare pellora \
  pellora_batch_floor

./build-ci-bench/bench/pellora_bench --benchmark_min_time=0.01 \
  --benchmark_filter='Example|Realistic/1MiB|Construct/.*/1MiB|ListItems|TableRows|ScanModel/.*/(1024|4096)$|AesBlock|EcbStream|Export' \
  >/dev/null
./build-ci-bench/bench/pellora_compare --smoke
# The batch mode against its floor, the library in memory and a process a
# page, on a small tree (its outputs are checked to be the same bytes).
bash bench/batch_throughput.sh build-ci-bench/tools/pellora 300 8 1
