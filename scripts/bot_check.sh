#!/usr/bin/env bash
# The level bot over every level and the arena, twice with the same seed: fails when a level is
# not cleared (or the arena not survived), or when the two runs end in different worlds (naming
# the first differing object and field); then Niveau1 with a gamepad only and with touches only.
# Needs the default build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
out="$build/bot"
seed=${BOT_SEED:-1}
rm -rf "$out" && mkdir -p "$out/first" "$out/second"

status=0
echo "bot: every level, seed $seed"
"$build/app/furtif" bot --scene all --seed "$seed" --report "$out/report.json" --record "$out/first" \
  --dump "$out/first" || status=$?
echo "bot: the same again, to compare the worlds they end in"
"$build/app/furtif" bot --scene all --seed "$seed" --dump "$out/second" >/dev/null || true
for hands in pad touch; do
  echo "bot: Niveau1 with the $hands hands alone"
  mkdir -p "$out/$hands"
  "$build/app/furtif" bot --scene Niveau1 --seed "$seed" --hands "$hands" --record "$out/$hands" \
    --report "$out/report-$hands.json" >/dev/null || { echo "bot: Niveau1 not cleared with the $hands hands"; status=1; }
done
for first in "$out"/first/*.dump.json; do
  "$build/tests/furtif_dump_diff" "$first" "$out/second/$(basename "$first")" || status=1
done
if [ "$status" -ne 0 ]; then
  echo "bot: FAILED (runs recorded in $out/first, $out/pad, $out/touch: watch one with furtif play --script)"
fi
exit "$status"
