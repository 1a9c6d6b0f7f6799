#!/usr/bin/env bash
# Runs every benchmark program (bench/*, and front/bench under Xvfb with Mesa's software GL),
# each with repetitions, and prints one table of the targets in bench/targets.txt: measure,
# target, median, min–max, pass/fail. The table is Markdown, as docs/performance.md carries it.
#
#   scripts/bench.sh [--repetitions N] [--only PROGRAM] [--reports FOLDER] [--no-build]
#
# Benchmarks run one program at a time; the machine's other load moves the figures, so compare
# runs made on a quiet machine. The guards' frames are measured on one core, as their targets
# are set: guards_bench runs pinned to one core (taskset), so that it is not moved between
# cores mid-run: the core that has served the fewest device interrupts (a virtual machine may
# send every disk and network interrupt to one core), the last of them on a tie. The JSON
# reports stay in the reports folder (default: a fresh temporary folder, printed at the end).
# Exit status 1 when a target is missed or missing.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

repetitions=5
only=""
reports=""
build=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --repetitions) repetitions="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --reports) reports="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1' (--help lists them)" >&2; exit 2 ;;
  esac
done
[[ "$repetitions" =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --repetitions takes a whole number from 1" >&2; exit 2; }

binaries=build/default
if [[ $build == 1 ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j 4 >/dev/null
fi
reports=${reports:-$(mktemp -d -t furtif-bench-XXXXXX)}
mkdir -p "$reports"

programs=()
for program in "$binaries"/bench/*_bench; do [[ -x "$program" ]] && programs+=("$program"); done
[[ -x "$binaries/front/front_bench" ]] && programs+=("$binaries/front/front_bench")

# The core with the fewest device interrupts so far, from /proc/interrupts (its numbered lines).
quiet_core() {
  awk 'NR == 1 { cores = NF; next }
       $1 ~ /^[0-9]+:$/ { for (c = 0; c < cores; ++c) served[c] += $(c + 2) }
       END { best = cores - 1; for (c = cores - 1; c >= 0; --c) if (served[c] < served[best]) best = c; print best }' \
    /proc/interrupts 2>/dev/null || echo $(( $(nproc) - 1 ))
}

for program in "${programs[@]}"; do
  name=$(basename "$program")
  [[ -n "$only" && "$name" != "$only" ]] && continue
  echo "running $name ($repetitions repetitions)" >&2
  args=(--benchmark_repetitions="$repetitions" --benchmark_out="$reports/$name.json"
        --benchmark_out_format=json --benchmark_format=console)
  if [[ "$name" == front_bench ]]; then
    SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "${args[@]}" >"$reports/$name.log" 2>&1
  elif [[ "$name" == guards_bench ]] && command -v taskset >/dev/null; then
    taskset -c "$(quiet_core)" "$program" "${args[@]}" >"$reports/$name.log" 2>&1
  else
    "$program" "${args[@]}" >"$reports/$name.log" 2>&1
  fi || echo "bench.sh: $name failed (see $reports/$name.log)" >&2
done

status=0
python3 scripts/bench_table.py bench/targets.txt "$reports"/*.json || status=$?
echo "reports: $reports" >&2
exit "$status"
