#!/bin/sh
# Runs a command on a fresh virtual X server (1600x1200, 24-bit), then stops the server.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -eu
dfile=$(mktemp)
# Qt and the sound libraries keep their runtime files here, not in /tmp.
runtime=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$dfile" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -f "$dfile"; rm -rf "$runtime"' EXIT INT TERM
for _ in $(seq 1 100); do
  [ -s "$dfile" ] && break
  sleep 0.1
done
[ -s "$dfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$dfile")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
XDG_RUNTIME_DIR=$runtime
export XDG_RUNTIME_DIR
unset WAYLAND_DISPLAY
"$@"
