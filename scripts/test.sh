#!/usr/bin/env bash
# Builds everything with warnings as errors with GCC, checks that clang
# compiles every unit without a warning (build-clang/, compiled, not linked),
# runs clang-tidy over the program's sources (with GCC's build's compile
# commands), and runs every test with CTest in GCC's plain build (build/) and in
# the one built with AddressSanitizer and UBSan (build-sanitize/), with a brief
# fuzzing run between the two. CTest owns each test's environment, display and
# timeout: `ctest --test-dir build` alone reproduces any step. Exits non-zero
# on the first failure.
#
# Every build made here, and every build a test makes, goes through ccache:
# CMake reads its compiler launcher from the environment. The cache is keyed
# on paths relative to the clone, so that a second clone elsewhere reuses it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"

export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Where the cache is, named once: the sanitized run below has a HOME of no use.
CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}"
export CCACHE_DIR
# Precompiled headers are made in the same run as the units that use them.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# configure DIR [CMAKE OPTIONS...]: everything, tests and benchmarks included
configure() {
  local build="$1"
  shift
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WARNINGS_AS_ERRORS=ON \
    -DVIEWER_BUILD_TESTS=ON "$@" >/dev/null
}

# build DIR [CMAKE OPTIONS...]
build() {
  echo "== build ($1)"
  configure "$@"
  cmake --build "$1" -j "$jobs"
}

# compile_check DIR [CMAKE OPTIONS...]: every unit of the build compiled by its
# own command with -fsyntax-only, in parallel: that compiler's warnings, as
# errors, with no code generated and nothing linked. What the units include
# that the build makes, the Wayland protocol's code and the precompiled
# headers, is made first.
compile_check() {
  echo "== compile check ($1)"
  configure "$@"
  cmake --build "$1" --target viewer_generated_sources >/dev/null
  cmake --build "$1/tests" --target cmake_pch.hxx.pch >/dev/null
  jq -r '.[] | select(.file | endswith("cmake_pch.hxx.cxx") | not)
         | "cd \(.directory | @sh) && \(.command) -fsyntax-only"' "$1/compile_commands.json" |
    xargs -d '\n' -n 1 -P "$jobs" sh -c
}

# run_tests DIR
run_tests() {
  echo "== tests ($1)"
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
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
# and the sanitized run use; clang only has to compile every unit without a
# warning (its libFuzzer build links the program below).
compile_check build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVIEWER_BUILD_BENCHMARKS=ON
build build -DVIEWER_BUILD_BENCHMARKS=ON
tidy build

# The plain run has a HOME and a TMPDIR of its own, both empty, and a test
# that passes leaves nothing in either. (A failing test keeps its files there
# for a look: the two folders are then left where mktemp put them.)
scratch_home="$(mktemp -d)"
scratch_tmp="$(mktemp -d)"
HOME="$scratch_home" TMPDIR="$scratch_tmp" run_tests build
left="$(find "$scratch_home" "$scratch_tmp" -mindepth 1 -maxdepth 1)"
if [ -n "$left" ]; then
  echo "The tests left files behind in HOME or TMPDIR:" >&2
  echo "$left" >&2
  exit 1
fi
rmdir "$scratch_home" "$scratch_tmp"

echo "== fuzzing (brief, fixed seed)"
fuzz/run.sh 30

# The sanitized run is made in a packager's environment, as debhelper 13 makes
# it: XDG_RUNTIME_DIR a private 0700 folder, HOME a folder that does not exist.
# No test may depend on what it inherits there.
build build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_BUILD_BENCHMARKS=OFF
packager_runtime="$(mktemp -d)"
trap 'rm -rf "$packager_runtime"' EXIT
chmod 700 "$packager_runtime"
XDG_RUNTIME_DIR="$packager_runtime" HOME="$packager_runtime/no-such-home" run_tests build-sanitize
