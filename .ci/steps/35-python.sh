#!/usr/bin/env bash
# The Python package as a user installs it: pip install ./bindings/python
# into a fresh virtual environment of Debian's python3, with no network (the
# build uses Debian's setuptools and wheel), then its tests run there against
# the library the package ships, with no PELLORA_LIBRARY or PYTHONPATH, and
# the thread timing runs once (it checks that threads give the serial HTML).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/tools.sh
root=$PWD
python=/usr/bin/python3
ensure_commands cmake:cmake g++:g++ "$python":python3
if ! "$python" -c 'import ensurepip, setuptools, wheel' 2>/dev/null; then
  echo "installing python3-venv python3-setuptools python3-wheel"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-venv python3-setuptools \
    python3-wheel >/dev/null
fi

work=$root/build-python
rm -rf "$work" bindings/python/build bindings/python/pellora.egg-info
"$python" -m venv --system-site-packages "$work/venv"
CMAKE_BUILD_PARALLEL_LEVEL=$(build_jobs) \
  "$work/venv/bin/pip" install --no-build-isolation --no-index ./bindings/python

# The installed package's metadata says the release version of CMakeLists.txt.
"$work/venv/bin/python" tests/surfaces/check_versions.py --python-metadata "$work/venv/bin/python"

# Outside the source folder, so that only the installed package can be found.
cd "$work"
unset PELLORA_LIBRARY PYTHONPATH
venv/bin/python - <<'EOF'
import os, sys
import pellora
where = os.path.dirname(pellora.__file__)
assert where.startswith(sys.prefix), "pellora comes from %s, not the environment" % where
assert pellora.bundled_library(), "no library inside the installed package"
assert pellora.Library().path == pellora.bundled_library()
print("pellora from", where, "with", os.path.basename(pellora.bundled_library()))
EOF
venv/bin/python -B -m unittest discover -v -s "$root/bindings/python/tests" -p 'test_*.py'
venv/bin/python -B "$root/bench/python_threads.py" --pages 200 --repetitions 3
