#!/usr/bin/env bash
# Builds everything with warnings as errors, with clang (build-clang/) and with
# GCC, and runs every test with CTest in GCC's plain build (build/) and in the
# one built with AddressSanitizer and UBSan (build-sanitize/), with a brief
# fuzzing run between the two. CTest owns each test's environment, display and
# timeout: `ctest --test-dir build` alone reproduces any step. Exits non-zero
# on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"

# build DIR [CMAKE OPTIONS...]: everything, tests and benchmarks included
build() {
  local build="$1"
  shift
  echo "== build ($build)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WARNINGS_AS_ERRORS=ON \
    -DVIEWER_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
}

# build_and_test DIR [CMAKE OPTIONS...]
build_and_test() {
  build "$@"
  echo "== tests ($1)"
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

# The suite runs on GCC's build, Debian's own compiler and the one its package
# and the sanitized run use; clang's build only has to compile without a
# warning (its libFuzzer runs below).
build build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVIEWER_BUILD_BENCHMARKS=ON
build_and_test build -DVIEWER_BUILD_BENCHMARKS=ON

echo "== fuzzing (brief, fixed seed)"
fuzz/run.sh 30

build_and_test build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_BUILD_BENCHMARKS=OFF
