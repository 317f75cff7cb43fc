#!/usr/bin/env bash
# The Python package as a user installs it: pip install ./bindings/python
# into a fresh virtual environment of Debian's python3, with no network (the
# build uses Debian's setuptools and wheel), then its tests run there against
# the library the package ships, with no PELLORA_LIBRARY or PYTHONPATH, and
# the thread timing runs once (it checks that threads give the serial HTML).
# The install must leave the source tree as it was, and an interpreter that
# cannot build the package (the python3 first on PATH, where that one lacks
# wheel) must stop with the message that says which one can.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
root=$PWD
python=/usr/bin/python3
ensure_commands cmake:cmake g++:g++ git:git "$python":python3
if ! "$python" -c 'import ensurepip, setuptools, wheel' 2>/dev/null; then
  echo "installing python3-venv python3-setuptools python3-wheel"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-venv python3-setuptools \
    python3-wheel >/dev/null
fi

work=$root/build-python
rm -rf "$work"
before=$(git status --porcelain --ignored bindings/python)
"$python" -m venv --system-site-packages "$work/venv"
CMAKE_BUILD_PARALLEL_LEVEL=$(build_jobs) \
  "$work/venv/bin/pip" install --no-build-isolation --no-index ./bindings/python
after=$(git status --porcelain --ignored bindings/python)
if [ "$before" != "$after" ]; then
  echo "FAIL: the install changed the source tree:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi

# The installed package's metadata and __version__ say the release version
# of CMakeLists.txt.
"$work/venv/bin/python" tests/surfaces/check_versions.py --python-metadata "$work/venv/bin/python" \
  --python-module "$work/venv/bin/python"

first=$(command -v python3 || true)
if [ -n "$first" ] && [ "$(readlink -f "$first")" != "$(readlink -f "$python")" ] &&
  ! "$first" -c 'import wheel' 2>/dev/null && "$first" -c 'import venv' 2>/dev/null; then
  "$first" -m venv --system-site-packages "$work/other"
  if "$work/other/bin/pip" install --no-build-isolation --no-index ./bindings/python \
    >"$work/other.log" 2>&1; then
    echo "FAIL: $first, which lacks wheel, built the package"
    exit 1
  fi
  grep -q "cannot build this package: it lacks the wheel module" "$work/other.log" ||
    { cat "$work/other.log"; echo "FAIL: no message saying which Python can build"; exit 1; }
  echo "$first (no wheel) stops with the message naming Debian's python3"
fi

# Outside the source folder, so that only the installed package can be found;
# the pellora program of the README's build, when there is one, gives the
# tests its results to compare with.
cd "$work"
unset PELLORA_LIBRARY PYTHONPATH PELLORA_CLI
if [ -x "$root/build/tools/pellora" ]; then export PELLORA_CLI=$root/build/tools/pellora; fi
venv/bin/python - <<'EOF'
import os, sys
import pellora
where = os.path.dirname(pellora.__file__)
assert where.startswith(sys.prefix), "pellora comes from %s, not the environment" % where
assert pellora.bundled_library(), "no library inside the installed package"
assert pellora.Library().path == pellora.bundled_library()
print("pellora", pellora.__version__, "from", where, "with",
      os.path.basename(pellora.bundled_library()))
EOF
venv/bin/python -B -m unittest discover -v -s "$root/bindings/python/tests" -p 'test_*.py'
venv/bin/python -B "$root/tests/surfaces/python_runner.py" "$root/tests/surfaces/cases.json"
venv/bin/python -B "$root/bench/python_threads.py" --pages 200 --repetitions 3
