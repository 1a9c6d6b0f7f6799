#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: once optimised, once under
# the address and undefined-behaviour sanitizers (a game minute of every level under the bot
# among them, each level in its own test process, docs/reliability.md); the level bot plays
# every level twice (scripts/bot_check.sh); then builds the fuzz targets with clang and runs
# each for a few thousand inputs (scripts/fuzz.sh --ci); then builds the browser build and plays
# it in headless Chromium with touches (scripts/web.sh --test), runs the browser's web client and
# store under node and Chromium (tests/wasm/run.sh), and compares the desktop's dumps with the
# wasm's under node (tests/web/compare_dumps.py). Prints a failing test's output, then
# one line per suite; exits non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)
status=0

# One line per suite (the test name up to its first dot) from ctest's JUnit report.
summarise() {
  awk '
    /<testcase / {
      match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
      match($0, /status="[^"]*"/); state = substr($0, RSTART + 8, RLENGTH - 9)
      suite = name; sub(/\..*/, "", suite)
      if (!(suite in seen)) { seen[suite] = 1; order[++n] = suite }
      if (state == "run") passed[suite]++; else if (state == "fail") failed[suite]++; else skipped[suite]++
    }
    END {
      for (i = 1; i <= n; i++) {
        s = order[i]
        line = sprintf("  %-28s %4d passed", s, passed[s])
        if (failed[s]) line = line sprintf(", %d FAILED", failed[s])
        if (skipped[s]) line = line sprintf(", %d skipped", skipped[s])
        print line
      }
    }' "$1"
}

run_tests() {
  local preset=$1
  echo "test: configuring and building ($preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "test: running the tests ($preset)"
  local log="build/$preset/ctest.log"
  local report="build/$preset/ctest-junit.xml"
  local result=0
  ctest --preset "$preset" -j "$jobs" --output-on-failure --output-junit "$PWD/$report" >"$log" 2>&1 || result=$?
  # The passing tests' progress lines stay in the log; failures' output and the totals are shown.
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" | grep -v -E '^ *Start +[0-9]+: ' || true
  [ -f "$report" ] && summarise "$report"
  if [ "$result" -ne 0 ]; then
    echo "test: FAILED under $preset (full log: $log)"
    status=1
  fi
}

run_tests default
if ! bash scripts/bot_check.sh; then
  echo "test: FAILED: the level bot did not clear every level, or two of its runs differ"
  status=1
fi
run_tests asan
if ! bash scripts/fuzz.sh --ci; then
  echo "test: FAILED: a fuzz target found an input that breaks it (build/fuzz/findings/)"
  status=1
fi
# The browser build, played in headless Chromium with touches (docs/web.md).
if ! bash scripts/web.sh --test; then
  echo "test: FAILED: the browser build did not build or did not pass its browser test (build/web/artifacts/)"
  status=1
fi
# The browser's web client and preference store under node, and the store in Chromium's own
# IndexedDB across killed browsers (docs/web.md, "Saves" and "Connectivity").
if ! bash tests/wasm/run.sh; then
  echo "test: FAILED: the browser's web client or preference store failed its tests (tests/wasm/)"
  status=1
fi
# The same runs on the desktop and in the browser build's wasm under node leave the same dumps,
# but for the differences docs/web.md lists and explains ("The same game on both").
if ! python3 tests/web/compare_dumps.py --set ci; then
  echo "test: FAILED: the desktop and the wasm under node differ beyond docs/web.md's known differences (build/web/compare/)"
  status=1
fi
exit "$status"
