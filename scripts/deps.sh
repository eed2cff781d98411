#!/usr/bin/env bash
# Makes sure the Debian packages the viewer needs are installed.
#   scripts/deps.sh build   what building and running the viewer needs
#   scripts/deps.sh test    that, and what the tests, fuzzing and benchmarks need
# As root it installs what is missing with apt-get; otherwise it prints the
# same commands, with sudo, and fails.
set -euo pipefail

build_packages=(
  cmake make g++ pkgconf
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglut-dev libassimp-dev
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth libx11-dev libxtst-dev libpng-dev libpugixml-dev
  python3 clang clang-tidy libclang-rt-14-dev valgrind ccache ninja-build
  openbox desktop-file-utils dpkg-dev graphviz
  lintian devscripts groff-base blhc git
  strace
  sway xwayland grim jq x11-xserver-utils libwayland-bin libwayland-dev libxkbcommon-dev
  xserver-xorg-core xserver-xorg-video-dummy
  gnuplot-nox
)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Waits for another apt (an unattended upgrade, say) rather than failing at once.
apt=(apt-get -q -o DPkg::Lock::Timeout=300)
update=("${apt[@]}" update)
install=("${apt[@]}" install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${update[@]}" >/dev/null
  "${install[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo ${update[*]} && sudo ${install[*]}" >&2
  exit 1
fi
