#!/bin/sh
# Installs what is missing, builds kelvaro and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
KELVARO_TESTS=OFF ./scripts/build.sh
exec ./build/kelvaro
