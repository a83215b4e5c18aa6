#!/usr/bin/env bash
# Sets the machine up, builds the programs and runs them on the example tape catalogues
# (examples/TAPE07.AVT, and with tapeshelf the shelf of it and examples/TAPE08.TDR). The programs write UTF-8 on a UTF-8 terminal and code page 866 with CR LF
# line ends elsewhere; the list file, always code page 866, is shown converted on a terminal.
set -euo pipefail

# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

TAPE_JOBS=${TAPE_JOBS:-$(nproc)}
TAPE_DEMO_BUILD=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}/demo

# Shows a code page 866 text: converted for a terminal, the bytes as they are otherwise.
tape_show() {
  if [ -t 1 ]; then
    iconv -f CP866 -t UTF-8 | tr -d '\r'
  else
    cat
  fi
}

# ---- stage: build ------------------------------------------------------------------------
demo_build() {
  setup_native
  cmake -S "$TAPE_ROOT" -B "$TAPE_DEMO_BUILD" -DCMAKE_BUILD_TYPE=Release -DTAPE_BUILD_TESTS=OFF -DTAPE_BUILD_BENCH=OFF
  cmake --build "$TAPE_DEMO_BUILD" -j "$TAPE_JOBS" --target reells tapcat tapeshelf
}

# ---- stage: REELLS lists the example catalogue recursively -------------------------------
demo_reells() {
  (cd "$TAPE_ROOT/examples" && "$TAPE_DEMO_BUILD/bin/reells" TAPE07.AVT /R)
}

# ---- stage: TAPCAT writes the printable list of the example configuration and shows it ----
# It runs on a copy of the example files, so the list file lands in the build folder.
demo_tapcat() {
  local work="$TAPE_DEMO_BUILD/tapcat-example"
  mkdir -p "$work"
  cp "$TAPE_ROOT"/examples/TAPE07.AVT "$TAPE_ROOT"/examples/TAPE07.INI "$TAPE_ROOT"/examples/TAPE07.TIT "$work"/
  (cd "$work" && "$TAPE_DEMO_BUILD/bin/tapcat" TAPE07)
  echo "---- the list file $work/TAPE07.Txt ----"
  tape_show <"$work/TAPE07.Txt"
}

# ---- stage: tapeshelf over the shelf of both example catalogues (AVT and TDR) --------------
demo_tapeshelf() {
  "$TAPE_DEMO_BUILD/bin/tapeshelf" stats "$TAPE_ROOT/examples"
  echo "---- which tape holds a letter: tapeshelf find '*письм*' examples ----"
  "$TAPE_DEMO_BUILD/bin/tapeshelf" find '*письм*' "$TAPE_ROOT/examples"
}

# Stages in the order they run; a new stage is a function above and a name here.
TAPE_DEMO_STAGES=(build reells tapcat tapeshelf)

for stage in "${TAPE_DEMO_STAGES[@]}"; do
  "demo_$stage"
done
