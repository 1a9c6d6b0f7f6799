#!/usr/bin/env bash
# The browser build in one command (docs/web.md).
#   bash scripts/web.sh                 installs what is missing, builds the site into build/web/site/
#   bash scripts/web.sh --serve [PORT]  ... then serves it on http://127.0.0.1:PORT/ (default 8000)
#   bash scripts/web.sh --test          ... then plays it in headless Chromium with touches
#                                       (tests/web/browser_test.py; artefacts in build/web/artifacts/)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/web.sh [--serve [PORT] | --test]" >&2
  exit 2
}

mode=build
port=8000
case "${1:-}" in
  "") ;;
  --serve)
    mode=serve
    if [ $# -ge 2 ]; then
      if ! [[ "$2" =~ ^[0-9]{1,5}$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
        echo "web: --serve takes a port from 1 to 65535, not '$2'" >&2
        exit 2
      fi
      port=$2
    fi
    [ $# -le 2 ] || usage
    ;;
  --test)
    mode=test
    [ $# -eq 1 ] || usage
    ;;
  *) usage ;;
esac

# Debian's emscripten, binaryen and Chromium, and the DevTools client's websocket library for
# the system's Python; the desktop packages come with scripts/setup.sh.
packages=(emscripten binaryen nodejs chromium python3-websocket dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "web: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
bash scripts/setup.sh

# The libraries built from their Debian sources with emscripten, cached outside the clone: the
# script's last line of output is the prefix.
echo "web: the dependency prefix (scripts/web_deps.sh)"
deps_log=$(mktemp)
trap 'rm -f "$deps_log"' EXIT
if ! bash scripts/web_deps.sh | tee "$deps_log"; then
  echo "web: FAILED: scripts/web_deps.sh could not build the dependency prefix" >&2
  exit 1
fi
prefix=$(tail -n 1 "$deps_log")
if [ ! -f "$prefix/web-env.sh" ]; then
  echo "web: FAILED: scripts/web_deps.sh ended with '$prefix', not a prefix holding web-env.sh" >&2
  exit 1
fi
export FURTIF_WEB_PREFIX=$prefix
# shellcheck source=/dev/null
source "$prefix/web-env.sh"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
# Levels ship their navigation meshes baked ahead by the desktop program, so a phone loads a
# level instead of baking it (a mesh whose key the browser's float maths does not reproduce is
# baked at load as before).
echo "web: baking the levels' navigation meshes with the desktop build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target furtif
navmesh=$PWD/build/web/navmesh
mkdir -p "$navmesh"
build/default/app/furtif bake --cache "$navmesh" --quiet

echo "web: building the site (preset web)"
cmake --preset web -DFURTIF_WEB_NAVMESH_DIR="$navmesh"
cmake --build --preset web -j "$jobs"
site=build/web/site
for f in index.html furtif.js furtif.wasm furtif.data; do
  if [ ! -f "$site/$f" ]; then
    echo "web: FAILED: the build left no $site/$f" >&2
    exit 1
  fi
done
echo "web: the site is in $site ($(du -sh "$site" | cut -f1))"

case "$mode" in
  serve) exec /usr/bin/python3 scripts/web_serve.py --port "$port" "$site" ;;
  test) exec /usr/bin/python3 tests/web/browser_test.py --site "$site" --artifacts build/web/artifacts ;;
esac
