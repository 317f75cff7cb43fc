#!/usr/bin/env bash
# Converts a page of SIZE_MIB (default 100) MiB, the sample page over and over,
# with the pellora program and reports its peak memory (/usr/bin/time -v)
# against input plus output. Fails when the conversion fails or the peak is
# above MAX_MULTIPLE (default 3) times input plus output.
#   measure-large-page.sh PELLORA [SIZE_MIB]
set -euo pipefail
pellora=$1
mib=${2:-100}
max_multiple=${MAX_MULTIPLE:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x /usr/bin/time ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=$here/examples/welcome.wiki
bytes=$((mib * 1024 * 1024))
# Doubling copies of the sample, then cut to the size.
cp "$sample" "$work/page.wiki"
while [ "$(stat -c %s "$work/page.wiki")" -lt "$bytes" ]; do
  cat "$work/page.wiki" "$work/page.wiki" >"$work/twice" && mv "$work/twice" "$work/page.wiki"
done
truncate -s "$bytes" "$work/page.wiki"

/usr/bin/time -v "$pellora" wiki --emoticons --attachment-icons after "$work/page.wiki" \
  >"$work/page.html" 2>"$work/time.txt"
in=$(stat -c %s "$work/page.wiki")
out=$(stat -c %s "$work/page.html")
rss_kib=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")
wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
awk -v input="$in" -v output="$out" -v rss="$rss_kib" -v wall="$wall" -v max="$max_multiple" 'BEGIN {
  m = rss * 1024 / (input + output)
  printf "input %.1f MiB, output %.1f MiB, peak RSS %.1f MiB = %.2f x (input + output), %.2f x input; wall %s\n",
         input / 1048576, output / 1048576, rss / 1024, m, rss * 1024 / input, wall
  if (output <= input) { print "output is not longer than the input"; exit 1 }
  if (m > max) { printf "peak above %s x (input + output)\n", max; exit 1 }
}'
