#!/usr/bin/env bash
# Runs every test program of a build under valgrind's memcheck: the
# GoogleTest programs whole, the fuzz targets' corpus replays, and the pellora
# program on the sample page, VALGRIND_JOBS (default 2) at a time. Fails on
# any invalid access, use of uninitialised memory or definite or indirect leak.
#   valgrind-tests.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind >/dev/null
}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

{
  # allocation_test counts through its own operator new, which memcheck
  # replaces with its own.
  find "$build/tests" -maxdepth 1 -type f -executable -name '*_test' ! -name allocation_test | sort
  for t in convert aes_decrypt aes_round_trip session; do
    echo "$build/fuzz/fuzz_replay_$t $here/fuzz/corpus/$t"
  done
  echo "$build/tools/pellora wiki --emoticons --attachment-icons after $here/examples/welcome.wiki"
} >"$logs/commands"

run_one() {
  local logs=$1
  shift
  local name
  name=$(basename "$1")
  if valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
       --errors-for-leak-kinds=definite,indirect "$@" >"$logs/$name.out" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    tail -n 40 "$logs/$name.out"
    return 1
  fi
}
export -f run_one
status=0
xargs -P "${VALGRIND_JOBS:-2}" -L 1 bash -c 'run_one "$0" "$@"' "$logs" <"$logs/commands" || status=1
exit "$status"
