#!/bin/sh
# Runs every test of one build folder on a fresh virtual X server.
#   scripts/run-tests.sh [BUILD_DIR]      (default build)
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizer-suppressions.txt:print_suppressions=0"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS ASAN_OPTIONS UBSAN_OPTIONS
exec ./scripts/with-xvfb.sh ctest --test-dir "$dir" --output-on-failure --timeout 600
