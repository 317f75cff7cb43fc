#!/usr/bin/env bash
# The Python package as a user installs it: pip install ./bindings/python
# into a fresh virtual environment, with no package index (the build backend
# needs nothing beyond the standard library), from the python3 first on PATH
# (with pip's build isolation) and from Debian's python3 (without it); the
# package's tests run in each against the library the package ships, with no
# PELLORA_LIBRARY or PYTHONPATH, and the thread timing runs once (it checks
# that threads give the serial HTML). The installs, an editable one among
# them, must leave the source tree as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
root=$PWD
debian=/usr/bin/python3
ensure_commands cmake:cmake make:make g++:g++ git:git "$debian":python3
if ! "$debian" -c 'import ensurepip' 2>/dev/null; then
  echo "installing python3-venv"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-venv >/dev/null
fi

work=$root/build-python
rm -rf "$work"
mkdir -p "$work"
before=$(git status --porcelain --ignored bindings/python)
unset PELLORA_LIBRARY PYTHONPATH PELLORA_CLI PYTHONDONTWRITEBYTECODE
if [ -x "$root/build/tools/pellora" ]; then cli=$root/build/tools/pellora; else cli=; fi

# install_and_test NAME PYTHON [PIP OPTIONS]: a fresh venv of PYTHON in
# $work/NAME, the package installed there, its version checked, its tests run.
install_and_test() {
  local name=$1 python=$2 venv=$work/$1
  shift 2
  echo "== $name: $python ($("$python" --version 2>&1)), pip install ${*:+$* }./bindings/python"
  "$python" -m venv "$venv"
  CMAKE_BUILD_PARALLEL_LEVEL=$(build_jobs) \
    "$venv/bin/pip" install --no-index --disable-pip-version-check "$@" ./bindings/python
  "$venv/bin/python" -B tests/surfaces/check_versions.py --python-metadata "$venv/bin/python" \
    --python-module "$venv/bin/python"
  # Outside the source folder, so that only the installed package can be
  # found; the pellora program of the README's build, when there is one,
  # gives the tests its results to compare with.
  (
    cd "$work"
    if [ -n "$cli" ]; then export PELLORA_CLI=$cli; fi
    "$venv/bin/python" -B - <<'PY'
import os, sys
import pellora
where = os.path.dirname(pellora.__file__)
assert where.startswith(sys.prefix), "pellora comes from %s, not the environment" % where
assert pellora.bundled_library(), "no library inside the installed package"
assert pellora.Library().path == pellora.bundled_library()
print("pellora", pellora.__version__, "from", where, "with",
      os.path.basename(pellora.bundled_library()))
PY
    "$venv/bin/python" -B -m unittest discover -s "$root/bindings/python/tests" -p 'test_*.py'
    "$venv/bin/python" -B "$root/tests/surfaces/python_runner.py" "$root/tests/surfaces/cases.json"
  )
}

first=$(command -v python3 || true)
if [ -n "$first" ] && [ "$(readlink -f "$first")" != "$(readlink -f "$debian")" ] &&
  "$first" -c 'import sys, venv; sys.exit(sys.version_info < (3, 7))' 2>/dev/null; then
  install_and_test first "$first"
else
  echo "the python3 first on PATH is Debian's (or older than 3.7, or has no venv): built once"
fi
install_and_test debian "$debian" --no-build-isolation

# An editable install builds nothing and maps the package to its source.
"$debian" -m venv "$work/editable"
"$work/editable/bin/pip" install -q --no-index --disable-pip-version-check -e ./bindings/python
(cd "$work" && PELLORA_LIBRARY=$(ls "$work"/debian/lib/python3*/site-packages/pellora/libPellora2.so) \
  editable/bin/python -B -c 'import pellora, sys; assert pellora.__file__ == sys.argv[1], pellora.__file__; assert pellora.to_html("**x**") == "<b>x</b><br>\r\n"' \
  "$root/bindings/python/pellora/__init__.py")
echo "editable install: pellora from the source folder"

after=$(git status --porcelain --ignored bindings/python)
if [ "$before" != "$after" ]; then
  echo "FAIL: the installs changed the source tree:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
echo "the source tree is as it was"

cd "$work"
debian/bin/python -B "$root/bench/python_threads.py" --pages 200 --repetitions 3
