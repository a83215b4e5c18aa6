#!/usr/bin/env bash
# Regenerates the example tape catalogues from their descriptions: examples/TAPE07.AVT from
# examples/MakeExample.cpp and examples/TAPE08.TDR from examples/MakeTdrExample.cpp.
set -euo pipefail

# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
setup_native

folder=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}/example
cmake -S "$TAPE_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=Release
cmake --build "$folder" -j "${TAPE_JOBS:-$(nproc)}" --target make_example make_tdr_example
"$folder/bin/make_example" "$TAPE_ROOT/examples/TAPE07.AVT"
"$folder/bin/make_tdr_example" "$TAPE_ROOT/examples/TAPE08.TDR"
echo "written: examples/TAPE07.AVT examples/TAPE08.TDR"
