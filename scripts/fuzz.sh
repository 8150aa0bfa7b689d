#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/) and runs each for SECONDS (60 unless told) on its seed corpus in
# fuzz/corpus/TARGET. New inputs go to build-fuzz/corpus/TARGET, crashes to build-fuzz/crashes/;
# any crash, leak or sanitizer report fails the script. CI runs it with 60 s a target.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 script_fuzz
#
# FUZZ_JOBS sets the build's parallel jobs (all cores unless told).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(content_fuzz script_fuzz sound_fuzz store_fuzz)
fi

# Only fuzzing needs clang and its fuzzer runtime, which comes in the package of clang's version.
./scripts/setup.sh clang
version=$(clang -dumpversion | cut -d. -f1)
./scripts/setup.sh "libclang-rt-${version}-dev"

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  # -O1 with line tables and without NDEBUG: fast enough to fuzz, with the internal checks on.
  CC=clang CXX=clang++ cmake -S . -B "$build" -DRATGAME_FUZZ=ON -DRATGAME_SANITIZE=ON \
    -DRATGAME_BENCH=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" >/dev/null
fi
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/crashes"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  # The longest input worth trying differs: scene files and WAV headers are bigger than scripts.
  case "$target" in
    content_fuzz) max_len=8192 ;;
    sound_fuzz) max_len=4096 ;;
    store_fuzz) max_len=16384 ;;
    *) max_len=2048 ;;
  esac
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz: $target failed after $runs runs (log: $log, inputs: $build/crashes/)"
    exit 1
  fi
  echo "fuzz: $target: $runs runs in ${seconds} s, no crash"
done
