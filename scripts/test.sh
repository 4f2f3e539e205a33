#!/bin/sh
# Installs what is missing (through sudo when run as a normal user), builds
# kelvaro with its tests and runs every test on a virtual X server; then the
# same suite built under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short fuzzing run of the settings readers. Every peer the tests talk to
# (streams, a mail server) is started by the tests themselves on 127.0.0.1.
#
# Every stage runs, also after one has failed; only a test stage whose build
# failed is skipped, and counts as failed. Each stage's output goes to its log
# in build/test-logs/, and a failing stage's output is shown whole. The end is
# a summary: each stage, passed or failed, its time and its log. The exit
# status is non-zero when any stage failed.
set -u
cd "$(dirname "$0")/.."
logs=$(pwd)/build/test-logs
mkdir -p "$logs"

summary=""
passed=" "
failed=""

# stage KEY LABEL BUILT_BY COMMAND...: runs COMMAND as the stage KEY, with its
# output in the stage's log. A test stage names the stage that built what it
# tests as BUILT_BY ("-" for none), and is skipped when that one failed.
stage() {
  key=$1 label=$2 built_by=$3
  shift 3
  log="$logs/$key.log"
  if [ "$built_by" != - ] && [ "${passed#* "$built_by" }" = "$passed" ]; then
    rm -f "$log"
    echo "== $label: skipped, its build failed"
    summary="$summary$(printf '  %-16s %-8s %s' "$label" skipped "(its build failed)")
"
    failed="${failed:+$failed, }$label"
    return
  fi
  echo "== $label ..."
  start=$(date +%s)
  if "$@" >"$log" 2>&1; then
    result=passed
    passed="$passed$key "
  else
    result=FAILED
    failed="${failed:+$failed, }$label"
    echo "== $label FAILED; its output (also in $log):"
    cat "$log"
  fi
  seconds=$(($(date +%s) - start))
  summary="$summary$(printf '  %-16s %-8s %3dm%02ds  %s' "$label" "$result" $((seconds / 60)) $((seconds % 60)) "$log")
"
}

stage install "install" - ./scripts/install-deps.sh test
stage build "build" - ./scripts/build.sh
stage tests "tests" build ./scripts/run-tests.sh build
stage sanitized-build "sanitized build" - ./scripts/build.sh sanitized
stage sanitized-tests "sanitized tests" sanitized-build ./scripts/run-tests.sh build-sanitized
stage fuzz "fuzz" - ./fuzz/run-short.sh

echo
echo "summary:"
printf '%s' "$summary"
if [ -n "$failed" ]; then
  echo "failed: $failed"
  exit 1
fi
echo "every stage passed"
