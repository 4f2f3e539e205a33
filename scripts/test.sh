#!/bin/sh
# Installs what is missing, builds kelvaro with its tests and runs every test on
# a virtual X server; then the same suite built under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fuzzing run of the settings readers.
# Every peer the tests talk to (streams, a mail
# server) is started by the tests themselves on 127.0.0.1.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
./scripts/build.sh
./scripts/run-tests.sh build
./scripts/build.sh sanitized
./scripts/run-tests.sh build-sanitized
./fuzz/run-short.sh
