#!/usr/bin/env bash
# Builds the viewer and runs it from the repository root, where it finds
# fichiers3DS/. Arguments are passed to the viewer (it hands them to GLUT only).
# It builds in build-run/, a folder of its own: configuring build/ without the
# tests would leave that folder's test programs behind, older than their
# sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_BUILD_TESTS=OFF \
  -DVIEWER_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-run --target viewer -j "$(nproc)"
exec build-run/viewer "$@"
