#!/usr/bin/env bash
# A 100 MiB page through the pellora program of the main build (build/, made
# by .ci/run): it converts, and its peak memory stays a small multiple of
# input plus output.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/tools/pellora ]; then
  cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)" --target pellora
fi
bash tools/measure-large-page.sh build/tools/pellora 100
