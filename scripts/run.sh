#!/usr/bin/env bash
# Builds the viewer and runs it from the repository root, where it finds
# fichiers3DS/. Arguments are passed to the viewer (it hands them to GLUT only).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_BUILD_TESTS=OFF \
  -DVIEWER_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target viewer -j "$(nproc)"
exec build/viewer "$@"
