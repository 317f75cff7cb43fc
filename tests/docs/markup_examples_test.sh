#!/usr/bin/env bash
# The examples of docs/markup.md against the converter: every ```wiki block is
# a page, converted by the pellora program with the options of a
# "<!-- pellora wiki OPTION... -->" line right before the block (the defaults
# without one), and the ```html block after it must be its output byte for
# byte. In an html block each line end stands for CR LF, and the line end that
# closes the block's last line is not part of the HTML (HTML that ends with a
# line break shows an empty last line). A wiki block without its html block,
# an html block without its wiki block, or no examples at all fail the test.
# Usage: markup_examples_test.sh PELLORA DOC WORK_DIR
set -euo pipefail
pellora=$1 doc=$2 work=$3
rm -rf "${work}"
mkdir -p "${work}"

# Each example N becomes N.wiki (the page, lines ended by LF), N.html (the
# expected HTML), N.options and N.line (the wiki block's line in DOC).
awk -v dir="${work}" '
  function fail(message) { print FILENAME ":" NR ": " message > "/dev/stderr"; failed = 1; exit 1 }
  state == "" && /^<!-- pellora wiki .* -->$/ {
    options = $0; sub(/^<!-- pellora wiki /, "", options); sub(/ -->$/, "", options)
    optionsLine = NR; next
  }
  state == "" && /^```wiki$/ {
    n++; state = "wiki"; base = dir "/" n
    printf "" > (base ".wiki")
    print NR > (base ".line")
    if (optionsLine != NR - 1) options = ""
    print options > (base ".options")
    options = ""; next
  }
  state == "" && /^```html/ { fail("html block without a wiki block before it") }
  state == "wiki" && /^```$/ { state = "between"; next }
  state == "wiki" { print > (base ".wiki"); next }
  state == "between" && /^$/ { next }
  state == "between" && /^```html$/ { state = "html"; lines = 0; printf "" > (base ".html"); next }
  state == "between" { fail("wiki block without an html block after it") }
  state == "html" && /^```$/ { state = ""; next }
  state == "html" { printf "%s%s", (lines++ ? "\r\n" : ""), $0 > (base ".html"); next }
  END {
    if (failed) exit 1
    if (state != "") fail("block not closed at the end")
    if (n == 0) fail("no examples")
    print n > (dir "/count")
  }
' "${doc}"

count=$(cat "${work}/count")
failures=0
for ((i = 1; i <= count; i++)); do
  read -r -a options <"${work}/${i}.options" || options=()
  if ! "${pellora}" wiki "${options[@]}" "${work}/${i}.wiki" >"${work}/${i}.out" 2>"${work}/${i}.err"; then
    echo "${doc}:$(cat "${work}/${i}.line"): pellora wiki ${options[*]} failed:" >&2
    cat "${work}/${i}.err" >&2
    failures=$((failures + 1))
    continue
  fi
  if ! cmp -s "${work}/${i}.out" "${work}/${i}.html"; then
    echo "${doc}:$(cat "${work}/${i}.line"): the HTML differs (- documented, + converted; ^M is CR):" >&2
    diff <(cat -A "${work}/${i}.html"; echo) <(cat -A "${work}/${i}.out"; echo) >&2 || true
    failures=$((failures + 1))
  fi
done
echo "${count} examples, ${failures} differ"
[ "${failures}" -eq 0 ]
