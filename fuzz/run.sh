#!/usr/bin/env bash
# Fuzzes the model loading path: load_model_fuzzer writes each input as a .3ds
# file, loads it through WrapperAssimp and draws it with drawScene in a real GL
# context.
#
#   fuzz/run.sh [SECONDS [RUNS]]   replays fuzz/regressions, then fuzzes a scratch
#                                  copy of fuzz/corpus for at most SECONDS (default
#                                  60) and RUNS inputs (default 2000, -1: no bound)
#   fuzz/run.sh --replay FILE...   runs the target once on each file
#
# FUZZ_SEED (default 1) fixes libFuzzer's seed: a run bounded by RUNS tries the
# same inputs every time, and one cut short by SECONDS tries the first of them.
# FUZZ_ARGS adds libFuzzer options (e.g. "-fork=8 -ignore_crashes=1");
# FUZZ_BUILD_DIR is the build directory (default build-fuzz). Without DISPLAY the
# target runs under xvfb-run. Exits non-zero when an input crashes, leaks or
# hangs; that input is kept under the build directory's fuzz-artifacts/.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
root="$PWD"

build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
artifacts="$build_dir/fuzz-artifacts"
fuzzer="$build_dir/fuzz/load_model_fuzzer"
read -r -a extra_args <<<"${FUZZ_ARGS:-}"


build() {
  scripts/deps.sh test
  # The fuzz preset of CMakePresets.json, in this build folder.
  cmake --preset fuzz -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target load_model_fuzzer -j "$(nproc)"
}

# Library leaks (Assimp's on rejected 3DS files would end every run at once) are
# suppressed by library name in the one suppressions file. Symbolised stacks make a report readable.
set_sanitizer_options() {
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
    ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
    export ASAN_SYMBOLIZER_PATH
  fi
}

# The first frame of the report that is neither the sanitizers' (their
# allocator and interceptors included) nor the C and C++ run-times' tells whose
# code failed. Only frames with a function name are read: an unsymbolised one
# names just the file it lies in, and the sanitizers' interceptors lie in the
# fuzzer's own binary.
say_whose_fault() {
  local frame
  frame="$(grep -E '^ *#[0-9]+ 0x[0-9a-f]+ in ' "$1" |
    grep -vE '__interceptor_|__asan|__sanitizer|__ubsan| in operator (new|delete)' |
    grep -vE ' in (malloc|calloc|realloc|free) |libc\.so|libc-start|libstdc\+\+' |
    head -n 1 || true)"
  [ -n "$frame" ] || return 0
  case "$frame" in
    *libassimp*) echo "== the failure is inside Assimp (not our code): $frame" ;;
    *"$root/"*) echo "== the failure is in our code: $frame" ;;
    *) echo "== top frame: $frame" ;;
  esac
}

run_target() {
  local log="$1"
  shift
  local status=0
  "$root/scripts/with-display.sh" "$fuzzer" "$@" 2>&1 | tee "$log" || status=$?
  if [ "$status" -ne 0 ]; then
    say_whose_fault "$log"
    echo "== failing input kept in $artifacts/ (replay: fuzz/run.sh --replay FILE)" >&2
  fi
  return "$status"
}

replay() {
  [ $# -gt 0 ] || return 0
  echo "== replaying $# input(s)"
  run_target "$artifacts/replay.log" -artifact_prefix="$artifacts/" "$@"
}

fuzz() {
  local seconds="$1" runs="$2"
  # A copy, so that what the run adds never reaches the committed corpus.
  mkdir "$scratch/corpus"
  cp -L fuzz/corpus/* "$scratch/corpus/"
  echo "== fuzzing for at most ${seconds}s and ${runs} runs (seed ${FUZZ_SEED:-1})"
  run_target "$artifacts/fuzz.log" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" \
    -runs="$runs" -timeout=25 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "${extra_args[@]}" "$scratch/corpus"
}

build
mkdir -p "$artifacts"
set_sanitizer_options
# The target's per-process input folders go here too: one that crashed never
# removes its own.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/viewer-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
# Mesa's shader cache stays in the build folder, not in the account's home.
case "$build_dir" in
  /*) export MESA_SHADER_CACHE_DIR="$build_dir/mesa-shader-cache" ;;
  *) export MESA_SHADER_CACHE_DIR="$root/$build_dir/mesa-shader-cache" ;;
esac

if [ "${1:-}" = "--replay" ]; then
  shift
  inputs=()
  for input in "$@"; do
    case "$input" in
      /*) inputs+=("$input") ;;
      *) inputs+=("$caller/$input") ;;
    esac
  done
  replay "${inputs[@]}"
  exit
fi

mapfile -t regressions < <(find fuzz/regressions -type f ! -name '*.md' | sort)
replay "${regressions[@]}"
fuzz "${1:-60}" "${2:-2000}"
