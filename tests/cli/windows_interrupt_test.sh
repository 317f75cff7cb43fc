#!/usr/bin/env bash
# pellora.exe stopped by Ctrl-C in the middle of a batch (wine turns SIGINT
# into the console's Ctrl-C event): it ends with status 130, saying so, and
# leaves every output either as it was or whole, and no temporary.
#   windows_interrupt_test.sh PELLORA_EXE WORK_DIR   (WINEPREFIX set)
set -u
exe=$1
work=$2
export WINEDEBUG=-all
rm -rf "$work" && mkdir -p "$work/in" || exit 1
cd "$work" || exit 1
for ((i = 0; i < 20000; ++i)); do
  printf 'Line %d **bold** //it// [http://example.org/ link] caf\xc3\xa9 :-) <x> & y\n' "$i"
done >page
for ((n = 0; n < 32; ++n)); do { printf '= old %d =\n' "$n"; cat page; } >"in/p$n.wiki"; done
wine "$exe" wiki --out-dir old -q in || exit 1
for ((n = 0; n < 32; ++n)); do sed -i '1s/old/new/' "in/p$n.wiki"; done
wine "$exe" wiki --out-dir new -q in || exit 1
cp -a old out
# With SIGINT at its default action, as from a terminal (a background job of
# a script starts with it ignored).
env --default-signal wine "$exe" wiki --out-dir out -q in 2>stop.err &
runner=$!
# Ctrl-C once the first new page is in place, while the others are written.
for ((i = 0; i < 1000; ++i)); do
  for f in out/*.html; do cmp -s "$f" "new/${f#out/}" && break 2; done
  sleep 0.005
done
# The program under wine, by its own path only (other runs may be going on):
# its Unix path (32-bit wine) or Z:\... (wine64), not a start.exe launching
# it.
unix=$(printf '%s' "$exe" | sed 's/[.+[\\^$*?(){}|]/\\&/g')
windows=$(printf 'Z:%s' "$exe" | sed 's|/|\\|g' | sed 's/[.+[\\^$*?(){}|]/\\&/g')
pkill -INT -f "^($unix|$windows) wiki --out-dir out -q in\$"
wait "$runner"
status=$?
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 130 ] || fail "status $status, expected 130 (stderr: $(head -c 300 stop.err))"
grep -qE '^pellora: stopped by signal 2 after [0-9]+ of 32 pages' stop.err || fail "no line saying it stopped"
for ((n = 0; n < 32; ++n)); do
  f=p$n.html
  cmp -s "out/$f" "old/$f" || cmp -s "out/$f" "new/$f" || fail "$f is neither the old nor the new output"
done
[ -z "$(find out -name '.pellora-*')" ] || fail "a temporary was left"
echo "$(basename "$exe") stopped by Ctrl-C: $failures failed"
# Three trees of 32 pages of about 2 MB each: kept only when something failed.
[ "$failures" -eq 0 ] || exit 1
cd .. && rm -rf "./$(basename "$work")"
