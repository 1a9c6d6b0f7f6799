#!/usr/bin/env bash
# The browser build's node tests: builds the programs of tests/wasm/ with em++ against the
# dependency prefix and runs them under node.
#
#   bash tests/wasm/run.sh            (FURTIF_WEB_PREFIX, or scripts/web_deps.sh, gives the prefix)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=${FURTIF_WEB_PREFIX:-}
if [[ -z "$prefix" ]]; then
  prefix=$(bash "$root/scripts/web_deps.sh" | tail -n 1)
fi
if [[ ! -f "$prefix/lib/libsqlite3.a" ]]; then
  echo "run.sh: no dependency prefix at '$prefix' (set FURTIF_WEB_PREFIX or run scripts/web_deps.sh)" >&2
  exit 2
fi
# shellcheck source=/dev/null
[[ -f "$prefix/web-env.sh" ]] && source "$prefix/web-env.sh"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

out=$root/build/wasm-tests
mkdir -p "$out/obj"
compile=(em++ -std=c++20 -O2 -fexceptions -Wall -Wextra -Wpedantic -ffp-contract=off -I"$root" -isystem "$prefix/include")
# Synchronous compilation: this emscripten would load the wasm through node's fetch, which takes no paths.
link=(em++ -O2 -fexceptions -sASYNCIFY -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)

objects() {
  local list=()
  for source in "$@"; do
    local object="$out/obj/$(echo "$source" | tr / _).o"
    if [[ ! -f "$object" || "$root/$source" -nt "$object" || -n "$(find "$root/engine" "$root/platform" "$root/tests/wasm" -name '*.h' -newer "$object" -print -quit)" ]]; then
      "${compile[@]}" -c "$root/$source" -o "$object"
    fi
    list+=("$object")
  done
  echo "${list[@]}"
}

store_sources=(engine/prefs/Preferences.cpp engine/prefs/StoreConnection.cpp engine/prefs/WriteJournal.cpp
  engine/prefs/JournalApplier.cpp engine/prefs/BrowserFlusher.cpp tests/wasm/BrowserStoreNodeTest.cpp)
# shellcheck disable=SC2046
"${link[@]}" $(objects "${store_sources[@]}") "$prefix/lib/libsqlite3.a" "$prefix/lib/libz.a" -lidbfs.js \
  --js-library "$root/engine/prefs/BrowserFlusher.lib.js" \
  --pre-js "$root/engine/prefs/BrowserFlusher.pre.js" --pre-js "$root/tests/wasm/store_harness.pre.js" \
  -o "$out/store_test.js"

# The same store in a page of its own, for Chromium (browser_store_check.py).
page_sources=(engine/prefs/Preferences.cpp engine/prefs/StoreConnection.cpp engine/prefs/WriteJournal.cpp
  engine/prefs/JournalApplier.cpp engine/prefs/BrowserFlusher.cpp tests/wasm/BrowserStorePage.cpp)
mkdir -p "$out/site"
# shellcheck disable=SC2046
em++ -O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web $(objects "${page_sources[@]}") \
  "$prefix/lib/libsqlite3.a" "$prefix/lib/libz.a" -lidbfs.js --js-library "$root/engine/prefs/BrowserFlusher.lib.js" \
  --pre-js "$root/engine/prefs/BrowserFlusher.pre.js" -o "$out/site/store_page.js"
cp "$root/tests/wasm/store_page.html" "$out/site/"

fetch_sources=(engine/web/BrowserFetch.cpp tests/wasm/BrowserFetchNodeTest.cpp)
# shellcheck disable=SC2046
"${link[@]}" $(objects "${fetch_sources[@]}") --pre-js "$root/tests/wasm/fetch_server.pre.js" -o "$out/fetch_test.js"
# The web client itself needs the whole engine to run; here it is only compiled.
"${compile[@]}" -c "$root/engine/web/FetchWebClient.cpp" -o "$out/obj/FetchWebClient.check.o"

failed=0
run() {
  echo "== $*"
  if ! "$@"; then failed=1; fi
}

run node "$out/fetch_test.js"
run node "$out/store_test.js" checks
# Sessions of a tab killed at random moments, each loading what the last one's copies left.
snapshot=$(mktemp -d)/snapshot
for seed in 1 2 3 4 5 6; do
  run env FURTIF_TEST_SNAPSHOT="$snapshot" node "$out/store_test.js" reload-cycle "$seed"
done
rm -rf "$(dirname "$snapshot")"
# IndexedDB itself: Chromium closed and killed between loads of one profile.
if command -v chromium > /dev/null; then
  run /usr/bin/python3 "$root/tests/wasm/browser_store_check.py" "$out/site"
else
  echo "run.sh: no chromium here; the IndexedDB check did not run"
fi

exit $failed
