#!/usr/bin/env bash
# The batch mode's throughput against one pellora process per page: PAGES
# pages (default 2000) of about KIB KiB each (default 8), made of the sample
# page with a number of its own, in 20 directories. Times, best of RUNS
# (default 3):
#   batch      pellora wiki --out-dir, every processor allowed
#   batch-1    the same, allowed one processor (taskset), so one thread
#   processes  one pellora wiki per page, one after another, output to a file
# and checks that the three write the same bytes for every page.
#   batch_throughput.sh PELLORA [PAGES] [KIB] [RUNS]
set -euo pipefail
pellora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pages=${2:-2000}
kib=${3:-8}
runs=${4:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One block of the sample a little over KIB KiB, then the pages from it.
while [ "$(stat -c %s block 2>/dev/null || echo 0)" -lt $((kib * 1024)) ]; do
  cat "$here/examples/welcome.wiki" >>block
done
mkdir -p tree
for ((n = 0; n < pages; ++n)); do
  dir=tree/d$((n % 20))
  [ -d "$dir" ] || mkdir "$dir"
  { printf '= Page %d =\n' "$n"; cat block; } >"$dir/p$n.wiki"
done
bytes=$(cat tree/*/*.wiki | wc -c)

now() { date +%s.%N; }
best=()
time_best() {  # NAME COMMAND...: the best wall time of RUNS runs, in seconds
  local name=$1 i start end t min=
  shift
  for ((i = 0; i < runs; ++i)); do
    rm -rf "out-$name"
    start=$(now)
    "$@"
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$min" ] || awk -v t="$t" -v m="$min" 'BEGIN { exit !(t < m) }'; then min=$t; fi
  done
  best+=("$name $min")
}
batch() { "$pellora" wiki --out-dir out-batch -q --emoticons tree; }
batch_one() { taskset -c 0 "$pellora" wiki --out-dir out-batch-1 -q --emoticons tree; }
processes() {
  local f out
  for f in tree/*/*.wiki; do
    out=out-processes/${f#tree/}
    [ -d "${out%/*}" ] || mkdir -p "${out%/*}"
    "$pellora" wiki --emoticons "$f" >"${out%.wiki}.html"
  done
}
time_best batch batch
command -v taskset >/dev/null && time_best batch-1 batch_one
time_best processes processes

diff -r out-batch out-processes >/dev/null || { echo "batch and processes differ"; exit 1; }
[ ! -d out-batch-1 ] || diff -r out-batch out-batch-1 >/dev/null || { echo "batch-1 differs"; exit 1; }

echo "$pages pages, $bytes bytes, $(nproc) processors; best of $runs runs"
processes_time=$(printf '%s\n' "${best[@]}" | awk '$1 == "processes" { print $2 }')
printf '%s\n' "${best[@]}" | awk -v bytes="$bytes" -v pages="$pages" -v p="$processes_time" '{
  printf "%-10s %8.3f s %9.0f pages/s %8.1f MB/s  %6.1f x processes\n",
         $1, $2, pages / $2, bytes / 1e6 / $2, p / $2
}'
