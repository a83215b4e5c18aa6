#!/usr/bin/env bash
# Installs what the Windows build and its test runs need: the 32-bit MinGW-w64 cross compilers
# (POSIX threads), wine with its 32-bit part, and the GoogleTest sources the cross build compiles.
# As root, missing packages are installed; otherwise the missing ones are named and the script
# fails.
set -euo pipefail

missing=()
need_i386=false

have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-i686-posix)
command -v i686-w64-mingw32-windres >/dev/null 2>&1 || missing+=(binutils-mingw-w64-i686)
command -v wine >/dev/null 2>&1 || missing+=(wine)
if ! have_package wine32:i386; then
  missing+=(wine32:i386)
  need_i386=true
fi
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v flock >/dev/null 2>&1 || missing+=(util-linux)

if [ ${#missing[@]} -eq 0 ]; then
  echo "windows-setup: everything the Windows build needs is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "windows-setup: missing packages: ${missing[*]}" >&2
  if $need_i386; then
    echo "windows-setup: install them as root after: dpkg --add-architecture i386 && apt-get update" >&2
  else
    echo "windows-setup: install them as root (apt-get install ${missing[*]})" >&2
  fi
  exit 1
fi

if $need_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "windows-setup: installed ${missing[*]}"
