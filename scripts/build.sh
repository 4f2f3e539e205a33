#!/bin/sh
# Configures and builds kelvaro into build/ (tests included unless KELVARO_TESTS=OFF).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS="${KELVARO_TESTS:-ON}" >/dev/null
cmake --build build -j"$(nproc)"
