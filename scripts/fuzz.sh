#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# writes their seed corpora and runs them.
#
#   scripts/fuzz.sh [-t SECONDS] [-n RUNS] [-w WORKERS] [TARGET...]
#
#   -t  stop each target after this many seconds (default 60)
#   -n  stop each target after this many executions in all (default: no limit)
#   -w  processes per target, sharing its corpus (default 1)
#   TARGET  avt_listings_fuzz, tapcat_list_fuzz, tdr_image_fuzz, plugin_fuzz, shelf_engine_fuzz
#           (default: all); up to TAPE_JOBS run at once
#
# Everything lies in build/fuzz: corpus/<target> (kept between runs and grown), seeds/<target>
# (made anew), logs/<target>.<n>.log and artifacts/<target>/ (the inputs of faults found).
# Prints, per target, the executions and the coverage of its corpus; exits non-zero when any
# target found a fault.
set -euo pipefail

TAPE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TAPE_JOBS=${TAPE_JOBS:-$(nproc)}
TAPE_BUILD_ROOT=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}
FUZZ_DIR=$TAPE_BUILD_ROOT/fuzz
FUZZ_TARGETS=(avt_listings_fuzz tapcat_list_fuzz tdr_image_fuzz plugin_fuzz shelf_engine_fuzz)

# Options of each target: the largest input and what suits its speed.
fuzz_options() {
  case $1 in
    plugin_fuzz) echo "-max_len=4096 -entropic=0" ;;
    *) echo "-max_len=8192" ;;
  esac
}

seconds=60
runs=
workers=1
while getopts "t:n:w:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    n) runs=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${FUZZ_TARGETS[@]}")

echo "==== fuzz: configure and build"
CC=clang CXX=clang++ cmake -S "$TAPE_ROOT" -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPE_FUZZ=ON -DTAPE_BUILD_TESTS=OFF -DTAPE_BUILD_BENCH=OFF >/dev/null
cmake --build "$FUZZ_DIR" -j "$TAPE_JOBS" -- --no-print-directory >/dev/null
"$FUZZ_DIR/bin/fuzz_make_seeds" "$FUZZ_DIR/seeds"

# The targets write their temporary folders where the system's temporary files go; a memory
# file system, where there is one, keeps the plugin's file work fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=8}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Runs one target with its workers; returns non-zero when one of them found a fault.
fuzz_one() {
  local target=$1
  local corpus=$FUZZ_DIR/corpus/$target artifacts=$FUZZ_DIR/artifacts/$target/
  mkdir -p "$corpus" "$artifacts" "$FUZZ_DIR/logs"
  local limit=() n pids=() failed=0
  [ -n "$runs" ] && limit=(-runs=$(((runs + workers - 1) / workers)))
  for ((n = 0; n < workers; n++)); do
    # shellcheck disable=SC2046
    "$FUZZ_DIR/bin/$target" $(fuzz_options "$target") -max_total_time="$seconds" "${limit[@]}" \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "$FUZZ_DIR/seeds/$target" >"$FUZZ_DIR/logs/$target.$n.log" 2>&1 &
    pids+=($!)
  done
  for n in "${pids[@]}"; do wait "$n" || failed=1; done
  local executions
  executions=$(cat "$FUZZ_DIR/logs/$target".*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ sum += $1 } END { print sum + 0 }')
  # The coverage of the whole corpus, as one more pass over it reports.
  local coverage
  # shellcheck disable=SC2046
  coverage=$("$FUZZ_DIR/bin/$target" $(fuzz_options "$target") -runs=0 "$corpus" 2>&1 |
    sed -n 's/.*INITED \(cov: [0-9]* ft: [0-9]* corp: [^ ]*\).*/\1/p' | tail -1)
  if [ $failed -ne 0 ]; then
    echo "==== $target: FAULT found after $executions executions; see $FUZZ_DIR/logs/$target.*.log and $artifacts"
    grep -h -A3 "ERROR: \|fault: \|runtime error" "$FUZZ_DIR/logs/$target".*.log | head -20 || true
    return 1
  fi
  echo "==== $target: $executions executions, $coverage"
}

echo "==== fuzz: ${targets[*]}, ${seconds}s each${runs:+, $runs executions}, $workers process(es) each"
pids=()
names=()
failed=()
for target in "${targets[@]}"; do
  [ -x "$FUZZ_DIR/bin/$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge $((TAPE_JOBS > workers ? TAPE_JOBS / workers : 1)) ]; do
    wait -n || true
  done
  fuzz_one "$target" &
  pids+=($!)
  names+=("$target")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "==== fuzz: faults found by ${failed[*]}" >&2
  exit 1
fi
echo "==== fuzz: no faults"
