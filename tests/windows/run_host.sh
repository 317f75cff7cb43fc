#!/usr/bin/env bash
# Runs the test host under wine, headless, in a wine prefix of its own:
#
#   run_host.sh WINEPREFIX HOST_EXE DLL
#
# The prefix is created first (wineboot -i); only then is a persistent
# wineserver started, and it is stopped at the end, so no wine service
# process outlives the run and holds on to the caller's output. The exit
# status is the host's, and 1 when the host did not report '0 failed'.
set -euo pipefail
prefix=$1 host=$2 dll=$3
case "$prefix" in
  /*) ;;
  *) echo "run_host.sh: WINEPREFIX must be an absolute path" >&2; exit 2 ;;
esac
export WINEPREFIX=$prefix WINEDEBUG=-all
# No prompts to install wine's .NET and HTML engines into the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

mkdir -p "$(dirname "$prefix")"
stop() { wineserver -k >/dev/null 2>&1 || true; }
trap stop EXIT
if [[ ! -f "$prefix/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -p >/dev/null 2>&1 || true

# Drive Z: is the root of the file system; the DLL is passed by its full path.
dll_windows="Z:$(realpath "$dll" | tr / '\\')"
output=$(mktemp)
trap 'stop; rm -f "$output"' EXIT
status=0
wine "$host" "$dll_windows" | tee "$output" || status=${PIPESTATUS[0]}
# A host that ended without its summary line (killed, or a crash that wine's
# debugger ended) fails too, whatever the exit status says.
if [[ $status -eq 0 ]] && ! tr -d '\r' <"$output" | grep -Eq '^[0-9]+ passed, 0 failed$'; then
  echo "run_host.sh: the host ended without reporting '0 failed'" >&2
  status=1
fi
exit "$status"
