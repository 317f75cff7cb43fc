#!/usr/bin/env bash
# The sample page in a real browser: converted with --page, emoticons and
# icons on, served with the icon set from 127.0.0.1 and checked inside
# headless Chromium (tools/preview/check_preview.py). The screenshot is left
# in build/preview/welcome.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v chromium >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium >/dev/null
fi
if [ ! -x build/tools/pellora ]; then
  cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)" --target pellora
fi
python3 tools/preview/check_preview.py --pellora build/tools/pellora --out build/preview
