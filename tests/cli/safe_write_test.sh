#!/usr/bin/env bash
# What pellora writes, tried as an unlucky user and as an attacker would: a
# write that fails (file size limit, full file system) keeps the previous
# output (of --out-dir, -o and --write-record); a signal in the middle of a batch leaves every output either the
# old file or the whole new one, and no temporary; a directory swapped for a
# symbolic link during a batch gets nothing written outside DIR; a hard link
# or a symbolic link in DIR, or in --write-record's place, is replaced, never
# written through; a file name with control characters gives one escaped
# line.
#   safe_write_test.sh PELLORA WORK_DIR
set -u
pellora=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # NAME COMMAND...: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else fail "$name"; fi
}
no_temporaries() { [ -z "$(find "$@" -name '.pellora-*')" ]; }  # DIR...

# A page of every kind of markup, n lines long, its first line its own.
make_page() {  # LABEL LINES
  printf '= %s =\n' "$1"
  local i
  for ((i = 0; i < $2; ++i)); do
    printf 'Line %d **bold** //it// [http://example.org/%d link] caf\xc3\xa9 :-) <x> & y\n' "$i" "$i"
  done
}

# --- a write that fails keeps the previous output ------------------------------------
make_page big 40000 >big.wiki
"$pellora" wiki --out-dir keep -q big.wiki
cp keep/big.html big.first
printf 'changed\n' >>big.wiki
# The file size limit: write fails with EFBIG once SIGXFSZ is ignored.
(
  trap '' XFSZ
  ulimit -f 1024
  exec "$pellora" wiki --out-dir keep -q big.wiki
) 2>limit.err
status=$?
check "size limit: status 2" [ "$status" -eq 2 ]
check "size limit: the reason" grep -qF "keep/big.html: File too large" limit.err
check "size limit: previous output kept" cmp -s keep/big.html big.first
check "size limit: no temporary" no_temporaries keep
"$pellora" wiki -o keep/single.html big.wiki
cp keep/single.html single.first
printf 'changed again\n' >>big.wiki
(
  trap '' XFSZ
  ulimit -f 1024
  exec "$pellora" wiki -o keep/single.html big.wiki
) 2>single-limit.err
check "size limit: -o status 2" [ $? -eq 2 ]
check "size limit: -o keeps the previous file" cmp -s keep/single.html single.first
check "size limit: no temporary of -o" no_temporaries keep
"$pellora" wiki --write-record keep/site.rec --server-name first.example
cp keep/site.rec rec.first
(
  trap '' XFSZ
  ulimit -f 0
  exec "$pellora" wiki --write-record keep/site.rec --server-name second.example
) 2>rec-limit.err
check "size limit: --write-record status 2" [ $? -eq 2 ]
check "size limit: previous record kept" cmp -s keep/site.rec rec.first
check "size limit: no temporary of the record" no_temporaries keep

# A full file system, where one can be mounted (root on Linux).
mkdir -p full
if mount -t tmpfs -o size=4m tmpfs full 2>/dev/null; then
  make_page small 10 >small.wiki
  "$pellora" wiki --out-dir full -q small.wiki big.wiki 2>/dev/null
  cp full/small.html small.first
  make_page small-changed 20000 >small.wiki
  head -c 8M /dev/zero >full/filler 2>/dev/null
  "$pellora" wiki --out-dir full -q small.wiki 2>full.err
  check "full disk: status 2" [ $? -eq 2 ]
  check "full disk: the reason" grep -qF "full/small.html: No space left on device" full.err
  check "full disk: previous output kept" cmp -s full/small.html small.first
  check "full disk: no temporary" no_temporaries full
  umount full
else
  echo "no tmpfs can be mounted here: the full file system case is skipped"
fi

# --- a signal in the middle of a batch --------------------------------------------------
# 32 pages of 1.6 MB on two threads; each run is signalled at a different
# point. Every output must then be the previous run's or the whole new one,
# and no temporary may be left. (Killed while it writes, as the program was
# before, a run leaves a page cut short about every other time.)
count=32
mkdir -p sig/in
make_page "old" 20000 >sig/page
for ((n = 0; n < count; ++n)); do sed "1s/old/old $n/" sig/page >"sig/in/p$n.wiki"; done
cpus=$(nproc)
limit=$((cpus < 2 ? cpus : 2))
on_cpus() { taskset -c "0-$((limit - 1))" "$@"; }
on_cpus "$pellora" wiki --out-dir sig/old -q sig/in
for ((n = 0; n < count; ++n)); do sed -i "1s/old/new/" "sig/in/p$n.wiki"; done
start=$(date +%s%N)
on_cpus "$pellora" wiki --out-dir sig/new -q sig/in
took_ms=$((($(date +%s%N) - start) / 1000000))
interrupted=0
cases=("INT 2 10" "TERM 15 20" "HUP 1 30" "INT 2 40" "TERM 15 50" "HUP 1 60" "INT 2 70" "TERM 15 80")
for row in "${cases[@]}"; do
  read -r name number percent <<<"$row"
  rm -rf sig/out && cp -a sig/old sig/out
  # The batch runs with the signal's default action, as from a terminal
  # (a background job of a script would start with SIGINT ignored).
  # taskset and env run the program in their own place: the signal is its.
  taskset -c "0-$((limit - 1))" env --default-signal "$pellora" wiki --out-dir sig/out -q sig/in \
    2>"sig-$name.err" &
  pid=$!
  sleep "$(awk -v ms="$took_ms" -v p="$percent" 'BEGIN { printf "%.3f", ms * p / 100000 }')"
  kill -s "$name" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  [ "$status" -eq 0 ] && continue # finished before the signal came
  interrupted=$((interrupted + 1))
  check "SIG$name at $percent%: status 128 + $number" [ "$status" -eq $((128 + number)) ]
  whole=true
  for ((n = 0; n < count; ++n)); do
    f=p$n.html
    cmp -s "sig/out/$f" "sig/old/$f" || cmp -s "sig/out/$f" "sig/new/$f" ||
      { whole=false; echo "SIG$name: $f is neither the old nor the new output ($(stat -c %s "sig/out/$f") bytes)"; }
  done
  check "SIG$name at $percent%: every output old or whole" $whole
  check "SIG$name at $percent%: no temporary" no_temporaries sig/out
  check "SIG$name at $percent%: says so" grep -qE "^pellora: stopped by signal $number after [0-9]+ of $count pages" "sig-$name.err"
done
check "a signal came during at least four runs (of ${took_ms} ms)" [ "$interrupted" -ge 4 ]
rm -rf sig

# --- a directory swapped for a symbolic link during a batch -------------------------------
# The pages all go to race/sub; a second process swaps it, again and again,
# for a link to ../outside and back. Nothing may land outside; every page is
# written or reported.
pages=3000
mkdir -p src/sub outside
for ((n = 0; n < pages; ++n)); do printf '= %d =\nsome **text**\n' "$n" >"src/sub/p$n.wiki"; done
mkdir -p race
# swap_for_link DIR TARGET BUSY DONE SWAPS (paths from DIR): from when BUSY is
# a directory holding something (the batch has begun writing) until DONE
# exists, DIR/sub is swapped for a link to TARGET and back; the number of
# swaps goes to SWAPS. Runs in the background and returns once it is ready.
swap_for_link() {
  /usr/bin/python3 - "$@" <<'EOF' &
import os, sys, time
where, target, busy, done, count = sys.argv[1:]
os.chdir(where)
stop = time.time() + 30
open("../swapper.ready", "w").close()
while time.time() < stop and not (os.path.isdir(busy) and os.listdir(busy)):
    time.sleep(0.0005)
swaps = 0
while not os.path.exists(done) and time.time() < stop:
    swaps += 1
    try:
        os.rename("sub", "sub.real")
        os.symlink(target, "sub")
        os.unlink("sub")
        os.rename("sub.real", "sub")
    except OSError:
        pass
open(count, "w").write(str(swaps))
EOF
  swapper=$!
  until [ -e swapper.ready ]; do sleep 0.01; done
  rm -f swapper.ready
}
swap_for_link race ../outside sub done ../swaps
on_cpus "$pellora" wiki --out-dir race -q src >race.out 2>race.err
touch race/done
wait "$swapper"
check "swap race: swapped during the batch ($(cat swaps) times)" [ "$(cat swaps)" -ge 20 ]
check "swap race: nothing written outside" [ -z "$(ls -A outside)" ]
written=$(find race -name '*.html' | wc -l)
reported=$(grep -c 'race/sub' race.err)
check "swap race: every page written or reported ($written + $reported)" [ $((written + reported)) -eq "$pages" ]
check "swap race: no temporary" no_temporaries race

# --- a directory of pages swapped for a link during a batch ---------------------------------
# The same on the reading side: isrc/sub swapped for a link to ../secret,
# which holds pages of the same names. No secret may reach the output.
mkdir -p isrc/sub secret
for ((n = 0; n < pages; ++n)); do
  printf '= %d =\npage\n' "$n" >"isrc/sub/p$n.wiki"
  printf 'SECRET %d\n' "$n" >"secret/p$n.wiki"
done
swap_for_link isrc ../secret ../iout ../iout.done ../iswaps
on_cpus "$pellora" wiki --out-dir iout -q isrc >iout.out 2>iout.err
touch iout.done
wait "$swapper"
check "read race: swapped during the batch ($(cat iswaps) times)" [ "$(cat iswaps)" -ge 20 ]
check "read race: no page read through the link" [ -z "$(grep -rl SECRET iout)" ]
written=$(find iout -name '*.html' | wc -l)
reported=$(grep -c 'isrc/sub' iout.err)
check "read race: every page written or reported ($written + $reported)" [ $((written + reported)) -eq "$pages" ]

# --- descriptors: many directories under a low limit of open files ------------------------
# 300 directories walked, each page in an output directory of its own, with
# at most 32 files open: the threads that hold directories open must fit.
for ((n = 0; n < 300; ++n)); do mkdir -p "many/r$n/s$n" && printf 'p\n' >"many/r$n/s$n/p$n.wiki"; done
(ulimit -n 32 && exec "$pellora" wiki --out-dir many-out -q many/r*) 2>many.err
check "32 open files: status 0 ($(head -c 200 many.err))" [ $? -eq 0 ]
check "32 open files: every page" [ "$(find many-out -name '*.html' | wc -l)" -eq 300 ]

# --- links in DIR and in --write-record's place ---------------------------------------------
mkdir -p links/out && printf 'page\n' >links/a.wiki && printf 'page\n' >links/b.wiki
printf 'outside a\n' >links/hard-target && ln links/hard-target links/out/a.html
printf 'outside b\n' >links/soft-target && ln -s ../soft-target links/out/b.html
(cd links && "$pellora" wiki --out-dir out -q a.wiki b.wiki)
check "hard link: not written through" [ "$(cat links/hard-target)" = "outside a" ]
"$pellora" wiki links/a.wiki >links/a.expected
check "hard link: replaced by the page" cmp -s links/out/a.html links/a.expected
check "symbolic link: not written through" [ "$(cat links/soft-target)" = "outside b" ]
check "symbolic link: replaced by the page" [ ! -L links/out/b.html ]
printf 'record target\n' >links/rec-hard && ln links/rec-hard links/hard.rec
printf 'record target\n' >links/rec-soft && ln -s rec-soft links/soft.rec
"$pellora" wiki --write-record links/hard.rec && "$pellora" wiki --write-record links/soft.rec
check "record over a hard link: not written through" [ "$(cat links/rec-hard)" = "record target" ]
check "record over a symbolic link: not written through" [ "$(cat links/rec-soft)" = "record target" ]
check "records written" [ "$(stat -c %s links/hard.rec)" -eq 644 ] && [ ! -L links/soft.rec ]
# A device or a pipe named as the file is written to, not replaced.
ln -s /dev/null links/null
"$pellora" wiki --write-record links/null
check "record to a link to /dev/null: written through" [ $? -eq 0 ] && [ -L links/null ]
mkfifo links/fifo
timeout 10 cat links/fifo >links/from-fifo &
reader=$!
timeout 10 "$pellora" wiki --write-record links/fifo
wait "$reader"
check "record to a FIFO: read from it" [ -p links/fifo ] && [ "$(stat -c %s links/from-fifo)" -eq 644 ]
check "record to standard output as a file" [ "$("$pellora" wiki --write-record /dev/stdout | wc -c)" -eq 644 ]
# A new file gets the mode the umask leaves.
(umask 027 && cd links && "$pellora" wiki --out-dir masked -q a.wiki)
check "mode: 0666 less the umask" [ "$(stat -c %a links/masked/a.html)" = 640 ]
# --sync writes the same.
(cd links && "$pellora" wiki --out-dir synced --sync -q a.wiki && "$pellora" wiki --sync --write-record s.rec)
check "--sync: same output" cmp -s links/synced/a.html links/masked/a.html
check "--sync: record" cmp -s links/s.rec links/hard.rec

# --- names shown safely ----------------------------------------------------------------------
mkdir -p names
cd names || exit 1
# NAME (as printf gives it) | what the message shows
names=(
  'bad\nname\033[31mRED.wiki|bad\nname\x1b[31mRED.wiki'
  'raw\233csi.wiki|raw\x9bcsi.wiki'
  'c1\302\233csi.wiki|c1\xc2\x9bcsi.wiki'
  'tab\there\r.wiki|tab\there\r.wiki'
  'caf\303\251 ok.wiki|café ok.wiki'
)
for row in "${names[@]}"; do
  name=$(printf "${row%%|*}")
  shown=${row#*|}
  rm -rf in out && mkdir in && printf 'bad \xff\n' >"in/$name"
  "$pellora" wiki --out-dir out -q in 2>batch.err
  check "batch: $shown on one line" [ "$(wc -l <batch.err)" -eq 1 ]
  check "batch: $shown escaped" grep -qF "pellora: in/$shown: invalid UTF-8 at byte offset 4" batch.err
  "$pellora" wiki "in/$name" 2>single.err >/dev/null
  check "one page: $shown escaped, one line" [ "$(cat single.err)" = "pellora: in/$shown: invalid UTF-8 at byte offset 4 (for a Windows-1252 page use --encoding windows-1252)" ]
  "$pellora" wiki "missing/$name" 2>missing.err
  check "missing: $shown escaped" [ "$(cat missing.err)" = "pellora: missing/$shown: No such file or directory" ]
done
cd ..

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
