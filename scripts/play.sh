#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it in a window at scene 0 (arguments go
# to `furtif play`: --scene, --prefs, ...). Without a display it says how to run headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target furtif
exec build/default/app/furtif play "$@"
