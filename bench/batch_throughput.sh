#!/usr/bin/env bash
# The batch mode's throughput against what it is made of, in one run:
# PAGES pages (default 2000) of about KIB KiB each (default 8), the sample
# page under a heading of its own, in 20 directories, on tmpfs and on the
# disk's file system. In each of RUNS rounds (default 3), on each file
# system, for 1 thread and for THREADS threads (default 8), in turn:
#   floor    pellora_batch_floor floor: the pages read and the program's
#            bytes for them written the safe way (a fresh dot-named file
#            by descriptor, renamed over the final name), nothing converted
#   memory   pellora_batch_floor memory: the library's time for the same
#            pages in memory, both transcodings included
#   program  pellora wiki --out-dir -q -j N --emoticons
# The medians are printed with the program's ratio to floor + memory (the
# target for one thread: at most 1.25), the speed-up of THREADS threads over
# one and where their time goes (user, system, and waiting: threads x wall
# less the two). Then the system calls per page of one thread (strace -c,
# when strace is installed) and, once, one pellora wiki process per page on
# the disk. Every output is checked to be the same bytes (exit 1 when not).
#   batch_throughput.sh PELLORA [PAGES] [KIB] [RUNS] [THREADS]
# Environment: FLOOR (the pellora_batch_floor program; default the one in
# PELLORA's build tree), TMPFS_DIR (default /dev/shm), DISK_DIR (default
# /var/tmp), PROCESSES=0 to leave out the process a page.
set -euo pipefail
pellora=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pages=${2:-2000}
kib=${3:-8}
runs=${4:-3}
threads=${5:-8}
floor=${FLOOR:-$(dirname "$pellora")/../bench/pellora_batch_floor}
[ -x "$floor" ] || { echo "no floor program at $floor (build pellora_batch_floor)"; exit 2; }
floor=$(cd "$(dirname "$floor")" && pwd)/$(basename "$floor")
here=$(cd "$(dirname "$0")/.." && pwd)

places=()
dirs=()
cleanup() { [ ${#dirs[@]} -eq 0 ] || rm -rf "${dirs[@]}"; }
trap cleanup EXIT
tmpfs_dir=${TMPFS_DIR:-/dev/shm}
if [ -d "$tmpfs_dir" ] && [ "$(stat -f -c %T "$tmpfs_dir")" = tmpfs ]; then
  dirs+=("$(mktemp -d "$tmpfs_dir/pellora-batch.XXXXXX")")
  places+=(tmpfs)
else
  echo "no tmpfs at $tmpfs_dir: the disk only"
fi
disk_dir=${DISK_DIR:-/var/tmp}
dirs+=("$(mktemp -d "$disk_dir/pellora-batch.XXXXXX")")
places+=("disk-$(df --output=fstype "$disk_dir" | tail -1)")

# One block of the sample a little over KIB KiB, then the pages from it, and
# the program's output for them, one thread, as every other output's
# reference.
make_tree() {
  local dir=$1 n
  (
    cd "$dir"
    while [ "$(stat -c %s block 2>/dev/null || echo 0)" -lt $((kib * 1024)) ]; do
      cat "$here/examples/welcome.wiki" >>block
    done
    mkdir -p tree
    for ((n = 0; n < pages; ++n)); do
      d=tree/d$((n % 20))
      [ -d "$d" ] || mkdir "$d"
      { printf '= Page %d =\n' "$n"; cat block; } >"$d/p$n.wiki"
    done
    "$pellora" wiki --out-dir reference -q -j 1 --emoticons tree
  )
}
for dir in "${dirs[@]}"; do make_tree "$dir"; done
bytes=$(cat "${dirs[0]}"/tree/*/*.wiki | wc -c)

results=$(mktemp)
dirs+=("$results")
TIMEFORMAT='%R %U %S'
measure() {  # PLACE_INDEX MODE JOBS: one run, its "wall user system" appended to results
  local i=$1 mode=$2 jobs=$3 dir=${dirs[$1]} t
  rm -rf "$dir/out-$mode"
  case $mode in
    floor) t=$(cd "$dir" && "$floor" floor "$jobs" tree reference "out-$mode") ;;
    memory) t=$(cd "$dir" && "$floor" memory "$jobs" tree reference) ;;
    program)
      t=$({ time (cd "$dir" && "$pellora" wiki --out-dir "out-$mode" -q -j "$jobs" --emoticons tree); } 2>&1)
      ;;
  esac
  echo "${places[$i]} $mode $jobs $t" >>"$results"
}
for ((r = 0; r < runs; ++r)); do
  for i in "${!places[@]}"; do
    for jobs in 1 "$threads"; do
      for mode in floor memory program; do measure "$i" "$mode" "$jobs"; done
    done
  done
done
for i in "${!places[@]}"; do
  for mode in floor program; do
    diff -r "${dirs[$i]}/reference" "${dirs[$i]}/out-$mode" >/dev/null ||
      { echo "${places[$i]}: $mode wrote other bytes than the reference"; exit 1; }
  done
done

echo "$pages pages, $bytes bytes, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg);" \
  "medians of $runs runs"
sort -k1,1 -k3,3n -k2,2 "$results" | awk -v runs="$runs" -v threads="$threads" -v bytes="$bytes" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { key = $1 " " $3 " " $2; wall[key] = wall[key] " " $4; user[key] = user[key] " " $5; sys[key] = sys[key] " " $6
    if (!($1 in seen)) { seen[$1] = 1; order[++places] = $1 } }
  END {
    printf "%-12s %7s %9s %9s %9s %9s %12s\n", "", "threads", "floor s", "memory s", "program s", "MB/s",
           "prog/(f+m)"
    for (p = 1; p <= places; ++p) {
      place = order[p]
      for (k = 1; k <= 2; ++k) {
        j = k == 1 ? 1 : threads
        f = median(wall[place " " j " floor"]); m = median(wall[place " " j " memory"])
        g = median(wall[place " " j " program"])
        ratio = g / (f + m)
        judged = j == 1 ? sprintf("  (target <= 1.25: %s)", ratio <= 1.25 ? "ok" : "MISSED") : ""
        printf "%-12s %7d %9.4f %9.4f %9.4f %9.1f %12.2f%s\n", place, j, f, m, g, bytes / 1e6 / g, ratio, judged
        if (j == 1) one[place] = g
      }
    }
    printf "\n%d threads against 1, and where the time of %d threads goes (s: user, system, waiting = %d x wall - both)\n",
           threads, threads, threads
    for (p = 1; p <= places; ++p) {
      place = order[p]
      for (q = 1; q <= 3; ++q) {
        mode = q == 1 ? "floor" : q == 2 ? "memory" : "program"
        key = place " " threads " " mode; key1 = place " 1 " mode
        w = median(wall[key]); u = median(user[key]); s = median(sys[key])
        printf "%-12s %-8s speed-up %5.2f   user %7.4f  system %7.4f  waiting %7.4f\n", place, mode,
               median(wall[key1]) / w, u, s, threads * w - u - s
      }
    }
  }'

# The system calls of one thread, per page.
if command -v strace >/dev/null; then
  dir=${dirs[$((${#places[@]} - 1))]}
  rm -rf "$dir/out-strace"
  (cd "$dir" && strace -f -c -o strace.txt "$pellora" wiki --out-dir out-strace -q -j 1 --emoticons tree)
  echo
  echo "system calls of one thread on ${places[$((${#places[@]} - 1))]} (strace -c), per page:"
  awk -v pages="$pages" '$1 ~ /^[0-9.]+$/ && $NF != "total" { printf "  %-16s %8.2f\n", $NF, $4 / pages }
    $NF == "total" { all = $4 } END { printf "  %-16s %8.2f\n", "all", all / pages }' \
    "$dir/strace.txt" | sort -k2,2nr
else
  echo "(strace not installed: no count of system calls)"
fi

# One pellora wiki process per page, one after another, on the disk.
if [ "${PROCESSES:-1}" != 0 ]; then
  dir=${dirs[$((${#places[@]} - 1))]}
  start=$(date +%s.%N)
  (
    cd "$dir"
    for f in tree/*/*.wiki; do
      out=out-processes/${f#tree/}
      [ -d "${out%/*}" ] || mkdir -p "${out%/*}"
      "$pellora" wiki --emoticons "$f" >"${out%.wiki}.html"
    done
  )
  end=$(date +%s.%N)
  diff -r "$dir/reference" "$dir/out-processes" >/dev/null ||
    { echo "a process a page wrote other bytes"; exit 1; }
  awk -v a="$start" -v b="$end" -v pages="$pages" 'BEGIN {
    printf "\none pellora wiki process per page: %.3f s, %.0f pages/s\n", b - a, pages / (b - a) }'
fi
