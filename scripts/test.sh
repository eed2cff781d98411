#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test with CTest, in
# the plain build (build/) and in the one built with AddressSanitizer and
# UBSan (build-sanitize/), with a brief fuzzing run between the two. CTest owns
# each test's environment, display and timeout: `ctest --test-dir build` alone
# reproduces any step. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"

# build_and_test DIR [CMAKE OPTIONS...]
build_and_test() {
  local build="$1"
  shift
  echo "== build ($build)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WARNINGS_AS_ERRORS=ON \
    -DVIEWER_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== tests ($build)"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

build_and_test build -DVIEWER_BUILD_BENCHMARKS=ON

echo "== fuzzing (brief, fixed seed)"
fuzz/run.sh 30

build_and_test build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_BUILD_BENCHMARKS=OFF
