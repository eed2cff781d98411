#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: unit and GL
# tests in a real Mesa context, and end-to-end tests that drive the program
# under their own X servers. Without a display, the GL tests run under xvfb-run.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"

with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
  fi
}

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WARNINGS_AS_ERRORS=ON \
  -DVIEWER_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"

echo "== tests"
with_display ctest --test-dir build --output-on-failure -j "$jobs"
