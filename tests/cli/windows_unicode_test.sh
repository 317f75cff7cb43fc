#!/usr/bin/env bash
# pellora.exe takes its command line as the native program does, whatever
# the ANSI code page: option values, texts and file names beyond ASCII
# (é, €, Ω) read as UTF-8, and the files they name are found and written. Each
# command below is run by both programs, each in a folder of its own holding
# the same files; their exit status, standard output, standard error and the
# files they leave are compared (standard error without the CR that the C
# runtime writes before each LF there).
#   [PELLORA_SPAWN_WIDE=EXE] windows_unicode_test.sh NATIVE_PELLORA WORK_DIR WINDOWS_COMMAND...
# where WINDOWS_COMMAND runs pellora.exe (wine .../pellora.exe), and EXE is
# pellora_spawn_wide.exe of the same build (tests/windows/spawn_wide.cpp).
set -u
# Wine reads the command line and the names of files in the character set
# of the locale; the arguments below are UTF-8.
export LC_ALL=C.UTF-8
native=$1
work=$2
shift 2
windows=("$@")
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

# The files every command starts from, names and contents beyond ASCII.
fixture() {
  rm -rf "$1" && mkdir -p "$1/sub-Ω" &&
    printf '= Café Ω =\n||€||\n' >"$1/pâge-Ω.wiki" &&
    printf '**ä**\n' >"$1/sub-Ω/ä-€.wiki" &&
    printf 'server-name = hé\n' >"$1/cfg-Ω.conf" &&
    printf 'kéy\n' >"$1/key-Ω" &&
    printf '[/x y]\n' >"$1/link.wiki"
}

failures=0
passes=0
# NAME | ENVIRONMENT | ARGUMENTS | STANDARD INPUT (a file of the fixture)
cases=(
  "server name beyond Windows-1252 refused||wiki --server-name aΩ|link.wiki"
  "server name of Windows-1252 taken||wiki --server-name hé|link.wiki"
  "cell class beyond ASCII||wiki --cell-class cellé|pâge-Ω.wiki"
  "page file named beyond ASCII||wiki pâge-Ω.wiki|link.wiki"
  "page file that is not there||wiki nö-Ω.wiki|link.wiki"
  "output file named beyond ASCII||wiki -o out-Ω.html pâge-Ω.wiki|link.wiki"
  "batch of files and folders named beyond ASCII||wiki -q --out-dir dír-Ω pâge-Ω.wiki sub-Ω|link.wiki"
  "configuration file named beyond ASCII||wiki --config cfg-Ω.conf --print-config|link.wiki"
  "record file named beyond ASCII||wiki --write-record rec-Ω.bin --wiki-name wé|link.wiki"
  "key file named beyond ASCII||encrypt --key-file key-Ω hello|link.wiki"
  "key beyond ASCII||encrypt --key kéy hello|link.wiki"
  "key from the environment beyond ASCII|PELLORA_TEST_KEY=kéy|encrypt --key-env PELLORA_TEST_KEY hello|link.wiki"
  "session server name beyond ASCII||session encrypt --server-name hé 42 7|link.wiki"
)
# Compares the two runs of the case name, which left their status in
# native_status and windows_status.
compare() {
  local problem=
  if [ "$windows_status" -ne "$native_status" ]; then
    problem="status $windows_status (native $native_status): $(head -c 300 windows.err)"
  elif ! cmp -s native.out windows.out; then
    problem="standard output '$(head -c 200 windows.out | cat -v)', native '$(head -c 200 native.out | cat -v)'"
  elif ! tr -d '\r' <windows.err | cmp -s native.err -; then
    problem="standard error '$(head -c 300 windows.err)', native '$(head -c 300 native.err)'"
  elif [ "$(cd native && find . | sort)" != "$(cd windows && find . | sort)" ]; then
    problem="files $(cd windows && find . | sort | tr "\n" " "), native $(cd native && find . | sort | tr "\n" " ")"
  elif ! diff -r native windows >/dev/null; then
    problem="files differ: $(diff -rq native windows | head -3)"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $1: $problem"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

for row in "${cases[@]}"; do
  IFS='|' read -r name environment arguments input <<<"$row"
  read -r -a args <<<"$arguments"
  read -r -a assignments <<<"$environment"
  fixture native && fixture windows || exit 1
  (cd native && env "${assignments[@]}" "$native" "${args[@]}" <"$input" >../native.out 2>../native.err)
  native_status=$?
  (cd windows && env "${assignments[@]}" "${windows[@]}" "${args[@]}" <"$input" >../windows.out \
    2>../windows.err)
  windows_status=$?
  compare "$name"
done

# A lone surrogate, which a Windows command line may hold but no Linux one
# can give wine, run through pellora_spawn_wide.exe (its path in
# PELLORA_SPAWN_WIDE; the last word of WINDOWS_COMMAND is pellora.exe): it
# is refused as not UTF-8, as the native program refuses the three bytes
# UTF-8 would give its value.
if [ -n "${PELLORA_SPAWN_WIDE:-}" ]; then
  exe="Z:$(realpath "${windows[-1]}" | tr / '\\')"
  fixture native && fixture windows || exit 1
  (cd native && "$native" wiki --server-name $'a\xed\xa0\x80b' <link.wiki >../native.out \
    2>../native.err)
  native_status=$?
  (cd windows && "${windows[@]:0:${#windows[@]}-1}" "$PELLORA_SPAWN_WIDE" "$exe" wiki \
    --server-name 'a\uD800b' <link.wiki >../windows.out 2>../windows.err)
  windows_status=$?
  compare "server name holding a lone surrogate"
fi
echo "pellora.exe command line beyond ASCII: $passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -gt 0 ]
