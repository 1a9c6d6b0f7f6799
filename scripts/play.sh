#!/usr/bin/env bash
# Installs what is missing, builds the game and plays the demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target furtif
exec build/default/app/furtif sim --scene Demo --frames 300 --script assets/scripts/demo.json \
  --dump build/demo-dump.json "$@"
