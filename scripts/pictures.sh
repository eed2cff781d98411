#!/usr/bin/env bash
# Makes every picture of the README and of docs/READING.md into docs/: the
# solar system and the teapot (tools/readme_pictures.cpp, which drives the
# built viewer), the model's points (tools/model_points_picture.cpp, the
# viewer's own units drawing the scene no key selects) and the diagrams
# (docs/*.dot, with Graphviz); and the icons in packaging/ (tools/make_icons.cpp, from the
# teapot picture). Builds the programs first, in BUILD (default build/).
# Unchanged code makes unchanged files. Exits non-zero on any failure.
#   scripts/pictures.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

scripts/deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target readme_pictures model_points_picture make_icons

"$build/tools/readme_pictures" docs
# The installed viewer's icons are cut from the teapot picture.
"$build/tools/make_icons"
# Without DISPLAY it draws on an Xvfb of its own, as readme_pictures does, so
# the pixels are Mesa's whatever desktop the script runs on.
env -u DISPLAY -u WAYLAND_DISPLAY "$build/tools/model_points_picture" docs

for diagram in docs/*.dot; do
  dot -Tpng "$diagram" -o "${diagram%.dot}.png"
  echo "wrote ${diagram%.dot}.png"
done
