#!/bin/sh
# Configures and builds kelvaro (tests included unless KELVARO_TESTS=OFF).
#   scripts/build.sh             into build/
#   scripts/build.sh sanitized   into build-sanitized/, under AddressSanitizer and UBSan
# The build runs on every core unless CMAKE_BUILD_PARALLEL_LEVEL says how many.
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") dir=build; extra="" ;;
  sanitized) dir=build-sanitized; extra="-DKELVARO_SANITIZE=ON" ;;
  *) echo "usage: $0 [sanitized]" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS="${KELVARO_TESTS:-ON}" $extra >/dev/null
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
