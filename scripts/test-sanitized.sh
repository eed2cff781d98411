#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize and runs the whole test suite there once: unit and GL tests,
# and the end-to-end tests, whose viewer is the sanitized one of that build.
# Any sanitizer report, in a test program or in a program a test starts, fails
# the run. Without a display, the GL tests run under xvfb-run.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/deps.sh test
jobs="$(nproc)"
build="$root/build-sanitize"
sanitizers="$root/tests/sanitizers"
reports="$build/sanitizer-reports"


echo "== sanitized build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_SANITIZE=ON \
  -DVIEWER_WARNINGS_AS_ERRORS=ON -DVIEWER_BUILD_TESTS=ON \
  -DVIEWER_BUILD_BENCHMARKS=OFF -DVIEWER_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
# Built here, not by CMake: only these runs use it, and only through LD_PRELOAD.
keep_loaded="$build/libkeep_libraries_loaded.so"
"${CC:-cc}" -shared -fPIC -O2 -Wall -Wextra -Wpedantic -Werror \
  -o "$keep_loaded" "$sanitizers/keep_libraries_loaded.c"

# Paths are absolute: the end-to-end tests start the viewer in scratch folders,
# and it inherits these variables with the rest of the environment.
#
# ASan and LSan write every report to $reports, one file per process, and any
# file there fails the run: a report cannot go unseen in a viewer that a test
# kills at its end, nor in one whose non-zero status a test expects anyway.
# Their exit status 86 marks a sanitizer's exit apart from a program's own.
# UBSan, a separate runtime under GCC, ignores log_path and reports on standard
# error; every check is fatal (-fno-sanitize-recover=all) and abort_on_error
# ends the process by SIGABRT, which fails even a test expecting an error status.
#
# verify_asan_link_order=0: the preloaded library comes before libasan; it
# defines dlclose alone, so it shadows none of ASan's interceptors.
# Suppressions are LSan's only: ASan's parser rejects "leak:" entries.
common="halt_on_error=1:print_stacktrace=1"
reported="$common:exitcode=86:log_path=$reports/report"
export ASAN_OPTIONS="$reported:detect_leaks=1:strict_string_checks=1:verify_asan_link_order=0"
export LSAN_OPTIONS="$reported:suppressions=$sanitizers/suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="$common:abort_on_error=1"
# Aborted programs leave no core files in the scratch folders.
ulimit -c 0
rm -rf "$reports"
mkdir -p "$reports"

echo "== sanitized tests"
status=0
scripts/with-display.sh env LD_PRELOAD="$keep_loaded" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?

if compgen -G "$reports/report.*" >/dev/null; then
  echo "== sanitizer reports" >&2
  for report in "$reports"/report.*; do
    echo "-- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
