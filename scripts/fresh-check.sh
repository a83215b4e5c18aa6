#!/usr/bin/env bash
# Runs the README's two commands as a new user would: on a fresh minimal Debian root. As root
# it makes the root with debootstrap (--variant=minbase, plus git) from the Debian archive of
# this machine's apt sources, binds /proc, /sys and /dev (with /dev/pts, /dev/shm and, where
# there is one, /dev/fuse) into it, clones the committed branch (main unless named) into it,
# and runs `scripts/demo.sh`, then `scripts/test.sh` there. It prints each command's exit
# code and duration and keeps each whole log in build/fresh-check. Exits 0 when both
# commands exit 0.
#
#   scripts/fresh-check.sh                    the committed main
#   scripts/fresh-check.sh i16                another committed branch
#   scripts/fresh-check.sh --cores 0,1 main   the test command bound to those cores (taskset)
#
# debootstrap comes from Debian's own package (installed when missing); the root is made
# anew on each run and kept afterwards for a look inside (build/fresh-check/root).
set -euo pipefail

TAPE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CHECK_FOLDER=${TAPE_BUILD_ROOT:-$TAPE_ROOT/build}/fresh-check
FRESH_ROOT=$CHECK_FOLDER/root

cores=""
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fresh-check.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
branch=${1:-main}

if [ "$(id -u)" != 0 ]; then
  echo "fresh-check.sh: run it as root (debootstrap, chroot and mount need root)" >&2
  exit 2
fi
git -C "$TAPE_ROOT" rev-parse --verify --quiet "$branch^{commit}" >/dev/null || {
  echo "fresh-check.sh: no committed branch '$branch'" >&2
  exit 2
}

# The apt sources of this machine: the deb822 files, the one-line lists.
apt_source_files() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && echo "$file"
  done
}

# The archive and suite to bootstrap from: the first Debian archive of the machine's sources
# whose suite has no "-" (not -updates, not -security), as "URI SUITE".
debian_archive() {
  local file
  while read -r file; do
    case $file in
      *.sources)
        awk 'BEGIN { RS = ""; FS = "\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
               uri = ""; suite = ""
               for (i = 1; i <= NF; i++) {
                 if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
                 if ($i ~ /^Suites:/) {
                   n = split($i, s, /[ \t]+/)
                   for (j = 2; j <= n; j++) if (s[j] !~ /-/) { suite = s[j]; break }
                 }
               }
               if (uri != "" && suite != "") { print uri, suite; exit }
             }' "$file" ;;
      *)
        awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                           if ($(i + 1) !~ /-/) { print $i, $(i + 1); exit } }' "$file" ;;
    esac
  done < <(apt_source_files) | head -n 1
}

# Mount points below the fresh root, deepest first.
mounts_below_root() {
  awk -v root="$FRESH_ROOT" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

unmount_all() {
  local point
  while read -r point; do
    umount "$point" 2>/dev/null || umount -l "$point"
  done < <(mounts_below_root)
}
trap unmount_all EXIT

# Runs one command in the fresh root as its root user would from a login: a clean environment,
# the checkout as working folder. The whole log goes to the file, and the exit code and the
# duration to standard output.
run_in_root() {
  local name=$1 command=$2
  local log=$CHECK_FOLDER/$name.log start code
  echo "==== fresh-check: $command (log: $log)"
  start=$(date +%s)
  set +e
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    chroot "$FRESH_ROOT" /bin/bash -c "cd /root/tapes && $command" >"$log" 2>&1 </dev/null
  code=$?
  set -e
  echo "==== fresh-check: $command: exit $code after $(( $(date +%s) - start )) s"
  return $code
}

mkdir -p "$CHECK_FOLDER"
unmount_all
if [ -e "$FRESH_ROOT" ]; then
  rm -rf --one-file-system "$FRESH_ROOT"
fi

if ! command -v debootstrap >/dev/null; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap
fi
read -r archive suite < <(debian_archive) || true
if [ -z "${archive:-}" ]; then
  echo "fresh-check.sh: no Debian archive in the apt sources" >&2
  exit 2
fi

echo "==== fresh-check: debootstrap $suite from $archive (log: $CHECK_FOLDER/debootstrap.log)"
start=$(date +%s)
if ! debootstrap --variant=minbase --include=git "$suite" "$FRESH_ROOT" "$archive" \
     >"$CHECK_FOLDER/debootstrap.log" 2>&1; then
  echo "fresh-check.sh: debootstrap failed; see $CHECK_FOLDER/debootstrap.log" >&2
  exit 2
fi
echo "==== fresh-check: debootstrap: $(( $(date +%s) - start )) s"

# The machine's apt sources and name service, so that apt in the root reaches what it does here.
rm -f "$FRESH_ROOT"/etc/apt/sources.list "$FRESH_ROOT"/etc/apt/sources.list.d/*
while read -r file; do
  cp "$file" "$FRESH_ROOT$file"
done < <(apt_source_files)
cp -L /etc/resolv.conf "$FRESH_ROOT/etc/resolv.conf"

mount --bind /proc "$FRESH_ROOT/proc"
mount --bind /sys "$FRESH_ROOT/sys"
mount --bind /dev "$FRESH_ROOT/dev"
mount --bind /dev/pts "$FRESH_ROOT/dev/pts"
if [ -d /dev/shm ]; then
  mount --bind /dev/shm "$FRESH_ROOT/dev/shm"
fi
if [ -e /dev/fuse ]; then
  mount --bind /dev/fuse "$FRESH_ROOT/dev/fuse"
fi

git clone --quiet --branch "$branch" "$TAPE_ROOT" "$FRESH_ROOT/root/tapes"
echo "==== fresh-check: $branch at $(git -C "$FRESH_ROOT/root/tapes" log -1 --format='%h %s')"

demo_code=0
test_code=0
run_in_root demo "scripts/demo.sh" || demo_code=$?
if [ -n "$cores" ]; then
  run_in_root test "taskset -c $cores scripts/test.sh" || test_code=$?
else
  run_in_root test "scripts/test.sh" || test_code=$?
fi

echo "==== fresh-check: scripts/demo.sh exit $demo_code, scripts/test.sh exit $test_code"
[ "$demo_code" = 0 ] && [ "$test_code" = 0 ]
