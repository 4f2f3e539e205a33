#!/bin/sh
# A short fuzzing run of the settings readers (about 20 s) over a copy of the
# seed corpus in a temporary folder, so that the repository is left as it was.
# Exit status non-zero after a crash; the crashing input stays in build-fuzz/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-fuzz-corpus-XXXXXX")
trap 'rm -rf "$corpus"' EXIT
"$root/scripts/fuzz-settings.sh" "${1:-20}" "$corpus"
