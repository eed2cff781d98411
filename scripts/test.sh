#!/usr/bin/env bash
# The test command. Builds and tests the two builds of CMakePresets.json, each
# with the steps of one workflow: ci-gcc (build/, GCC, Debian's compiler, with
# the benchmarks) and ci-sanitize (build-sanitize/, clang with AddressSanitizer
# and UBSan). Checks the commit messages, the C++ format and the shell scripts
# before them, and a brief fuzzing run between them; the ci-gcc build runs
# clang-tidy on the program's units. Exits non-zero on the first failure.
#
# `cmake --workflow --preset ci-gcc` alone reproduces the first build and its
# tests, `ctest --preset ci-gcc` (or `ctest --test-dir build`) its tests.
# CMAKE_GENERATOR chooses the generator (Unix Makefiles unless set; Ninja
# works too), as it does for every CMake command.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
# A workflow of CMakePresets.json, step by step: its tests run
# CTEST_PARALLEL_LEVEL at a time, where the test preset's own fixed number of
# jobs would override that variable.
workflow() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1" -j "$CTEST_PARALLEL_LEVEL"
}
# Where the compiler cache is, named once: the sanitized run below has a HOME
# of no use.
CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}"
export CCACHE_DIR

phase() {
  echo "== $1 ($(date +%T))"
}

# gitlint (.gitlint) over every commit since the latest tag, or, with none,
# since a76f9dc, the last one made before the form held. A shallow clone that
# ends after that commit has only later ones: all of them are checked. git and
# gitlint (through git) read a checkout owned by another user too (as root in
# CI, say).
phase "commit messages"
in_checkout() {
  GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$PWD" "$@"
}
if in_checkout git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  base="$(in_checkout git describe --tags --abbrev=0 2>/dev/null || echo a76f9dc)"
  range="$base..HEAD"
  if ! in_checkout git rev-parse -q --verify "$base^{commit}" >/dev/null &&
    [ "$(in_checkout git rev-parse --is-shallow-repository)" = true ]; then
    echo "shallow clone without $base: checking every commit it has"
    range=HEAD
  fi
  in_checkout gitlint --commits "$range"
else
  echo "not a git checkout: no commit messages to check"
fi

# clang-format (.clang-format at the root) over every C and C++ file of the
# program, the tests, the tools, the benchmarks and the fuzz target; any line
# it would change fails.
phase "clang-format"
clang-format --version
find app events scene render lighting loading tests tools bench fuzz -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run --Werror

# The shell scripts, through shellcheck (.shellcheckrc) at its default
# severity, style: any finding fails, info notes too, for an unquoted
# expansion (SC2086) is one.
phase "shellcheck"
shellcheck scripts/*.sh fuzz/run.sh .ci/run

# The plain run has a HOME and a TMPDIR of its own, both empty, and a test
# that passes leaves nothing in either. (A failing test keeps its files there
# for a look: the two folders are then left where mktemp put them.)
phase "GCC build and tests (build)"
# Its findings depend on the version: 14 on Debian 12, 19 on 13.
clang-tidy --version | sed -n 's/^ *\(.*LLVM version .*\)$/checking with clang-tidy: \1/p'
scratch_home="$(mktemp -d)"
scratch_tmp="$(mktemp -d)"
HOME="$scratch_home" TMPDIR="$scratch_tmp" workflow ci-gcc
left="$(find "$scratch_home" "$scratch_tmp" -mindepth 1 -maxdepth 1)"
if [ -n "$left" ]; then
  echo "The tests left files behind in HOME or TMPDIR:" >&2
  echo "$left" >&2
  exit 1
fi
rmdir "$scratch_home" "$scratch_tmp"

phase "fuzzing (brief, fixed seed)"
fuzz/run.sh 30

# The sanitized run is made in a packager's environment, as debhelper 13 makes
# it: XDG_RUNTIME_DIR a private 0700 folder, HOME a folder that does not exist.
# No test may depend on what it inherits there.
phase "clang sanitized build and tests (build-sanitize)"
packager_runtime="$(mktemp -d)"
trap 'rm -rf "$packager_runtime"' EXIT
chmod 700 "$packager_runtime"
XDG_RUNTIME_DIR="$packager_runtime" HOME="$packager_runtime/no-such-home" \
  workflow ci-sanitize
phase "done"
