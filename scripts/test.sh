#!/usr/bin/env bash
# Sets the machine up and runs every test of the project: each stage builds the whole project
# in its own folder below build/ and runs its complete ctest suite. Exits non-zero when any
# stage fails; every stage runs even after one has failed.
#
#   scripts/test.sh              all stages
#   scripts/test.sh release      only the named stages
#   scripts/test.sh --help       lists the stages
set -euo pipefail

# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

TAPE_JOBS=${TAPE_JOBS:-$(nproc)}
TAPE_BUILD_ROOT=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}

# Configures and builds one build folder: name, then the cmake options.
tape_build() {
  local name=$1
  shift
  local folder=$TAPE_BUILD_ROOT/$name
  echo "==== $name: configure" && cmake -S "$TAPE_ROOT" -B "$folder" "$@" || return 1
  echo "==== $name: build" && cmake --build "$folder" -j "$TAPE_JOBS" || return 1
}

# Configures, builds and tests one build folder: name, then the cmake options. The tests of
# the label "web" (a real browser, the load test) run in the stage of their own.
tape_build_and_test() {
  tape_build "$@" || return 1
  echo "==== $1: test" && ctest --test-dir "$TAPE_BUILD_ROOT/$1" --output-on-failure -j "$TAPE_JOBS" -LE web || return 1
}

# ---- stage: plain Release build ----------------------------------------------------------
stage_release() {
  setup_native || return 1
  # A machine with /dev/fuse runs the mount tests instead of skipping them.
  if [ -e /dev/fuse ]; then export TAPE_REQUIRE_FUSE=1; fi
  tape_build_and_test release -DCMAKE_BUILD_TYPE=Release
}

# ---- stage: tapeshelf serve in headless Chromium, and under load (the Release build) ------
# The browser walk keeps a screenshot of each step in build/release/artefacts/browser; the
# load test's figures land in build/release/artefacts/load/report.txt.
stage_web() {
  setup_web || return 1
  tape_build release -DCMAKE_BUILD_TYPE=Release || return 1
  echo "==== web: test"
  TAPE_REQUIRE_BROWSER=1 ctest --test-dir "$TAPE_BUILD_ROOT/release" --output-on-failure -L web || return 1
  cat "$TAPE_BUILD_ROOT/release/artefacts/load/report.txt"
}

# ---- stage: AddressSanitizer and UndefinedBehaviorSanitizer ------------------------------
stage_sanitize() {
  setup_native || return 1
  tape_build_and_test sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPE_SANITIZE=ON
}

# ---- stage: Windows build (32-bit, cross-compiled), tests run under wine -----------------
stage_windows() {
  setup_windows || return 1
  TAPE_JOBS=$TAPE_JOBS "$TAPE_ROOT/scripts/windows-test.sh" "$TAPE_BUILD_ROOT/windows"
}

# ---- stage: a short run of each fuzz target (clang, libFuzzer) ----------------------------
# About a minute each, the targets side by side; skipped where clang cannot be had.
stage_fuzz() {
  if ! setup_fuzz && ! command -v clang++ >/dev/null; then
    echo "==== fuzz: skipped, clang is not installed"
    return 0
  fi
  TAPE_JOBS=$TAPE_JOBS TAPE_BUILD_ROOT=$TAPE_BUILD_ROOT "$TAPE_ROOT/scripts/fuzz.sh" -t 60
}

# Stages in the order they run; a new stage is a function above and a name here.
TAPE_TEST_STAGES=(release web sanitize windows fuzz)

tape_test_usage() {
  cat <<'USAGE'
Usage: scripts/test.sh [STAGE...]
Sets the machine up (scripts/setup.sh) and runs the named stages, or every stage in this
order; each builds the project in its own folder below build/ and runs its tests.

  release    the Release build and its tests
  web        tapeshelf serve in headless Chromium, and under load
  sanitize   the build with AddressSanitizer and UndefinedBehaviorSanitizer, and its tests
  windows    the 32-bit Windows cross build, its tests under wine
  fuzz       a run of about a minute of each fuzz target (skipped without clang)

TAPE_JOBS sets the parallel jobs (default: the number of cores), TAPE_BUILD_ROOT the folder
of the build folders (default: build).
USAGE
}

main() {
  local stages=("$@")
  local stage
  for stage in "${stages[@]}"; do
    case $stage in
      -h|--help) tape_test_usage; return 0 ;;
      -*) echo "test.sh: unknown option $stage" >&2; tape_test_usage >&2; return 2 ;;
    esac
    if ! declare -F "stage_$stage" >/dev/null; then
      echo "test.sh: no stage '$stage'; the stages: ${TAPE_TEST_STAGES[*]}" >&2
      return 2
    fi
  done
  [ ${#stages[@]} -eq 0 ] && stages=("${TAPE_TEST_STAGES[@]}")
  local failed=()
  for stage in "${stages[@]}"; do
    if ! "stage_$stage"; then
      failed+=("$stage")
    fi
  done
  if [ ${#failed[@]} -ne 0 ]; then
    echo "==== FAILED stages: ${failed[*]}" >&2
    return 1
  fi
  echo "==== all stages passed: ${stages[*]}"
}

main "$@"
