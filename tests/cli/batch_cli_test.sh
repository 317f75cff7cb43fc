#!/usr/bin/env bash
# pellora wiki --out-dir: a generated tree of a few thousand pages converted
# at once, a sample of them byte for byte against one pellora wiki per page;
# output paths, clashes, failing pages, exit status, symbolic links, the
# progress bar in a terminal and the summary.
#   batch_cli_test.sh PELLORA WORK_DIR [PAGES]
set -u
pellora=$1
work=$2
count=${3:-3000}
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
# run NAME EXPECTED_STATUS ARGS...: pellora with stdout and stderr in NAME.out, NAME.err.
run() {
  local name=$1 expected=$2
  shift 2
  "$pellora" "$@" >"$name.out" 2>"$name.err" </dev/null
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$name: exit status $status, expected $expected; stderr: $(head -c 400 "$name.err")"
    return 1
  fi
  passes=$((passes + 1))
}
has() { grep -qF -- "$2" "$1"; }  # FILE TEXT
lines() { wc -l <"$1" | tr -d ' '; }

# --- a generated tree ---------------------------------------------------------
# Pages of every kind of markup, UTF-8 with characters Windows-1252 has and
# lacks, spread over nested directories; each page differs from the others.
make_page() {  # N
  local n=$1
  printf '= Page %d =\n' "$n"
  printf 'Some **bold** and //italic// text, number %d, caf\xc3\xa9 \xe2\x82\xac \xce\xa9.\n' "$n"
  printf '* item %d\n** nested %d\n# counted\n' "$n" $((n * 7))
  printf '|cell %d|other|\n|a|b|\n' "$n"
  printf 'See [http://example.org/p%d the page] and WikiPage%d :-) (Y)\n' "$n" "$n"
  printf '{{{\ncode <%d> & more\n}}}\n' "$n"
  local i
  for ((i = 0; i < n % 13; ++i)); do printf 'Line %d of page %d with <angle> & ampersand.\n' "$i" "$n"; done
}
for ((n = 0; n < count; ++n)); do
  dir=tree/d$((n % 10))/e$((n % 7))
  [ -d "$dir" ] || mkdir -p "$dir"
  make_page "$n" >"$dir/page$n.wiki"
done
printf 'not a page\n' >tree/notes.txt
ln -s d0 tree/link-to-dir
ln -s d0/e0/page0.wiki tree/link.wiki
ln -s "$work/outside" tree/d1/outside
mkdir -p outside && printf 'outside\n' >outside/secret.wiki

# --- the whole tree -----------------------------------------------------------------
if run tree 0 wiki --out-dir out --server-name example.org tree; then
  check "one output per page" [ "$(find out -type f | wc -l)" -eq "$count" ]
  check "only .html files" [ -z "$(find out -type f ! -name '*.html')" ]
  check "pages at their relative paths" [ -f out/d3/e6/page13.html ]
  check "symbolic links not followed" [ ! -e out/link-to-dir ] && [ ! -e out/link.html ] &&
    [ ! -e out/d1/outside ]
  check "no progress bar off a terminal" [ "$(tr -cd '\r' <tree.err | wc -c)" -eq 0 ]
  check "summary line" grep -qE "^pellora: $count pages, [0-9]+ bytes in [0-9.]+ s \([0-9.]+ MB/s\), 0 failed$" tree.err
  check "summary is all of stderr" [ "$(lines tree.err)" -eq 1 ]
  check "nothing on stdout" [ ! -s tree.out ]
  # A sample, byte for byte against one conversion per page.
  sample_ok=true
  for ((n = 0; n < count; n += count / 40 + 1)); do
    rel=d$((n % 10))/e$((n % 7))/page$n
    "$pellora" wiki --server-name example.org "tree/$rel.wiki" >single.html 2>/dev/null
    cmp -s single.html "out/$rel.html" || { sample_ok=false; echo "differs: $rel"; }
  done
  check "sample equals single conversions" $sample_ok
fi

# --page and --title apply to every page; the title defaults to the file name.
mkdir -p small/sub && printf 'a **b**\n' >small/one.wiki && printf 'c\n' >small/sub/two.wiki
if run doc 0 wiki --out-dir doc --page --quiet small; then
  check "quiet: no summary" [ ! -s doc.err ]
  "$pellora" wiki --page --title two.wiki small/sub/two.wiki >two.html
  check "document equals a single one titled by file name" cmp -s two.html doc/sub/two.html
fi
if run title 0 wiki --out-dir titled --page --title 'T & t' -q small; then
  check "given title on every page" has titled/one.html '<title>T &amp; t</title>'
  check "given title on every page" has titled/sub/two.html '<title>T &amp; t</title>'
fi

# --- where FILE arguments go ----------------------------------------------------------
# Relative to the current directory; absolute, or leaving it through .., by
# the file name alone; a name without .wiki gets .html added.
mkdir -p cwd/in && printf 'x\n' >cwd/in/rel.wiki && printf 'y\n' >up.wiki && printf 'z\n' >abs.wiki &&
  printf 'w\n' >cwd/README
(
  cd cwd || exit 1
  "$pellora" wiki --out-dir ../placed -q in/./rel.wiki ../up.wiki "$work/abs.wiki" \
    in/../../cwd/README >../placed.out 2>../placed.err
  echo $? >../placed.status
)
check "FILE arguments: status" [ "$(cat placed.status)" -eq 0 ]
check "FILE arguments: paths" [ "$(cd placed && find . -type f | sort | tr '\n' ' ')" = \
  "./README.html ./abs.html ./in/rel.html ./up.html " ]

# --- usage errors: nothing written ------------------------------------------------------
printf 'q\n' >small/sub/one.wiki
table=(
  "clash-walked 1|wiki --out-dir clash small small/sub"
  "clash-absolute 1|wiki --out-dir clash up.wiki $work/up.wiki"
  "print-config 1|wiki --out-dir clash --print-config small"
  "write-record 1|wiki --out-dir clash --write-record r small"
  "no-file 1|wiki --out-dir clash"
  "stdin 1|wiki --out-dir clash -"
)
for row in "${table[@]}"; do
  name=${row%%|*}
  read -r -a args <<<"${row#*|}"
  run "${name% *}" "${name#* }" "${args[@]}"
  check "$name: nothing written" [ ! -e clash ]
done
check "clash message names both" has clash-walked.err "small/one.wiki and small/sub/one.wiki would both be written to clash/one.html"
# A file whose output would be a directory another page needs.
mkdir -p filedir/x.html && printf 'a\n' >filedir/x.html/p.wiki && printf 'b\n' >x
(cd filedir && "$pellora" wiki --out-dir ../clash ../x x.html/p.wiki >/dev/null 2>&1; echo $? >../filedir.status)
check "file where a directory goes: usage error" [ "$(cat filedir.status)" -eq 1 ] && [ ! -e clash ]

# --- failing pages: reported on their own line, the rest go on --------------------------
mkdir -p mixed && printf 'good\n' >mixed/good.wiki && printf 'bad \xff\n' >mixed/bad.wiki &&
  printf 'zero\0rest' >mixed/zero.wiki
if run mixed 3 wiki --out-dir mixed-out mixed missing.wiki; then
  check "good page written" [ -f mixed-out/good.html ]
  check "page cut at zero written" [ -f mixed-out/zero.html ]
  check "invalid page not written" [ ! -e mixed-out/bad.html ]
  check "invalid UTF-8 line" has mixed.err "pellora: mixed/bad.wiki: invalid UTF-8 at byte offset 4"
  check "unreadable page line" has mixed.err "pellora: missing.wiki: No such file or directory"
  check "zero byte warning" has mixed.err "pellora: warning: mixed/zero.wiki holds a zero byte at offset 4"
  check "summary counts failures" grep -qE '^pellora: 4 pages, .*, 2 failed$' mixed.err
  check "one line each" [ "$(lines mixed.err)" -eq 4 ]
fi
run only-missing 2 wiki --out-dir mixed-out -q mixed/good.wiki missing.wiki
run windows-1252 0 wiki --out-dir mixed-1252 -q --encoding windows-1252 mixed/bad.wiki

# Out of memory on one page (larger than a capped address space): that page
# fails on its line, the others go on. Skipped where the program cannot start
# under the cap (the sanitizers reserve more).
cap_kib=65536
if { (ulimit -v "$cap_kib" && "$pellora" --version) >/dev/null; } 2>/dev/null; then
  mkdir -p huge && head -c 128M /dev/zero | tr '\0' a >huge/big.wiki && printf 'small\n' >huge/small.wiki
  (ulimit -v "$cap_kib" && exec "$pellora" wiki --out-dir huge-out -q huge) >oom.out 2>oom.err
  echo $? >oom.status
  check "out of memory: status 2" [ "$(cat oom.status)" -eq 2 ]
  check "out of memory: its line" [ "$(cat oom.err)" = "pellora: huge/big.wiki: out of memory" ]
  check "out of memory: the others written" [ -f huge-out/small.html ] && [ ! -e huge-out/big.html ]
  rm -rf huge
else
  echo "the program cannot start with its address space capped: out-of-memory case skipped"
fi

# --- existing files: overwritten; a symbolic link replaced, not written through ---------
mkdir -p over/mixed && printf 'old old old old old old\n' >over/mixed/good.html &&
  printf 'keep\n' >target && ln -s ../../target over/mixed/zero.html
if run over 0 wiki --out-dir over -q mixed/good.wiki mixed/zero.wiki; then
  "$pellora" wiki mixed/good.wiki >good.html
  check "existing file overwritten" cmp -s good.html over/mixed/good.html
  check "link's target untouched" [ "$(cat target)" = keep ]
  check "link replaced by the page" [ -f over/mixed/zero.html ] && [ ! -L over/mixed/zero.html ]
fi
mkdir -p linked && ln -s "$work/outside" linked/sub
if run linked-dir 2 wiki --out-dir linked -q small; then
  check "no page through a linked directory" [ ! -e outside/two.html ]
  check "linked directory reported" has linked-dir.err "linked/sub: a symbolic link"
  check "the other pages go on" [ -f linked/one.html ]
fi

# --- in a terminal: the bar appears and ends cleanly -------------------------------------
if command -v script >/dev/null; then
  TERM=dumb script -qec "'$pellora' wiki --out-dir term tree" /dev/null </dev/null >term.log
  check "terminal: bar drawn" grep -qF "[##############################]  $count/$count pages" term.log
  # After the last carriage return: spaces blanking the bar, then the summary alone.
  tail_line=$(tr -d '\n' <term.log | sed 's/\r$//' | awk -F'\r' '{ print $NF }')
  summary_alone() { case $tail_line in "pellora: $count pages,"*"0 failed") ;; *) return 1 ;; esac; }
  check "terminal: the summary ends it" summary_alone
  blank_before() { tr -d '\n' <term.log | sed 's/\r$//' | awk -F'\r' '{ exit $(NF - 1) !~ /^ +$/ }'; }
  check "terminal: the bar blanked before it" blank_before
  TERM=dumb script -qec "'$pellora' wiki --out-dir term -q tree" /dev/null </dev/null >quiet.log
  check "terminal: --quiet draws nothing" [ ! -s quiet.log ]
else
  echo "script not found: the terminal checks are skipped"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
