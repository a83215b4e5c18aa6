#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine. Run as root it installs what is
# missing (one apt-get update first); run as another user it names the packages to install.
#
# Sourced by the other scripts, which call the setup_* functions of the stages they run; run
# directly it sets up the native build. A stage that needs more packages adds a function here
# that calls tape_install with its list.
set -euo pipefail

TAPE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages of the native build and its tests.
TAPE_NATIVE_PACKAGES=(cmake make g++ googletest libgtest-dev)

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

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  setup_native
fi
