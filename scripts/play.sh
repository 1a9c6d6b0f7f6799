#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it in a window on the demo level
# (arguments go to `furtif play` instead: --scene, --prefs, ...). Without a display it says how to run headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
echo "play: building… (the first build takes a few minutes)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target furtif
echo "play: opening the window"
# Until the menu scene exists, the demo level is what there is to play.
if [ $# -eq 0 ]; then set -- --scene Niveau1; fi
# By its full path, so that the commands it suggests work wherever they are pasted.
exec "$PWD/build/default/app/furtif" play "$@"
