#!/usr/bin/env bash
# Sets the machine up for the programs (scripts/setup.sh native), builds them and runs them on
# the example tape catalogues (examples/TAPE07.AVT, and with tapeshelf the shelf of it and
# examples/TAPE08.TDR), each step under a heading that says what it shows. The build is quiet
# unless it fails. The programs write UTF-8 in a UTF-8 locale and code page 866 with CR LF line
# ends in any other; the list file, always code page 866, is shown in UTF-8 in a UTF-8 locale,
# its 0x10 marks as "►" as TAPCAT's own UTF-8 output shows them.
set -euo pipefail

# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

TAPE_JOBS=${TAPE_JOBS:-$(nproc)}
TAPE_DEMO_BUILD=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}/demo

demo_heading() {
  printf '\n==== %s\n\n' "$*"
}

# True when the locale's character set is UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is
# set and not empty names it, as the programs decide.
demo_utf8_locale() {
  local name=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
  case ${name,,} in
    *.utf-8|*.utf8|*.utf-8@*|*.utf8@*) return 0 ;;
    *) return 1 ;;
  esac
}

# Shows a code page 866 text: in UTF-8 with LF line ends in a UTF-8 locale, the bytes as they
# are otherwise.
demo_show_866() {
  if demo_utf8_locale; then
    iconv -f CP866 -t UTF-8 | tr -d '\r' | sed 's/\x10/►/g'
  else
    cat
  fi
}

# ---- build --------------------------------------------------------------------------------
demo_build() {
  demo_heading "Building reells, tapcat and tapeshelf (Release) in $TAPE_DEMO_BUILD"
  setup_native
  local log=$TAPE_DEMO_BUILD.log
  mkdir -p "$(dirname "$log")"
  if ! { cmake -S "$TAPE_ROOT" -B "$TAPE_DEMO_BUILD" -DCMAKE_BUILD_TYPE=Release \
           -DTAPE_BUILD_TESTS=OFF -DTAPE_BUILD_BENCH=OFF &&
         cmake --build "$TAPE_DEMO_BUILD" -j "$TAPE_JOBS" --target reells tapcat tapeshelf; } >"$log" 2>&1; then
    cat "$log"
    echo "demo.sh: the build failed (log: $log)" >&2
    return 1
  fi
  echo "built; the log: $log"
}

# ---- REELLS lists the example catalogue recursively -------------------------------------
demo_reells() {
  demo_heading "REELLS lists the folders and files of one tape: reells TAPE07.AVT /R"
  (cd "$TAPE_ROOT/examples" && "$TAPE_DEMO_BUILD/bin/reells" TAPE07.AVT /R)
}

# ---- TAPCAT writes the printable list of the example configuration and shows it ----------
# It runs on a copy of the example files, so the list file lands in the build folder.
demo_tapcat() {
  demo_heading "TAPCAT writes the printable list configured by TAPE07.INI: tapcat TAPE07"
  local work="$TAPE_DEMO_BUILD/tapcat-example"
  mkdir -p "$work"
  cp "$TAPE_ROOT"/examples/TAPE07.AVT "$TAPE_ROOT"/examples/TAPE07.INI "$TAPE_ROOT"/examples/TAPE07.TIT "$work"/
  (cd "$work" && "$TAPE_DEMO_BUILD/bin/tapcat" TAPE07)
  demo_heading "The list file it wrote, $work/TAPE07.Txt (code page 866 on disk)"
  demo_show_866 <"$work/TAPE07.Txt"
}

# ---- tapeshelf over the shelf of both example catalogues (AVT and TDR) ---------------------
demo_tapeshelf() {
  demo_heading "tapeshelf counts the shelf of both example tapes: tapeshelf stats examples"
  "$TAPE_DEMO_BUILD/bin/tapeshelf" stats "$TAPE_ROOT/examples"
  demo_heading "tapeshelf finds which tape holds a letter: tapeshelf find '*письм*' examples"
  "$TAPE_DEMO_BUILD/bin/tapeshelf" find '*письм*' "$TAPE_ROOT/examples"
}

# Steps in the order they run; a new step is a function above and a name here.
TAPE_DEMO_STAGES=(build reells tapcat tapeshelf)

for stage in "${TAPE_DEMO_STAGES[@]}"; do
  "demo_$stage"
done
