#!/usr/bin/env bash
# The pellora program under bad input: binary files, zero bytes, unreadable
# paths, a directory and invalid option values; standard input that cannot be
# read, output that cannot be written, and running out of memory.
#   bad_input_test.sh PELLORA WORK_DIR
set -u
pellora=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

# run NAME EXPECTED_STATUS ARGS...: runs pellora, keeps out/err in NAME.out/.err.
run() {
  local name=$1 expected=$2
  shift 2
  "$pellora" "$@" >"$name.out" 2>"$name.err" </dev/null
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$name: exit status $status, expected $expected"
    return 1
  fi
  return 0
}

expect_stderr() {  # NAME PATTERN (grep -E)
  if grep -qE "$2" "$1.err"; then pass; else fail "$1: stderr lacks /$2/: $(head -c 300 "$1.err")"; fi
}

expect_empty() {  # FILE
  if [ ! -s "$1" ]; then pass; else fail "$1 is not empty: $(head -c 300 "$1")"; fi
}

# Every byte value but zero, 16 times over.
for ((i = 0; i < 16; i++)); do
  for ((b = 1; b < 256; b++)); do printf "\\$(printf '%03o' "$b")"; done
done >binary.bin
if run binary 0 wiki --encoding windows-1252 binary.bin; then
  expect_empty binary.err
  if [ -s binary.out ]; then pass; else fail "binary: no output"; fi
fi
# Read as UTF-8 (the default) the same bytes are refused at the first 0x80.
if run binary-utf8 3 wiki binary.bin; then
  expect_stderr binary-utf8 "^pellora: binary.bin: invalid UTF-8 at byte offset 127 "
  expect_empty binary-utf8.out
fi

# The same bytes with a zero byte after the first 255: converted up to it, with a warning.
{ head -c 255 binary.bin; printf '\0'; cat binary.bin; } >binary-zero.bin
head -c 255 binary.bin >binary-prefix.bin
if run binary-zero 0 wiki --encoding windows-1252 binary-zero.bin &&
   run binary-prefix 0 wiki --encoding windows-1252 binary-prefix.bin; then
  expect_stderr binary-zero "^pellora: warning: binary-zero.bin holds a zero byte at offset 255; converted the 255 bytes before it$"
  if cmp -s binary-zero.out binary-prefix.out; then pass; else fail "binary-zero: output is not that of the bytes before the zero"; fi
fi

# A text page with a zero byte, from a file and from standard input.
printf 'abc\0**def**' >zero.wiki
if run zero 0 wiki zero.wiki; then
  expect_stderr zero "holds a zero byte at offset 3; converted the 3 bytes before it"
  if [ "$(cat zero.out)" = "$(printf 'abc<br>\r\n')" ]; then pass; else fail "zero: output $(cat -A zero.out)"; fi
fi
"$pellora" wiki <zero.wiki >zero-stdin.out 2>zero-stdin.err
if [ $? -eq 0 ] && cmp -s zero.out zero-stdin.out; then pass; else fail "zero-stdin: status or output differ"; fi
expect_stderr zero-stdin "^pellora: warning: standard input holds a zero byte at offset 3"

# A page that begins with a zero byte is the empty page.
printf '\0x' >leading-zero.wiki
if run leading-zero 0 wiki leading-zero.wiki; then
  if grep -q "no content passed" leading-zero.out; then pass; else fail "leading-zero: $(cat leading-zero.out)"; fi
  expect_stderr leading-zero "offset 0"
fi

# Paths that cannot be read: exit 2, one message naming the path, no output.
if run missing 2 wiki does-not-exist.wiki; then
  expect_stderr missing "^pellora: does-not-exist.wiki: No such file or directory$"
  expect_empty missing.out
fi
mkdir -p a-directory
if run directory 2 wiki a-directory; then
  expect_stderr directory "^pellora: a-directory: Is a directory$"
  expect_empty directory.out
fi
if [ "$(id -u)" -ne 0 ]; then
  printf 'secret' >unreadable.wiki && chmod 000 unreadable.wiki
  if run unreadable 2 wiki unreadable.wiki; then
    expect_stderr unreadable "^pellora: unreadable.wiki: Permission denied$"
    expect_empty unreadable.out
  fi
else
  echo "note: running as root, where file permissions do not stop reads; unreadable-file case skipped"
fi

# Invalid option values: one line saying what is wrong, one pointing at --help, exit 1.
check_usage_error() {  # NAME PATTERN ARGS...
  local name=$1 pattern=$2
  shift 2
  if run "$name" 1 "$@"; then
    expect_empty "$name.out"
    if [ "$(wc -l <"$name.err")" -eq 2 ] && [ "$(sed -n 2p "$name.err")" = "Use --help for more info." ]; then
      pass
    else
      fail "$name: stderr is not a message and the --help line: $(cat "$name.err")"
    fi
    expect_stderr "$name" "^pellora: $pattern"
  fi
}
printf 'x' >page.wiki
long81=$(printf 'n%.0s' $(seq 81))
long121=$(printf 'p%.0s' $(seq 121))
check_usage_error attach "invalid value 'sideways' for --attachment-icons" wiki --attachment-icons sideways page.wiki
check_usage_error attach-empty "invalid value '' for --attachment-icons" wiki --attachment-icons= page.wiki
check_usage_error server-long "value of --server-name is longer than 80 bytes" wiki --server-name "$long81" page.wiki
check_usage_error icon-long "value of --icon-path is longer than 120 bytes" wiki "--icon-path=$long121" page.wiki
check_usage_error session-missing "option --session-id needs a value" wiki page.wiki --session-id
check_usage_error flag-value "invalid value 'yes' for --emoticons" wiki --emoticons=yes page.wiki
check_usage_error flag-no-value "option --underline-links takes no value" wiki --underline-links=1 page.wiki
check_usage_error unknown "unknown option --bogus" wiki --bogus page.wiki
check_usage_error two-files "more than one FILE given" wiki page.wiki page.wiki
check_usage_error command "unknown command wikki" wikki page.wiki
# A value of exactly the field's size is accepted.
if run server-80 0 wiki --server-name "${long81:1}" page.wiki; then pass; fi
check_usage_error top-option "unknown option --no-such-option$" --no-such-option
check_usage_error top-short "unknown option -x$" -x

# Standard input that cannot be read: a directory, or closed. Every command
# that reads it says why, in one line, with exit 2, and prints nothing.
check_read_error() {  # NAME REASON REDIRECTION ARGS...
  local name=$1 reason=$2 redirection=$3
  shift 3
  case $redirection in
    directory) "$pellora" "$@" >"$name.out" 2>"$name.err" <a-directory ;;
    closed) "$pellora" "$@" >"$name.out" 2>"$name.err" <&- ;;
  esac
  local status=$?
  if [ "$status" -eq 2 ] && [ "$(cat "$name.err")" = "pellora: standard input: $reason" ]; then
    pass
  else
    fail "$name: exit status $status, stderr: $(head -c 300 "$name.err")"
  fi
  expect_empty "$name.out"
}
for command in wiki encrypt decrypt; do
  key=()
  [ "$command" = wiki ] || key=(--key k)
  check_read_error "$command-stdin-directory" "Is a directory" directory "$command" "${key[@]}"
  check_read_error "$command-stdin-closed" "Bad file descriptor" closed "$command" "${key[@]}"
done

# Output that cannot be written, to a full disk or a closed standard output:
# exit 2 and one line saying so, for help texts as for results.
check_write_error() {  # NAME TARGET ARGS...
  local name=$1 target=$2
  shift 2
  case $target in
    full) "$pellora" "$@" >/dev/full 2>"$name.err" </dev/null ;;
    closed) "$pellora" "$@" >&- 2>"$name.err" </dev/null ;;
  esac
  local status=$?
  if [ "$status" -eq 2 ] && [ "$(wc -l <"$name.err")" -eq 1 ] &&
     grep -qE '^pellora: (standard output: cannot write|cannot write output)$' "$name.err"; then
    pass
  else
    fail "$name: exit status $status, stderr: $(head -c 300 "$name.err")"
  fi
}
if [ -w /dev/full ]; then
  check_write_error help-full full --help
  check_write_error version-full full --version
  for command in wiki encrypt decrypt session "session encrypt" "session decrypt"; do
    # shellcheck disable=SC2086  # "session encrypt" is two words
    check_write_error "help-full-${command// /-}" full $command --help
  done
  check_write_error print-config-full full wiki --print-config
  check_write_error wiki-full full wiki page.wiki
  check_write_error encrypt-full full encrypt --key k text
else
  echo "note: no writable /dev/full; full-disk cases skipped"
fi
check_write_error help-closed closed --help
check_write_error wiki-help-closed closed wiki --help
check_write_error decrypt-closed closed decrypt --key k 0100000000000000000000000000000000000000
# A session identifier that does not decrypt, to nowhere: the first failure
# (the output) is the one reported.
check_write_error session-decrypt-closed closed session decrypt --server-name s 00
if [ "$(cat session-decrypt-closed.err)" = "pellora: cannot write output" ]; then
  pass
else
  fail "session-decrypt-closed: $(cat session-decrypt-closed.err)"
fi

# Out of memory: one line and exit 2, never an abort. The address space is
# capped a little above what the program needs to start, and the page is
# larger than the cap. The sanitizers reserve far more address space than
# such a cap allows, so under them (found by the probe) the case is skipped.
cap_kib=65536
if { (ulimit -v "$cap_kib" && "$pellora" --version) >/dev/null; } 2>/dev/null; then
  for command in wiki encrypt; do
    key=()
    [ "$command" = wiki ] || key=(--key k)
    name=out-of-memory-$command
    head -c 128M /dev/zero | tr '\0' a |
      (ulimit -v "$cap_kib" && exec "$pellora" "$command" "${key[@]}") >"$name.out" 2>"$name.err"
    status=${PIPESTATUS[2]}
    if [ "$status" -eq 2 ] && [ "$(cat "$name.err")" = "pellora: out of memory" ]; then
      pass
    else
      fail "$name: exit status $status, stderr: $(head -c 300 "$name.err")"
    fi
    expect_empty "$name.out"
  done
else
  echo "note: the program does not start with its address space capped at $cap_kib KiB" \
       "(a sanitizer build?); out-of-memory cases skipped"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
