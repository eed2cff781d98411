#!/usr/bin/env bash
# Builds the viewer and runs it from the repository root, where it finds
# fichiers3DS/. Arguments are passed to the viewer (it hands them to GLUT only).
# It builds with the preset run (CMakePresets.json: the program alone) in
# build-run/, a folder of its own (configuring build/ without the tests would
# leave that folder's test programs behind, older than their sources), or in
# the folder VIEWER_RUN_BUILD_DIR names. The manual page and the changelog are
# made there too, so that `cmake --install build-run` works.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${VIEWER_RUN_BUILD_DIR:-build-run}"
scripts/deps.sh build
cmake --preset run -B "$build" >/dev/null
cmake --build "$build" --target viewer gzipped_documents -j "$(nproc)"
exec "$build/viewer" "$@"
