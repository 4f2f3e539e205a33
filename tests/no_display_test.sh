#!/bin/sh
# Without an X11 display the program says so in one line and fails, without
# Qt's abort: DISPLAY unset, DISPLAY naming a server that is not there, and
# DISPLAY naming a server that takes the connection and never answers.
set -u
exe=$1
status=0
# check WHAT PATTERN COMMAND...: one line that matches PATTERN, and exit code 1.
check() {
  what=$1
  pattern=$2
  shift 2
  # A program that hangs is ended, and fails the check.
  out=$(timeout -s KILL 60 "$@" 2>&1)
  rc=$?
  lines=$(printf '%s\n' "$out" | wc -l)
  if [ "$rc" -eq 1 ] && [ "$lines" -eq 1 ] && printf '%s' "$out" | grep -q "needs an X11 display.*$pattern"; then
    echo "ok   $what"
  else
    echo "FAIL $what: exit $rc, output: $out"
    status=1
  fi
}
check "DISPLAY unset" "DISPLAY is not set" env -u DISPLAY -u WAYLAND_DISPLAY "$exe"
check "no X server at DISPLAY" "cannot be opened" env -u WAYLAND_DISPLAY DISPLAY=:9876 "$exe"
check "a Wayland session without XWayland" "XWayland" env -u DISPLAY WAYLAND_DISPLAY=wayland-0 "$exe"

# A display on 127.0.0.1 that accepts connections and never says a word. It
# prints its display number once it listens.
numbers=$(mktemp)
/usr/bin/python3 -c '
import socket
for number in range(90, 190):
    server = socket.socket()
    try:
        server.bind(("127.0.0.1", 6000 + number))
        break
    except OSError:
        server.close()
server.listen()
print(number, flush=True)
held = []
while True:
    held.append(server.accept()[0])
' >"$numbers" &
silent=$!
while [ ! -s "$numbers" ] && kill -0 "$silent" 2>/dev/null; do sleep 0.05; done
check "a display that never answers" "does not answer" env -u WAYLAND_DISPLAY DISPLAY="127.0.0.1:$(cat "$numbers")" "$exe"
kill "$silent"
rm -f "$numbers"
exit $status
