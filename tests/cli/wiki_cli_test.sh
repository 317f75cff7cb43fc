#!/usr/bin/env bash
# The pellora program's wiki subcommand: options, configuration file, record
# round trip, encodings, --page, --version and exit codes.
#   wiki_cli_test.sh PELLORA WORK_DIR RELEASE_VERSION FILE_VERSION PRODUCT_VERSION
set -u
pellora=$1
work=$2
release_version=$3
file_version=$4
product_version=$5
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }
check() {  # NAME CONDITION...: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}

# run NAME EXPECTED_STATUS ARGS...: runs pellora with stdin from $stdin (default
# /dev/null), keeps stdout and stderr in NAME.out and NAME.err.
stdin=/dev/null
run() {
  local name=$1 expected=$2
  shift 2
  "$pellora" "$@" >"$name.out" 2>"$name.err" <"$stdin"
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$name: exit status $status, expected $expected; stderr: $(head -c 300 "$name.err")"
    return 1
  fi
  pass
}
has() { grep -qF -- "$2" "$1"; }  # FILE TEXT
same() { cmp -s "$1" "$2"; }

# --- version and help ---------------------------------------------------------
if run version 0 --version; then
  check "version text" [ "$(cat version.out)" = "pellora $release_version (file version $file_version, product version $product_version)" ]
fi
if run help 0 wiki --help; then
  # Every configuration key is an option of its own, shown with its default.
  run keys 0 wiki --print-config
  for key in $(sed 's/ = .*//' keys.out); do
    check "help lists --$key with a default" \
      awk -v k="--$key" 'index($0, "      " k) == 1 { on = 1 } on && /\(default: / { found = 1; exit }
                         on && /^  +-/ && index($0, k) == 0 { exit } END { exit !found }' help.out
  done
  check "help: encoding default" has help.out "(default: utf-8)"
  check "help: exit status" has help.out "3  the page is not valid UTF-8"
  check "help: --page" has help.out "--page"
fi
check "ten configuration keys" [ "$(wc -l <keys.out)" -eq 10 ]

# --- configuration: defaults, record, config file, options, in that order ---
cat >all.conf <<'CONF'
# every field
server-name = wiki.example.org
icon-path = /static/icons/
spare-icon-path = /spare/
session-id = "  S1 "
base-url = https://wiki.example.org/
wiki-name = Team wiki
reserved-flag = 7
session-id-in-links = on
attachment-icons = before
emoticons = 1
CONF
if run config 0 wiki --config all.conf --print-config; then
  cat >config.expected <<'CONF'
server-name = "wiki.example.org"
icon-path = "/static/icons/"
spare-icon-path = "/spare/"
session-id = "  S1 "
base-url = "https://wiki.example.org/"
wiki-name = "Team wiki"
reserved-flag = 7
session-id-in-links = on
attachment-icons = before
emoticons = on
CONF
  check "config file sets every field" same config.out config.expected
fi
# The printed configuration reads back as the same configuration.
if run reprint 0 wiki --config config.out --print-config; then
  check "printed configuration reads back" same reprint.out config.out
fi
# Later command-line options override the file, whatever their position.
if run override 0 wiki --emoticons=off --server-name other --config all.conf --print-config; then
  check "option overrides config (emoticons)" has override.out "emoticons = off"
  check "option overrides config (server)" has override.out 'server-name = "other"'
  check "rest from config" has override.out 'icon-path = "/static/icons/"'
fi
printf 'emoticons = off\n' >off.conf
if run flag-alone 0 wiki --config off.conf --emoticons --attachment-icons=2 --print-config; then
  check "a switch alone is on" has flag-alone.out "emoticons = on"
  check "byte as number" has flag-alone.out "attachment-icons = before"
fi

# Configuration file errors name the file and line; exit 1.
printf 'server-name = a\nbogus-key = 1\n' >bad.conf
if run bad-conf 1 wiki --config bad.conf x.wiki; then
  check "bad config message" [ "$(head -1 bad-conf.err)" = "pellora: bad.conf: line 2: unknown key 'bogus-key'" ]
  check "bad config hint" [ "$(sed -n 2p bad-conf.err)" = "Use --help for more info." ]
fi
printf 'emoticons = maybe\n' >bad-value.conf
if run bad-conf-value 1 wiki --config bad-value.conf; then
  check "bad config value" has bad-conf-value.err "pellora: bad-value.conf: line 1: invalid value 'maybe' for emoticons"
fi
printf 'wiki-name = \xCE\xA9\n' >omega.conf
if run conf-unmappable 1 wiki --config omega.conf --print-config; then
  check "config value outside Windows-1252" has conf-unmappable.err "omega.conf: line 1: a character Windows-1252 lacks"
fi
if run conf-missing 2 wiki --config no-such.conf; then
  check "missing config" has conf-missing.err "pellora: no-such.conf: No such file or directory"
fi
run conf-twice 1 wiki --config all.conf --config all.conf

# --- the raw record ------------------------------------------------------------
if run write-record 0 wiki --config all.conf --write-record all.rec; then
  check "record is 644 bytes" [ "$(stat -c %s all.rec)" -eq 644 ]
  check "ServerName at 0" [ "$(head -c 16 all.rec)" = "wiki.example.org" ]
  check "IconPath at 80" [ "$(dd if=all.rec bs=1 skip=80 count=14 2>/dev/null)" = "/static/icons/" ]
  check "WikiName at 560" [ "$(dd if=all.rec bs=1 skip=560 count=9 2>/dev/null)" = "Team wiki" ]
  check "flag bytes at 640" [ "$(od -An -tu1 -j640 -N4 all.rec | tr -s ' ')" = " 7 1 2 1" ]
fi
if run read-record 0 wiki --record all.rec --print-config; then
  check "record reads back as the configuration" same read-record.out config.expected
fi
# A record passes whole through --record and --write-record, bytes after a
# text's terminator included.
{ printf 'host\0junk'; head -c 635 /dev/zero | tr '\0' 'Z'; } >odd.rec
if run record-copy 0 wiki --record odd.rec --write-record copy.rec; then
  check "record copied byte for byte" same odd.rec copy.rec
fi
# Such a record printed as a configuration file reads back as the same 644
# bytes, in both encodings: the bytes after a text's terminator are written
# after a \x00. The records: the one above, every byte value in turn (so
# ServerName is empty with bytes after its terminator, and every byte value
# follows a terminator somewhere), and random bytes.
for ((i = 0; i < 644; i++)); do printf "\\$(printf '%03o' $((i % 256)))"; done >cycle.rec
head -c 644 /dev/urandom >random.rec
for rec in odd cycle random; do
  for encoding in windows-1252 utf-8; do
    name=print-$rec-$encoding
    if run "$name" 0 wiki --encoding "$encoding" --record "$rec.rec" --print-config &&
       run "$name-back" 0 wiki --encoding "$encoding" --config "$name.out" --write-record "$name.rec"; then
      check "$name: printed record reads back byte for byte" same "$rec.rec" "$name.rec"
    fi
  done
done
check "bytes after a terminator printed after \\x00" has print-odd-utf-8.out 'server-name = "host\x00junkZZZ'
check "a record's last zero bytes are not printed" \
  [ "$(grep -c '\\x00"$' print-odd-utf-8.out)" -eq 0 ]
if run record-stdout 0 wiki --record all.rec --write-record -; then
  check "record to standard output" same record-stdout.out all.rec
fi
printf 'short' >short.rec
if run short-record 2 wiki --record short.rec x.wiki; then
  check "short record message" [ "$(cat short-record.err)" = "pellora: short.rec: 5 bytes; a configuration record is 644" ]
fi
run record-and-page 1 wiki --write-record r.rec page.wiki

# The same page converts alike under the record, the file and the options.
cat >links.wiki <<'WIKI'
See [/files/report.pdf the report] and http://wiki.example.org/page :-) (Y)
WIKI
run by-config 0 wiki --config all.conf links.wiki
run by-record 0 wiki --record all.rec links.wiki
run by-options 0 wiki --server-name wiki.example.org --icon-path /static/icons/ --session-id "  S1 " \
  --session-id-in-links --attachment-icons before --emoticons links.wiki
check "record and config convert alike" same by-config.out by-record.out
check "options and config convert alike" same by-config.out by-options.out
check "configuration reaches the converter" has by-config.out '<img src="/static/icons/pdf.gif"'
check "emoticons on" has by-config.out '/static/icons/emoticon-smile.gif'

# --- encodings -----------------------------------------------------------------
# A UTF-8 page: characters of Windows-1252 (é, €, £, curly quotes) and
# characters it lacks (Ω, a check mark, an emoji), outside and inside a code
# block, where the code line is long enough for the converter's mapping of
# the pound and euro signs to apply.
cat >utf8.wiki <<'WIKI'
= Café €5 =
Quotes “so” and Ω ✓ 😀 in **bold**.
{{{
const char* price = "£3 or €4, Ω";
}}}
WIKI
if run utf8 0 wiki utf8.wiki; then
  check "utf-8 output is UTF-8" iconv -f UTF-8 -t UTF-8 utf8.out -o /dev/null
  check "heading keeps é and €" has utf8.out "<H1> Café €5</H1>"
  check "curly quotes come back" has utf8.out "Quotes “so” and"
  check "references for what Windows-1252 lacks" has utf8.out "&#937; &#10003; &#128512; in <b>bold</b>"
  check "code block maps £ and €" has utf8.out "const char* price = &quot;&pound;3 or &euro;4, &#937;&quot;;"
fi
# The same page (without the characters Windows-1252 lacks) in Windows-1252
# gives the same HTML, in Windows-1252.
grep -v '✓' utf8.wiki | sed 's/, Ω//' >in1252.utf8
iconv -f UTF-8 -t WINDOWS-1252 in1252.utf8 >in1252.wiki
run both-utf8 0 wiki in1252.utf8
if run both-1252 0 wiki --encoding windows-1252 in1252.wiki; then
  iconv -f WINDOWS-1252 -t UTF-8 both-1252.out >both-1252.utf8
  check "windows-1252 and utf-8 pages convert alike" same both-utf8.out both-1252.utf8
  check "windows-1252 output stays Windows-1252" has both-1252.out "$(printf 'Caf\xe9 \x805')"
fi
# The bytes of a UTF-8 page read as Windows-1252 are what the conversion
# protects against: the pound sign's second byte becomes an entity.
if run misread 0 wiki --encoding windows-1252 utf8.wiki; then
  check "misread UTF-8 is corrupted" has misread.out "$(printf '\xc2&pound;3')"
fi
# Invalid UTF-8: refused with the byte offset, exit 3, nothing written.
printf 'line one\nprice \xa35\n' >latin.wiki
if run invalid 3 wiki latin.wiki; then
  check "invalid UTF-8 message" [ "$(cat invalid.err)" = "pellora: latin.wiki: invalid UTF-8 at byte offset 15 (for a Windows-1252 page use --encoding windows-1252)" ]
  check "invalid UTF-8 writes nothing" [ ! -s invalid.out ]
fi
printf 'ok \xe2\x82' >cut.wiki
stdin=cut.wiki
if run cut-short 3 wiki; then
  check "sequence cut short" has cut-short.err "pellora: standard input: invalid UTF-8 at byte offset 3"
fi
stdin=/dev/null
run latin-as-1252 0 wiki --encoding windows-1252 latin.wiki
# A byte order mark is dropped, so the first line is still a heading.
printf '\xef\xbb\xbf= Title =\n' >bom.wiki
if run bom 0 wiki bom.wiki; then
  check "byte order mark dropped" [ "$(head -c 10 bom.out)" = "<H1> Title" ]
fi
# Values must be Windows-1252 text.
run value-unmappable 1 wiki --icon-path 'Ω/' links.wiki
run bad-encoding 1 wiki --encoding latin-1 links.wiki
if run value-1252 0 wiki --wiki-name 'Café' --print-config; then
  check "utf-8 value stored as Windows-1252" has value-1252.out 'wiki-name = "Café"'
  run value-record 0 wiki --wiki-name 'Café' --write-record cafe.rec
  check "record holds the Windows-1252 byte" [ "$(dd if=cafe.rec bs=1 skip=560 count=5 2>/dev/null | od -An -tx1 | tr -d ' ')" = "436166e900" ]
fi

# --- --page ----------------------------------------------------------------------
run fragment 0 wiki utf8.wiki
if run page 0 wiki --page --title 'A <b> & "c"' utf8.wiki; then
  check "page starts with the doctype" [ "$(head -c 15 page.out)" = "<!DOCTYPE html>" ]
  check "page charset utf-8" has page.out '<meta charset="utf-8">'
  check "page title escaped" has page.out '<title>A &lt;b&gt; &amp; &quot;c&quot;</title>'
  check "page stylesheet" has page.out 'pre.code {'
  check "page forbids scripts" has page.out "default-src 'none'"
  # The fragment stands whole between the body tags.
  sed -n '/^<body>\r$/,/^<\/body>\r$/p' page.out | sed '1d;$d' >page-body.out
  printf '\r\n' >>fragment.out
  check "page holds the fragment" same page-body.out fragment.out
  check "page ends with </html>" [ "$(tail -c 9 page.out)" = "$(printf '</html>\r\n')" ]
fi
if run page-1252 0 wiki --page --encoding windows-1252 in1252.wiki; then
  check "page charset windows-1252" has page-1252.out '<meta charset="windows-1252">'
  check "default title is the file name" has page-1252.out '<title>in1252.wiki</title>'
fi

# --- exit codes and messages -----------------------------------------------------------
if run unknown 1 wiki --bogus; then
  check "unknown option message" [ "$(cat unknown.err)" = "$(printf 'pellora: unknown option --bogus\nUse --help for more info.')" ]
fi
run no-command 1
run missing-page 2 wiki no-such.wiki

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
