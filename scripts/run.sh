#!/bin/sh
# Installs what building and running need where it is missing (through sudo
# when run as a normal user), builds kelvaro without its tests and starts it
# as the user who typed the command, with that user's settings, display and
# sound. Started again later without the package check: ./build/kelvaro
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  echo "run.sh: started through sudo, so kelvaro runs as root, with root's settings;" \
    "run ./scripts/run.sh as yourself to run it as $SUDO_USER" >&2
fi
./scripts/install-deps.sh run
KELVARO_TESTS=OFF ./scripts/build.sh
exec ./build/kelvaro
