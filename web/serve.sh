#!/usr/bin/env bash
# Serves the live editor on 127.0.0.1 (port 8000, or --port N) and prints its
# address; builds the module first when it is missing.
set -euo pipefail
web=$(cd "$(dirname "$0")" && pwd)
[ -f "$web/dist/pellora.mjs" ] || bash "$web/build.sh"
exec /usr/bin/python3 "$web/serve.py" "$@"
