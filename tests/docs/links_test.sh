#!/usr/bin/env bash
# The relative links of README.md, CHANGELOG.md and docs/*.md point at files
# that exist, and a link's #anchor at a heading of the file it names (the
# anchor a heading gets: lower case, characters other than letters, digits,
# blanks, "-" and "_" dropped, blanks as "-"). Links to other sites are not
# followed. Usage: links_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

anchors() {  # the anchors of the headings of file $1, outside fenced blocks
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

failures=0 links=0
for file in README.md CHANGELOG.md docs/*.md; do
  dir=$(dirname "${file}")
  # Inline links [text](target) outside fenced blocks.
  while IFS= read -r target; do
    case "${target}" in http://* | https://* | mailto:*) continue ;; esac
    links=$((links + 1))
    path=${target%%#*}
    anchor=
    [[ "${target}" == *"#"* ]] && anchor=${target#*#}
    if [ -z "${path}" ]; then path=${file}; else path=${dir}/${path}; fi
    if [ ! -e "${path}" ]; then
      echo "${file}: link to ${target}: no file ${path}" >&2
      failures=$((failures + 1))
    elif [ -n "${anchor}" ] && ! anchors "${path}" | grep -qxF -- "${anchor}"; then
      echo "${file}: link to ${target}: no heading with the anchor #${anchor} in ${path}" >&2
      failures=$((failures + 1))
    fi
  done < <(awk '/^```/ { fenced = !fenced; next } !fenced' "${file}" |
           grep -o '\]([^) ]*)' | sed 's/^](//; s/)$//')
done
echo "${links} relative links, ${failures} broken"
[ "${links}" -gt 0 ] && [ "${failures}" -eq 0 ]
