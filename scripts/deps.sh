#!/usr/bin/env bash
# Makes sure the Debian packages the viewer needs are installed.
#   scripts/deps.sh build   what building and running the viewer needs
#   scripts/deps.sh test    that, and what the tests, fuzzing and benchmarks need
#   scripts/deps.sh clean-room  what scripts/clean-room.sh needs on the host
# As root it installs what is missing with apt-get; otherwise it prints the
# same commands, with sudo, and fails. Every name is one that Debian 12 and
# 13 both have.
set -euo pipefail

build_packages=(
  cmake make g++ pkgconf
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglut-dev libassimp-dev
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth libx11-dev libxau-dev libxtst-dev libpng-dev libpugixml-dev
  python3 python3-clang clang clang-tidy libclang-rt-dev llvm valgrind ccache ninja-build
  gitlint clang-format shellcheck
  openbox desktop-file-utils dpkg-dev graphviz
  lintian devscripts groff-base blhc git
  strace
  sway xwayland grim jq x11-xserver-utils libwayland-bin libwayland-dev libxkbcommon-dev
  xserver-xorg-core xserver-xorg-video-dummy
  gnuplot-nox
)
clean_room_packages=(mmdebstrap util-linux iproute2 git)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  clean-room) wanted=("${clean_room_packages[@]}") ;;
  *) echo "usage: $0 [build|test|clean-room]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Another apt (an unattended upgrade, say) is waited for rather than failed
# on. apt-get waits for dpkg's lock itself when given a timeout, but not for
# the lock of the package lists that a running `apt-get update` holds: that
# one is retried here, for as long.
readonly kLockWaitSeconds=300
apt=(apt-get -q -o DPkg::Lock::Timeout="$kLockWaitSeconds")
update=("${apt[@]}" update)
install=("${apt[@]}" install -y --no-install-recommends "${missing[@]}")

update_waiting_for_lists_lock() {
  local waited=0 output
  until output="$("${update[@]}" 2>&1)"; do
    if ! grep -q 'Could not get lock /var/lib/apt/lists/lock' <<<"$output" ||
      [ "$waited" -ge "$kLockWaitSeconds" ]; then
      echo "$output" >&2
      return 1
    fi
    [ "$waited" -gt 0 ] || echo "Waiting for another apt to finish: it holds /var/lib/apt/lists/lock (up to ${kLockWaitSeconds}s)"
    sleep 5
    waited=$((waited + 5))
  done
}

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  update_waiting_for_lists_lock
  "${install[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo ${update[*]} && sudo ${install[*]}" >&2
  exit 1
fi
