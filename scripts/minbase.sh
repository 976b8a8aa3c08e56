# Sourced by the scripts that use a minimal Debian 12 (debootstrap's minbase variant) in a
# folder of its own: make_minbase makes one, in_root runs a command there with a clean
# environment, and the folder, with all that was mounted in it, goes at the end.
# Needs root, debootstrap and Debian's mirror.
# shellcheck shell=bash

[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "needs debootstrap" >&2; exit 1; }

root=""
minbase_cleanup() {
  [ -n "$root" ] || return 0
  # Whatever the scripts started inside, then the mounts, innermost first.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  local mounted
  mounted=$(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r)
  for p in $mounted; do umount -l "$p" 2>/dev/null; done
  rm -rf --one-file-system "$root"
}
trap minbase_cleanup EXIT

# make_minbase MIRROR [mounts]: debootstrap into a new folder, $root. With "mounts", also the
# kernel's file systems and a /tmp of its own, as a build and a virtual display need them.
make_minbase() {
  root=$(mktemp -d /tmp/kotir-minbase-XXXXXX)
  chmod 755 "$root"  # apt-get inside downloads as its own user
  echo "== debootstrap --variant=minbase bookworm"
  debootstrap --variant=minbase bookworm "$root" "$1" >"$root.log" 2>&1 ||
    { tail -n 20 "$root.log"; rm -f "$root.log"; exit 1; }
  rm -f "$root.log"
  # The sources of a Debian 12 as its installer leaves it: the release, its updates and its
  # security updates (debootstrap names the release alone).
  cat >"$root/etc/apt/sources.list" <<EOF
deb $1 bookworm main
deb $1 bookworm-updates main
deb ${1%/debian}/debian-security bookworm-security main
EOF
  mount -t proc proc "$root/proc"
  if [ "${2:-}" = mounts ]; then
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    # apt-get inside needs the mirror's name resolved.
    cp /etc/resolv.conf "$root/etc/resolv.conf"
  fi
}

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
