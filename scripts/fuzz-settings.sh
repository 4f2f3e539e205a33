#!/bin/sh
# Fuzzes the settings readers for a long run: builds the fuzz target with clang
# into build-fuzz/ and runs it for SECONDS (default 3600) over CORPUS (default
# build-fuzz/corpus, seeded from fuzz/corpus and growing from run to run; the
# repository's seeds are never written to). Inputs that crash the readers are
# kept as build-fuzz/crash-*; the exit status is non-zero after a crash.
#   usage: scripts/fuzz-settings.sh [SECONDS [CORPUS]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
build="$root/build-fuzz"
corpus=${2:-"$build/corpus"}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz-settings: no clang++ (scripts/install-deps.sh test installs it)" >&2
  exit 2
fi
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target settings_fuzzer

mkdir -p "$corpus"
cp -n "$root"/fuzz/corpus/* "$corpus"/
# Lines of up to 8 KiB are taken and longer ones refused: inputs must reach past that.
"$build/fuzz/settings_fuzzer" -max_total_time="$seconds" -max_len=20000 -timeout=10 \
  -dict="$root/fuzz/settings.dict" -artifact_prefix="$build/" "$corpus"
