#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: unit and GL
# tests in a real Mesa context, and end-to-end tests that drive the program
# under their own X servers; then runs the benchmarks and the fuzzer briefly,
# and the whole suite once more under AddressSanitizer and UBSan. Without a
# display, GL work runs under xvfb-run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"


echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WARNINGS_AS_ERRORS=ON \
  -DVIEWER_BUILD_TESTS=ON -DVIEWER_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j "$jobs"

echo "== tests"
scripts/with-display.sh ctest --test-dir build --output-on-failure -j "$jobs"

echo "== benchmarks (smoke: each case briefly, no figure asserted)"
bench/smoke.sh build

echo "== fuzzing (brief, fixed seed)"
fuzz/run.sh 30

echo "== the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/test-sanitized.sh
