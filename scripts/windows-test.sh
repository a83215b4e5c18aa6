#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds the whole project for 32-bit Windows
# (KASSET.DLL, REELLS.EXE, TAPCAT.EXE and the test programs) and runs the tests as Windows
# programs under wine, in a wine prefix of the build folder's own.
#   scripts/windows-test.sh [build folder]     (default: build/windows)
# JOBS sets the build's and the test run's parallelism (default: the number of processors).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/windows}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" -DTAPE_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

runner="$build/wine-run.sh"
if [ ! -x "$runner" ]; then
  echo "windows-test: wine was not found when the build was configured" >&2
  exit 1
fi
# The wine server ends with this stage, whatever the outcome.
trap '"$runner" --stop >/dev/null 2>&1 || true' EXIT
"$runner" --prepare
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
