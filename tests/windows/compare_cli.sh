#!/usr/bin/env bash
# pellora.exe under wine against the native pellora, on a generated tree of
# pages through the batch mode (the Windows API's threads):
#
#   compare_cli.sh NATIVE_PELLORA PELLORA_EXE WORK_DIR WINEPREFIX
#
# WORK_DIR is made anew; WINEPREFIX (absolute) is made when it does not
# exist. Every page must come out
# as the native program writes it, also when written again over its own
# output; two pages whose outputs differ only in
# the case of their names (which Windows file systems ignore) must clash as
# a usage error before anything is written.
set -euo pipefail
native=$1 exe=$2 tree=$3 prefix=$4
if [[ $tree != /* || $prefix != /* ]]; then
  echo "compare_cli.sh: WORK_DIR and WINEPREFIX must be absolute paths" >&2
  exit 2
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
stop() { wineserver -k >/dev/null 2>&1 || true; }
trap stop EXIT

rm -rf "$tree" && mkdir -p "$tree/pages"
for ((n = 0; n < 400; ++n)); do
  mkdir -p "$tree/pages/d$((n % 8))"
  printf '= Page %d =\n**bold** caf\xc3\xa9 \xce\xa9 :-) [http://example.org/%d link]\n|a|%d|\n* item\n' \
    "$n" "$n" "$n" >"$tree/pages/d$((n % 8))/p$n.wiki"
done
(cd "$tree" && wine "$exe" wiki --out-dir windows --emoticons pages)
(cd "$tree" && "$native" wiki --out-dir native --emoticons pages)
diff -r "$tree/windows" "$tree/native"
echo "$(basename "$exe"): $(find "$tree/windows" -type f | wc -l) pages as the native program writes them"
# Again over its own output, one page changed and one output hard-linked to
# a file outside: each output replaced whole, the linked file untouched, no
# temporary left.
printf 'outside\n' >"$tree/outside" && ln -f "$tree/outside" "$tree/windows/d1/p1.html"
printf 'changed\n' >>"$tree/pages/d0/p0.wiki"
(cd "$tree" && wine "$exe" wiki --out-dir windows --emoticons -q pages)
(cd "$tree" && "$native" wiki --out-dir native --emoticons -q pages)
diff -r "$tree/windows" "$tree/native"
if [ "$(cat "$tree/outside")" != outside ] || [ -n "$(find "$tree/windows" -name '.pellora-*')" ]; then
  echo "$(basename "$exe"): a hard-linked output was written through, or a temporary was left"
  exit 1
fi

mkdir -p "$tree/cases" && printf 'a\n' >"$tree/cases/Page.wiki" && printf 'b\n' >"$tree/cases/page.wiki"
status=0
(cd "$tree" && wine "$exe" wiki --out-dir cases-out cases) || status=$?
if [ "$status" -ne 1 ] || [ -e "$tree/cases-out" ]; then
  echo "$(basename "$exe"): outputs differing in case only: status $status, expected a usage error (1)"
  exit 1
fi
