#!/usr/bin/env bash
# Tries the README's commands on a fresh machine: builds a minimal Debian 12
# root (mmdebstrap, from this machine's own apt sources), copies the checkout's
# HEAD into it, and runs there `scripts/test.sh`, then `scripts/run.sh` with no
# display, which must save its screenshot. A package missing from
# scripts/deps.sh fails here instead of on a new user's machine.
#
# Runs as root (mmdebstrap, mount, chroot). Whatever happens, what was mounted
# in the root is unmounted, and the root is removed only once nothing is
# mounted below it any more: a bound /dev is never deleted through.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: run as root (mmdebstrap, mount and chroot need it)." >&2
  exit 1
fi
# Its own tools, installed when missing (a new machine has no mmdebstrap).
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
kesta_install_deps mmdebstrap git util-linux
for tool in mmdebstrap git findmnt; do
  command -v "$tool" >/dev/null || {
    echo "fresh-check: $tool is missing (apt-get install mmdebstrap git util-linux)." >&2
    exit 1
  }
done

started=$(date +%s)
work=$(mktemp -d /var/tmp/kesta-fresh.XXXXXX)
root="$work/root"
source_dir=/opt/kesta

# The mount points at or below the root, deepest first (mountinfo's fifth
# field; the root's path holds no character that the file escapes).
mounted_below() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  local m
  for m in tmp proc dev; do
    if findmnt -rn --mountpoint "$root/$m" >/dev/null; then
      umount -R "$root/$m" 2>/dev/null || umount -R -l "$root/$m"
    fi
  done
  # Anything else left below the root (mounted by what ran inside).
  for m in $(mounted_below); do
    umount -R "$m" 2>/dev/null || umount -R -l "$m"
  done
  if [ -n "$(mounted_below)" ] || [ -n "$(findmnt -rn -o TARGET | grep -F "$root" || true)" ]; then
    echo "fresh-check: still mounted below $root; it is left in place:" >&2
    mounted_below >&2
    status=1
  else
    rm -rf --one-file-system "$work"
  fi
  local took=$(($(date +%s) - started))
  echo "fresh-check: $((took / 60)) min $((took % 60)) s"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "fresh-check: a minimal Debian 12 root in $root"
mmdebstrap --variant=minbase bookworm "$root"

# The packages this machine has already downloaded are lent to the root
# (hard links where the file system allows, copies otherwise), so that the
# check spends its time installing and building rather than downloading again.
# What the root installs is still decided by scripts/deps.sh alone; apt checks
# every lent file against its index and downloads whatever is missing.
archives=/var/cache/apt/archives
if compgen -G "$archives/*.deb" >/dev/null; then
  mkdir -p "$root$archives"
  cp -l "$archives"/*.deb "$root$archives/" 2>/dev/null ||
    cp "$archives"/*.deb "$root$archives/"
  echo "fresh-check: $(ls "$root$archives" | grep -c '\.deb$') downloaded packages lent to the root"
fi

# No service of a package installed in the root is started (ser2net's, for one),
# as in any chroot: nothing may outlive the check or hold its mounts.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mkdir -p "$root$source_dir"
git archive --format=tar HEAD | tar -x -C "$root$source_dir"

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
# What is unmounted in the root is never unmounted on the machine.
mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"

# A bare environment, as a new user's: no display, no input, no cache.
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  DEBIAN_FRONTEND=noninteractive \
  bash -c "cd $source_dir && apt-get update && scripts/test.sh && scripts/run.sh" </dev/null

shot="$root$source_dir/build/kesta-screenshot.png"
if [ ! -s "$shot" ]; then
  echo "fresh-check: scripts/run.sh saved no screenshot ($shot)." >&2
  exit 1
fi
echo "fresh-check: passed; scripts/run.sh saved its screenshot ($(stat -c %s "$shot") bytes)."
