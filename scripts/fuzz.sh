#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, address and undefined-behaviour
# sanitizers) and runs each for a fixed number of inputs on seed corpora made of the shipped
# files, the test fixtures and fuzz/seeds/. Exits non-zero on the first finding; the input that
# caused it is left in build/fuzz/findings/.
#
#   scripts/fuzz.sh                  1,000,000 inputs per target (docs/fuzzing.md)
#   scripts/fuzz.sh 3000             what CI runs
#   scripts/fuzz.sh 3000 scene prefs only those targets
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1000000}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene script settings prefs)
jobs=${FURTIF_FUZZ_JOBS:-$(nproc)}
build=build/fuzz

echo "fuzz: configuring and building (fuzz preset)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

# The seeds of one target, gathered in one folder (libFuzzer names its inputs by their hashes).
seed_sources() {
  case "$1" in
    scene) echo assets/scenes/*.json tests/fixtures/scenes/*.json tests/fixtures/physics/*.json fuzz/seeds/scene/* ;;
    script) echo assets/scripts/*.json fuzz/seeds/script/* ;;
    settings) echo assets/settings.json fuzz/seeds/settings/* ;;
    prefs) echo fuzz/seeds/prefs/* ;;
  esac
}

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  seeds="$build/seeds/$target"
  corpus="$build/corpus/$target"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  # shellcheck disable=SC2046
  cp $(seed_sources "$target") "$seeds/"
  log="$build/fuzz-$target.log"
  echo "fuzz: $target, $runs inputs after $(ls "$seeds" | wc -l) seeds"
  start=$(date +%s)
  result=0
  # A finding aborts at once; slow or hungry inputs count as findings too.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$target" -runs="$runs" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 \
    -dict=fuzz/json.dict -artifact_prefix="$build/findings/$target-" "$corpus" "$seeds" >"$log" 2>&1 || result=$?
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz: $target: ${done_runs:-?} inputs in $(($(date +%s) - start)) s, corpus $(ls "$corpus" | wc -l) files"
  if [ "$result" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: FINDING in $target (log: $log; input: $(ls -t "$build"/findings/"$target"-* 2>/dev/null | head -1))"
    status=1
  fi
done
exit "$status"
