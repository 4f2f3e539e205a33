#!/bin/sh
# Runs the tests of one build folder on a fresh virtual X server; further
# arguments go to ctest (such as -R NAME for some of them).
#   scripts/run-tests.sh [BUILD_DIR [CTEST_ARGS...]]      (default build)
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
exec ./scripts/with-xvfb.sh ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"
