#!/usr/bin/env bash
# The README's quick start where GoogleTest and Google Benchmark are missing
# (hidden from find_package): configuring succeeds and says in one line each
# that the tests and the benchmarks are left out, the program builds and
# converts the sample page, and the test command finds no tests and fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-no-googletest
log=$(mktemp)
trap 'rm -f "${log}"' EXIT
rm -rf "${dir}"
cmake -S . -B "${dir}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"${log}" 2>&1 || { cat "${log}"; exit 1; }
grep -x -- "-- GoogleTest not found: the tests are not built (Debian: apt-get install libgtest-dev)" "${log}"
grep -x -- "-- Google Benchmark not found: benchmarks are not built" "${log}"
cmake --build "${dir}" -j "$(nproc)" --target pellora >>"${log}" 2>&1 || { cat "${log}"; exit 1; }
"${dir}/tools/pellora" wiki --emoticons --attachment-icons after examples/welcome.wiki >"${dir}/welcome.html"
grep -q "<table" "${dir}/welcome.html"
if ctest --test-dir "${dir}" --no-tests=error >/dev/null 2>&1; then
  echo "ctest passed in a build without tests" >&2
  exit 1
fi
rm -rf "${dir}"
echo "configure, build and quick start without GoogleTest: ok"
