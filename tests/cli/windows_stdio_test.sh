#!/usr/bin/env bash
# pellora.exe's standard input and output carry bytes unchanged, as the
# native program's do: each command below is run by both on the same
# standard input, and their standard output compared byte for byte. The
# pages hold CR LF and lone LF line breaks, a 0x1A byte (which ends a text
# stream of the C runtime) and the bytes 0x80 to 0xFF; the record and the
# decrypted text hold LF and 0x1A bytes themselves.
#   windows_stdio_test.sh NATIVE_PELLORA WORK_DIR WINDOWS_COMMAND...
# where WINDOWS_COMMAND runs pellora.exe (wine .../pellora.exe).
set -u
native=$1
work=$2
shift 2
windows=("$@")
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

# A Windows-1252 page: every byte 0x80-0xFF, CR LF and LF, 0x1A mid-line.
{
  printf '= Bytes =\r\nbefore \x1a after **bold**\r\n'
  for ((b = 128; b < 256; b += 16)); do
    for ((c = b; c < b + 16; ++c)); do printf "\\x$(printf %02x "$c")"; done
    printf '\r\n'
  done
  printf '{{{\r\ncode \x1a <x>\n}}}\nlast line :-)'
} >cp1252.wiki
# A UTF-8 page with the same line breaks and 0x1A, characters beyond ASCII.
printf '= Caf\xc3\xa9 =\r\n\xe2\x82\xac \xce\xa9 \x1a end\r\n* item\n|a|b|\r\n:-) (Y)\n' >utf8.wiki
hex=$("$native" encrypt --encoding windows-1252 --key secret <cp1252.wiki)

failures=0
passes=0
# NAME | ARGUMENTS | STANDARD INPUT
cases=(
  "file argument|wiki --emoticons utf8.wiki|/dev/null"
  "utf-8 page on standard input|wiki --emoticons|utf8.wiki"
  "windows-1252 page on standard input|wiki --encoding windows-1252 --emoticons|cp1252.wiki"
  "whole document from standard input|wiki --page --encoding windows-1252|cp1252.wiki"
  "record on standard output|wiki --write-record - --reserved-flag 10 --emoticons=26|/dev/null"
  "configuration on standard output|wiki --print-config --session-id-in-links=10|/dev/null"
  "encrypt standard input|encrypt --encoding windows-1252 --key secret|cp1252.wiki"
  "decrypt to standard output|decrypt --encoding windows-1252 --key secret $hex|/dev/null"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name arguments input <<<"$row"
  read -r -a args <<<"$arguments"
  "$native" "${args[@]}" <"$input" >native.out 2>native.err
  native_status=$?
  "${windows[@]}" "${args[@]}" <"$input" >windows.out 2>windows.err
  windows_status=$?
  if [ "$native_status" -ne 0 ] || [ "$windows_status" -ne "$native_status" ]; then
    echo "FAIL: $name: status $windows_status (native $native_status): $(head -c 300 windows.err)"
    failures=$((failures + 1))
  elif ! cmp -s native.out windows.out; then
    echo "FAIL: $name: $(stat -c %s windows.out) bytes, native $(stat -c %s native.out); first difference: $(cmp native.out windows.out 2>&1 | head -1)"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
done
echo "pellora.exe standard streams: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
