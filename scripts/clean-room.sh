#!/usr/bin/env bash
# Runs the README's test command in a bare Debian root, as a newcomer would:
#   scripts/clean-room.sh RELEASE [--user]
# RELEASE is a Debian suite: bookworm and trixie are the releases the README
# supports; another name checks that release the same way.
#
# The root is a minimal one (mmdebstrap's minbase, with git), kept as a
# tarball in VIEWER_CLEAN_ROOM_CACHE (default ~/.cache/viewer-clean-room) and
# made again once it is a week old; each run unpacks a fresh copy under
# TMPDIR (default /var/tmp) and removes it at the end, unless
# VIEWER_CLEAN_ROOM_KEEP=1 keeps it for a look. The committed state of
# this checkout is cloned into the root, and there:
#   - as root: scripts/deps.sh test installs the packages;
#   - with --user, as a normal user made in the root: deps.sh prints the
#     sudo line it wants, and that very line is run as root;
#   - then scripts/test.sh runs as that account, with no network but a
#     loopback of its own, so the X servers its tests start are theirs alone.
# The root has its own /proc, /sys, /dev and /tmp. Needs root on this
# machine. Prints the release's result in one line at the end; exits with
# the failing step's status.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"

usage() {
  echo "usage: $0 RELEASE [--user]   (RELEASE: a Debian suite, e.g. bookworm or trixie)" >&2
  exit 2
}
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  usage
fi
release="$1"
[[ "$release" =~ ^[a-z]+$ ]] || usage
as_user=false
case "${2:-}" in
  "") ;;
  --user) as_user=true ;;
  *) usage ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  echo "$0 needs root on this machine: it makes a Debian root and enters it" \
    "with unshare and chroot. Run it as root, e.g. sudo $0 $*" >&2
  exit 1
fi
scripts/deps.sh clean-room

readonly kMirror=http://deb.debian.org/debian
readonly kUser=newcomer kUid=1000
cache="${VIEWER_CLEAN_ROOM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/viewer-clean-room}"
tarball="$cache/$release-minbase.tar"
if $as_user; then
  account="$kUser" home="/home/$kUser" who="as a user"
else
  account=root home=/root who="as root"
fi

started=$SECONDS
step_started=$SECONDS
timings=()
step() {
  echo "== clean room $release $who: $1 ($(date +%T))"
}
step_done() {
  timings+=("$1 $((SECONDS - step_started)) s")
  step_started=$SECONDS
}
finish() {
  local status=$?
  local verdict=passed
  [ "$status" -eq 0 ] || verdict="FAILED (exit $status)"
  echo "clean room $release $who: $verdict in $((SECONDS - started)) s (${timings[*]:-no step done}; ${commit:-no commit})"
  if [ "${VIEWER_CLEAN_ROOM_KEEP:-0}" = 1 ]; then
    echo "the root is kept in ${root:-nowhere}"
  elif [ -n "${work:-}" ]; then
    # The mounts lived in the namespace of each entry and are gone with it;
    # --one-file-system keeps the removal on the root's own files regardless.
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap finish EXIT

# The root's one apt source. A rolling suite's Release file is valid for
# a few days only, and a mirror can serve one older than that between its
# syncs; apt would then refuse the whole suite as expired. For those suites
# alone the check is off: the lists are still verified against Debian's
# keys, only their age is not held against them. A release keeps the check.
sources_line() {
  case "$release" in
    testing | unstable | sid) echo "deb [check-valid-until=no] $kMirror $release main" ;;
    *) echo "deb $kMirror $release main" ;;
  esac
}

# Root: made once, then reused for a week.
if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
  step "making a minimal $release root"
  mkdir -p "$cache"
  mmdebstrap --quiet --variant=minbase --format=tar --include=git,ca-certificates \
    "$release" "$tarball.partial" "$(sources_line)"
  mv "$tarball.partial" "$tarball"
fi
work="$(mktemp -d "${TMPDIR:-/var/tmp}/viewer-clean-room-XXXXXX")"
root="$work/root"
step "unpacking the root into $root"
mkdir "$root"
tar -xf "$tarball" -C "$root"
# What an installed system has and a bootstrapped root lacks.
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
chmod 1777 "$root/tmp"
step_done unpack

# in_root --online|--offline COMMAND...: runs a command in the root, as root,
# in mount and PID namespaces of its own (every process it leaves is ended
# with it); offline, in a network namespace whose only device is its loopback.
in_root() {
  local namespaces=(--mount --pid --fork)
  case "$1" in
    --online) ;;
    --offline) namespaces+=(--net) ;;
  esac
  shift
  unshare "${namespaces[@]}" -- bash -c '
    set -e
    root="$1"
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    ip link set lo up
    exec chroot "$root" "$@"
  ' bash "$root" "$@"
}

# as_account --online|--offline LINE: runs a shell command line in the
# checkout, as the account, with the environment of a fresh login and nothing
# of this one's.
as_account() {
  local options=("$1")
  shift
  local line="cd ~/viewer && $*"
  in_root "${options[@]}" setpriv --reuid="$account" --regid="$account" --init-groups \
    env -i HOME="$home" USER="$account" LOGNAME="$account" SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash -c "$line"
}

step "cloning $checkout into $home/viewer"
if $as_user; then
  in_root --online useradd --create-home --uid "$kUid" --shell /bin/bash "$kUser"
fi
git -c safe.directory="$checkout" clone --quiet --no-hardlinks "$checkout" "$root$home/viewer"
chroot "$root" chown -R "$account:" "$home/viewer"
commit="$(git -C "$root$home/viewer" -c safe.directory='*' rev-parse --short HEAD)"
step_done clone

step "installing the packages"
if $as_user; then
  # What a user with sudo would do: run the line deps.sh asks for.
  if as_account --online scripts/deps.sh test 2>"$work/deps.err"; then
    echo "deps.sh asked a normal user for nothing" >&2
    exit 1
  fi
  cat "$work/deps.err"
  sudo_line="$(sed -n 's/^  \(sudo .*\)$/\1/p' "$work/deps.err")"
  [ -n "$sudo_line" ] || {
    echo "deps.sh printed no sudo line" >&2
    exit 1
  }
  in_root --online env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash -c 'sudo() { "$@"; }; eval "$1"' bash "$sudo_line"
else
  as_account --online scripts/deps.sh test
fi
step_done packages

step "running scripts/test.sh"
as_account --offline scripts/test.sh
step_done tests
