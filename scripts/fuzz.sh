#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, address and undefined-behaviour
# sanitizers) and runs each for a fixed number of inputs on seed corpora made of the shipped
# files, the test fixtures and fuzz/seeds/. Exits non-zero on the first finding; the input that
# caused it is left in build/fuzz/findings/.
#
#   scripts/fuzz.sh                  1,000,000 inputs per target (docs/fuzzing.md)
#   scripts/fuzz.sh --ci             what CI runs: a few thousand per target, by their cost
#   scripts/fuzz.sh 3000 scene prefs 3000 inputs for those targets only
#
# FURTIF_FUZZ_WORKERS=N splits each target's inputs over N libFuzzer processes run together
# (-jobs=N -workers=N, each with its share of the inputs), one target after the other.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(scene tiled script settings prefs)
# Inputs per target in CI, at most about a minute each here: a scene or map input loads a
# level, a preferences input half the time too; a settings input costs almost nothing.
declare -A ci_runs=([scene]=3000 [tiled]=3000 [script]=3000 [settings]=20000 [prefs]=1500)

ci=0
runs=1000000
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
elif [ $# -gt 0 ]; then
  runs=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
jobs=${FURTIF_FUZZ_JOBS:-$(nproc)}
workers=${FURTIF_FUZZ_WORKERS:-1}
if ! [[ "$workers" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: FURTIF_FUZZ_WORKERS must be a positive integer, not '$workers'" >&2
  exit 2
fi
build=build/fuzz

echo "fuzz: configuring and building (fuzz preset)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

# The seeds of one target, gathered in one folder (libFuzzer names its inputs by their hashes).
seed_sources() {
  case "$1" in
    scene) echo assets/scenes/*.json tests/fixtures/scenes/*.json tests/fixtures/physics/*.json fuzz/seeds/scene/* ;;
    tiled) echo tests/fixtures/levels/*.tmj $(find assets -name '*.tmj') fuzz/seeds/tiled/* ;;
    script) echo assets/scripts/*.json fuzz/seeds/script/* ;;
    settings) echo assets/settings.json fuzz/seeds/settings/* ;;
    prefs) echo fuzz/seeds/prefs/* ;;
  esac
}

# Runs one target; its summary goes to $build/fuzz-TARGET.summary, its log beside it.
fuzz_target() {
  local target=$1 runs=$2
  local seeds="$build/seeds/$target"
  local corpus="$build/corpus/$target"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  # shellcheck disable=SC2046
  cp $(seed_sources "$target") "$seeds/"
  local log="$build/fuzz-$target.log"
  local start result=0 done_runs
  start=$(date +%s)
  # A finding aborts at once; slow or hungry inputs count as findings too.
  local options=(-timeout=30 -rss_limit_mb=3072 -print_final_stats=1 -dict="$PWD/fuzz/json.dict"
    -artifact_prefix="$PWD/$build/findings/$target-")
  if [ "$workers" -gt 1 ]; then
    # Each worker logs to fuzz-K.log in the folder it starts in; its final stats count its inputs.
    local logs="$build/workers/$target"
    rm -rf "$logs" && mkdir -p "$logs"
    (cd "$logs" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$OLDPWD/$build/fuzz/fuzz_$target" -jobs="$workers" -workers="$workers" -runs=$(((runs + workers - 1) / workers)) \
      "${options[@]}" "$OLDPWD/$corpus" "$OLDPWD/$seeds") >"$log" 2>&1 || result=$?
    cat "$logs"/fuzz-*.log >>"$log"
    # A worker's finding ends that worker only; its report is in its log.
    grep -q -E '^(==[0-9]+==ERROR|SUMMARY: )' "$logs"/fuzz-*.log && result=1
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs"/fuzz-*.log | awk '{ n += $1 } END { print n }')
  else
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/fuzz_$target" -runs="$runs" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1 || result=$?
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  fi
  {
    echo "fuzz: $target: ${done_runs:-?} inputs ($(ls "$seeds" | wc -l) seeds) in $(($(date +%s) - start)) s, corpus $(ls "$corpus" | wc -l) files"
    if [ "$result" -ne 0 ]; then
      tail -n 60 "$log"
      echo "fuzz: FINDING in $target (log: $log; input: $(ls -t "$build"/findings/"$target"-* 2>/dev/null | head -1))"
    fi
  } >"$build/fuzz-$target.summary"
  return "$result"
}

mkdir -p "$build/findings"
# Two targets at a time where the machine has the cores for it; one at a time on a small one.
parallel=1
[ "$jobs" -ge 4 ] && [ "$workers" -eq 1 ] && parallel=2
status=0
pids=()
for target in "${targets[@]}"; do
  count=$runs
  [ "$ci" -eq 1 ] && count=${ci_runs[$target]}
  echo "fuzz: $target, $count inputs"
  fuzz_target "$target" "$count" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do cat "$build/fuzz-$target.summary"; done
exit "$status"
