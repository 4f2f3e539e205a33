#!/bin/sh
# Installs what is missing, builds kelvaro with its tests and runs every test:
# the headless ones directly, the window and playback ones on a virtual X server.
# Every peer the tests talk to (HTTP and RTSP streams) is started by the tests
# themselves on 127.0.0.1.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
./scripts/build.sh
./scripts/with-xvfb.sh ctest --test-dir build --output-on-failure --timeout 600
