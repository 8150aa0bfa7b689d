#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs every suite, on
# a virtual display like ./check. CI runs it after ./check; locally: ./scripts/sanitize.sh
#
# Line tables (-g1) are enough for the sanitizers' stack traces and cost far less to compile
# than full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

./scripts/build.sh build-asan -DRATGAME_SANITIZE=ON -DRATGAME_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1
# The display and driver libraries keep some memory for the life of the process; that is theirs,
# not a leak of ours (scripts/lsan.supp names them).
# The leak checker's tracer reads each thread's dynamic TLS at exit, and with the software GL
# driver's threads it can read a stale entry and crash ("Tracer caught signal 11"), failing a
# windowed test that ran clean: a fault of the sanitizer runtime that comes and goes with the
# memory layout. Without tracking of __tls_get_addr it does not look there; that only takes
# roots away, so it can report more leaks, never hide one.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
  ./scripts/virtual_display.sh ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "sanitize: all tests passed"
