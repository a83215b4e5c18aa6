#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine. Run as root it installs what is
# missing (one apt-get update first); run as another user it names the packages to install.
#
# Sourced by the other scripts, which call the setup_* functions of the stages they run. Run
# directly it sets up every stage of scripts/test.sh; `scripts/setup.sh native` sets up only
# what the programs and their native tests need (no browser, wine or clang), as the quick
# start and scripts/demo.sh do. A stage that needs more packages adds a function here that
# calls tape_install with its list, and its name to TAPE_SETUP_STAGES.
#
#   scripts/setup.sh             every stage
#   scripts/setup.sh native web  only the named stages
set -euo pipefail

TAPE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages of the native build and its tests, none of which a minimal Debian root has:
# dpkg-dev finds the Debian package's dependencies (dpkg-shlibdeps), which asks `file` what
# each installed file is; lintian checks the package; groff-base checks the manual pages;
# nlohmann-json3-dev and libcpp-httplib-dev (found through pkg-config) serve tapeshelf's JSON
# and web server; libarchive-tools gives the tests bsdtar, which reads tapeshelf's mtree export
# back; iconv (libc-bin), gzip and script (bsdutils) are essential and always there.
TAPE_NATIVE_PACKAGES=(cmake make g++ googletest libgtest-dev dpkg-dev file lintian groff-base
                      nlohmann-json3-dev pkg-config libcpp-httplib-dev libarchive-tools)
# tapeshelf mount builds on libfuse3-dev when it is there; its tests (Python's unittest, run by
# python3) mount with fuse3 and read the extended attributes with getfattr (attr).
TAPE_NATIVE_PACKAGES+=(libfuse3-dev fuse3 attr python3)

# Prints the packages of the list that are not installed.
tape_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
}

# Installs the packages of the list that are missing, or names them when not run as root.
tape_install() {
  local missing
  missing=$(tape_missing_packages "$@" | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    return 1
  fi
  if [ -z "${TAPE_APT_UPDATED:-}" ]; then
    apt-get update
    TAPE_APT_UPDATED=1
  fi
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
}

# ---- stage: native build and tests ------------------------------------------------------
setup_native() {
  tape_install "${TAPE_NATIVE_PACKAGES[@]}"
}

# ---- stage: Windows cross build, tests under wine ----------------------------------------
# The 32-bit MinGW-w64 compilers (POSIX threads), wine with its 32-bit part and the GoogleTest
# sources that the cross build compiles; wine32 needs the i386 architecture.
TAPE_WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 googletest locales)
setup_windows() {
  setup_native || return 1
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" != 0 ]; then
      echo "The Windows stage needs the i386 architecture: sudo dpkg --add-architecture i386" >&2
      tape_install "${TAPE_WINDOWS_PACKAGES[@]}" || true
      return 1
    fi
    dpkg --add-architecture i386
    TAPE_APT_UPDATED=  # the package lists must now include i386
  fi
  tape_install "${TAPE_WINDOWS_PACKAGES[@]}" || return 1
  tape_russian_locale
}

# wine runs the tests in the Russian UTF-8 locale (cmake/wine-run.sh.in) and names files in its
# character set: without that locale, no file with a Cyrillic name can be made under wine.
tape_russian_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8' && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "The Windows stage needs the locale ru_RU.UTF-8: sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" >&2
    return 1
  fi
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}

# ---- stage: the web pages in a real browser, and the server under load -------------------
# Headless Chromium with its driver and Selenium for Debian's own Python (/usr/bin/python3).
TAPE_WEB_PACKAGES=(chromium chromium-driver python3-selenium)
setup_web() {
  setup_native || return 1
  tape_install "${TAPE_WEB_PACKAGES[@]}"
}

# ---- stage: fuzz targets ------------------------------------------------------------------
# clang 14 with its sanitizer runtimes and libFuzzer.
TAPE_FUZZ_PACKAGES=(clang libclang-rt-14-dev libfuzzer-14-dev)
setup_fuzz() {
  setup_native || return 1
  tape_install "${TAPE_FUZZ_PACKAGES[@]}"
}

# Stages in the order they are set up; each is a setup_ function above.
TAPE_SETUP_STAGES=(native web windows fuzz)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  tape_setup_stages=("$@")
  [ ${#tape_setup_stages[@]} -eq 0 ] && tape_setup_stages=("${TAPE_SETUP_STAGES[@]}")
  for tape_setup_stage in "${tape_setup_stages[@]}"; do
    case " ${TAPE_SETUP_STAGES[*]} " in
      *" $tape_setup_stage "*) "setup_$tape_setup_stage" ;;
      *) echo "setup.sh: no stage '$tape_setup_stage'; the stages: ${TAPE_SETUP_STAGES[*]}" >&2
         exit 2 ;;
    esac
  done
fi
