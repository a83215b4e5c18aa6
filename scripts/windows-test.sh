#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds the whole project for 32-bit Windows
# (KASSET.DLL, REELLS.EXE, TAPCAT.EXE and the test programs) and runs its whole test suite as
# Windows programs under wine, in a wine prefix of the build folder's own. scripts/test.sh runs
# it as its "windows" stage (after scripts/setup.sh has installed the packages).
#   scripts/windows-test.sh [build folder]     (default: build/windows)
# TAPE_JOBS sets the build's and the test run's parallelism (default: the number of processors).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/windows}"
jobs="${TAPE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

echo "==== windows: configure"
cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE="${TAPE_WINDOWS_BUILD_TYPE:-Release}" -DTAPE_BUILD_BENCH=OFF
echo "==== windows: build"
cmake --build "$build" -j "$jobs"

runner="$build/wine-run.sh"
if [ ! -x "$runner" ]; then
  echo "windows: wine was not found when the build was configured" >&2
  exit 1
fi
echo "==== windows: test (under wine)"
# The wine server ends with this stage, whatever the outcome.
trap '"$runner" --stop >/dev/null 2>&1 || true' EXIT
"$runner" --prepare
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
