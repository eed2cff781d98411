#!/usr/bin/env bash
# Keeps the benchmarks working: runs every case of viewer_bench for a moment and
# the start-up/memory script once. It asserts no figure: it fails only if one of
# them fails. Run from anywhere after a build; the argument is the build
# directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"


if [ ! -x "$build/viewer_bench" ] || [ ! -x "$build/bare_viewer" ]; then
  echo "no $build/viewer_bench or $build/bare_viewer: configure with -DVIEWER_BUILD_BENCHMARKS=ON and build" >&2
  exit 1
fi

echo "== viewer_bench (smoke)"
scripts/with-display.sh "$build/viewer_bench" --benchmark_min_time=0.01

echo "== start-up and memory (smoke)"
bench/startup_memory.py --build "$build" --runs 1 --settle 0.1
