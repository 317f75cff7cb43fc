#!/usr/bin/env bash
# The README's commands are the ones that are run: its test command (the
# command block of its "Tests" section) is a line of .ci/run and the one
# docs/ gives wherever it gives the test command, and its quick
# start is the command .ci/steps/12-no-googletest.sh checks on a machine
# without GoogleTest. Usage: readme_commands_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# The first line of the first ```sh block after the heading $1.
command_after() {
  awk -v heading="$1" '
    $0 == heading { found = 1; next }
    found && /^```sh$/ { getline; print; exit }
  ' README.md
}

test_command=$(command_after "## Tests")
quick_start=$(command_after "## Quick start")
status=0
if [ -z "${test_command}" ] || ! grep -qxF -- "${test_command}" .ci/run; then
  echo "README's test command is not a line of .ci/run: ${test_command}" >&2
  status=1
fi
# Wherever the documentation gives the test command, it gives the same one.
while IFS= read -r line; do
  if [ "${line#*:*:}" != "${test_command}" ]; then
    echo "a test command that is not the README's: ${line}" >&2
    status=1
  fi
done < <(grep -n "^cmake -S . -B build -DPELLORA_WERROR=ON" README.md docs/*.md)
# The quick start converts the sample page with the options the CI step uses.
conversion=${quick_start##*/pellora }
if [ -z "${quick_start}" ] || ! grep -qF -- "/tools/pellora\" ${conversion} " .ci/steps/12-no-googletest.sh; then
  echo "README's quick start is not what .ci/steps/12-no-googletest.sh runs: ${quick_start}" >&2
  status=1
fi
[ "${status}" -eq 0 ] && echo "test command and quick start: as run by CI"
exit "${status}"
