#!/usr/bin/env bash
# Builds everything with warnings as errors, with clang (build-clang/) and with
# GCC, runs clang-tidy over the program's sources (with GCC's build's compile
# commands), and runs every test with CTest in GCC's plain build (build/) and in
# the one built with AddressSanitizer and UBSan (build-sanitize/), with a brief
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

# run_tests DIR
run_tests() {
  echo "== tests ($1)"
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

# build_and_test DIR [CMAKE OPTIONS...]
build_and_test() {
  build "$@"
  run_tests "$1"
}

# tidy DIR: clang-tidy (.clang-tidy at the root) over the program's sources,
# each unit with its flags from DIR/compile_commands.json; any finding fails.
# The program's headers are checked through the units that include them.
# clang's count of the warnings it hid (system headers, checks turned off)
# goes unsaid.
tidy() {
  echo "== clang-tidy ($1)"
  printf '%s\n' app/*.cpp events/*.cpp scene/*.cpp render/*.cpp lighting/*.cpp loading/*.cpp |
    xargs -P "$jobs" -n 1 clang-tidy-14 -p "$1" --quiet 2>&1 |
    { grep -v '^[0-9]* warnings\? generated\.$' || true; }
}

# The suite runs on GCC's build, Debian's own compiler and the one its package
# and the sanitized run use; clang's build only has to compile without a
# warning (its libFuzzer runs below).
build build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVIEWER_BUILD_BENCHMARKS=ON
build build -DVIEWER_BUILD_BENCHMARKS=ON
tidy build
run_tests build

echo "== fuzzing (brief, fixed seed)"
fuzz/run.sh 30

build_and_test build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_BUILD_BENCHMARKS=OFF
