#!/usr/bin/env bash
# The installed tree is complete: installed under a fresh prefix, `furtif sim` runs levels from
# another folder on the installed assets alone, and the desktop files are where Linux looks.
# Usage: installed_tree_runs_sim.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app=$2
prefix=$(mktemp -d -t furtif-install-XXXXXX)
elsewhere=$(mktemp -d -t furtif-elsewhere-XXXXXX)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT
fail() { echo "installed tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/furtif share/furtif/scenes.json share/furtif/sprites/gun.png share/furtif/sounds/gunshot.wav \
            "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" \
            "share/icons/hicolor/256x256/apps/$app.png" "share/icons/hicolor/48x48/apps/$app.png"; do
  [[ -f "$prefix/$file" ]] || fail "no $file"
done
grep -q '^Exec=furtif play$' "$prefix/share/applications/$app.desktop" || fail "the desktop entry does not start the game"

cd "$elsewhere"
unset FURTIF_ASSETS
export XDG_DATA_HOME="$elsewhere/data"
for scene in 0 Niveau1; do
  "$prefix/bin/furtif" sim --scene "$scene" --frames 30 --quiet || fail "furtif sim --scene $scene failed"
done
[[ -f "$XDG_DATA_HOME/furtif/preferences.sqlite3" ]] || fail "the preferences are not in the XDG data folder"

# The program reads the installed assets, not the source tree it was built from.
echo '{"unknownKey": 1}' > "$prefix/share/furtif/settings.json"
if "$prefix/bin/furtif" sim --scene 0 --frames 1 --quiet 2>"$elsewhere/err"; then
  fail "a broken installed settings file went unnoticed"
fi
grep -q "$prefix/share/furtif/settings.json" "$elsewhere/err" || fail "the message names another settings file: $(cat "$elsewhere/err")"
echo "installed tree runs from $elsewhere"
