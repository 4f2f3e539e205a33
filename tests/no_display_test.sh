#!/bin/sh
# Without an X11 display the program says so in one line and fails, without
# Qt's abort: DISPLAY unset, and DISPLAY naming a server that is not there.
set -u
exe=$1
status=0
check() {
  what=$1
  shift
  out=$("$@" 2>&1)
  rc=$?
  lines=$(printf '%s\n' "$out" | wc -l)
  if [ "$rc" -eq 1 ] && [ "$lines" -eq 1 ] && printf '%s' "$out" | grep -q "needs an X11 display"; then
    echo "ok   $what"
  else
    echo "FAIL $what: exit $rc, output: $out"
    status=1
  fi
}
check "DISPLAY unset" env -u DISPLAY -u WAYLAND_DISPLAY "$exe"
check "no X server at DISPLAY" env -u WAYLAND_DISPLAY DISPLAY=:9876 "$exe"
check "a Wayland session without XWayland" env -u DISPLAY WAYLAND_DISPLAY=wayland-0 "$exe"
exit $status
