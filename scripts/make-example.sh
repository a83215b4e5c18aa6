#!/usr/bin/env bash
# Regenerates the example tape catalogue examples/TAPE07.AVT from its description in
# examples/MakeExample.cpp.
set -euo pipefail

# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
setup_native

folder=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}/example
cmake -S "$TAPE_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=Release
cmake --build "$folder" -j "${TAPE_JOBS:-$(nproc)}" --target make_example
"$folder/bin/make_example" "$TAPE_ROOT/examples/TAPE07.AVT"
echo "written: examples/TAPE07.AVT"
