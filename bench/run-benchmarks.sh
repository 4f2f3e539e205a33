#!/bin/bash
# Measures kelvaro against baselines and prints the figures:
#   a. stream address -> first frame: the embedded player vs the mpv command line
#   b. CPU while a stream plays: the embedded player vs the mpv command line
#   c. start-up to the mapped splash window: kelvaro vs a minimal Qt program
#   d. CPU of kelvaro idling in the channel window after Enter
# Runs on its own virtual X server; every stream comes from a local HTTP server
# on 127.0.0.1 serving a file made here with ffmpeg. Build first: scripts/build.sh.
# RUNS (default 7) sets the number of runs of a, c.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

if [ -z "${KELVARO_BENCH_ON_XVFB:-}" ]; then
  export KELVARO_BENCH_ON_XVFB=1
  exec ./scripts/with-xvfb.sh bench/run-benchmarks.sh "$@"
fi

export LC_NUMERIC=C
RUNS=${RUNS:-7}
KELVARO=build/kelvaro
FIRST_FRAME=build/bench/bench_first_frame
MINIMAL=build/bench/bench_minimal_qt
PY=/usr/bin/python3
CLK_TCK=$(getconf CLK_TCK)
# The command line with the embedded player's video output and picture size.
MPV_CLI=(mpv --no-config --vo=x11 --ao=null --geometry=1140x680 --no-keepaspect)

step="preparation"
WORK=$(mktemp -d -t kelvaro-bench.XXXXXX)
server_pid=""
child_pid=""

cleanup() {
  local rc=$?
  [ -n "$child_pid" ] && kill "$child_pid" 2>/dev/null && wait "$child_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$WORK"
  if [ "$rc" -ne 0 ]; then
    echo "run-benchmarks: FAILED during: $step" >&2
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "run-benchmarks: $*" >&2
  exit 1
}

now() { echo "$EPOCHREALTIME"; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; if (NR % 2) printf "%.1f", v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# utime + stime of every thread of a process, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "process $1 ended while it was measured"
  stat=${stat##*) }  # fields from the state (the 3rd) on; the name may hold blanks
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

# CPU of a process over SECONDS, as % of one core.
cpu_percent() {
  local pid=$1 seconds=$2 c0 c1 t0 t1
  t0=$(now); c0=$(cpu_ticks "$pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); t1=$(now)
  awk -v c="$((c1 - c0))" -v hz="$CLK_TCK" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", c / hz / (b - a) * 100 }'
}

# Waits until FILE has a line matching PATTERN, while process PID lives.
wait_for_line() {
  local file=$1 pattern=$2 timeout=$3 pid=$4 deadline
  deadline=$(awk -v t="$(now)" -v d="$timeout" 'BEGIN { print t + d }')
  until grep -q -- "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { tail -n 20 "$file" >&2; die "process $pid ended before printing '$pattern'"; }
    awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' && die "no '$pattern' within $timeout s"
    sleep 0.05
  done
}

stop_child() {
  [ -n "$child_pid" ] || return 0
  kill "$child_pid" 2>/dev/null || true
  wait "$child_pid" 2>/dev/null || true
  child_pid=""
}

# Sets `elapsed` to the milliseconds from just before PROGRAM is started until
# it has a viewable top-level window (polled with xdotool as fast as it
# returns); then stops it.
startup_ms() {
  local t0 t1 deadline
  t0=$(now)
  "$@" >>"$WORK/startup.log" 2>&1 &
  child_pid=$!
  deadline=$(awk -v t="$t0" 'BEGIN { print t + 30 }')
  until xdotool search --onlyvisible --pid "$child_pid" >/dev/null 2>&1; do
    kill -0 "$child_pid" 2>/dev/null || die "$1 ended before showing a window"
    awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' && die "$1 showed no window within 30 s"
  done
  t1=$(now)
  stop_child
  elapsed=$(ms_between "$t0" "$t1")
}

# ---------------------------------------------------------------------------
for f in "$KELVARO" "$FIRST_FRAME" "$MINIMAL"; do
  [ -x "$f" ] || die "$f is missing: run scripts/build.sh first"
done
for tool in mpv ffmpeg xdotool "$PY"; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh)"
done
mkdir -p "$WORK/www" "$WORK/config"
export XDG_CONFIG_HOME="$WORK/config"  # kelvaro starts with default settings

step="making the test stream"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine -t 60 \
  -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -c:a aac -f mpegts "$WORK/www/stream.ts"

step="starting the HTTP server"
"$PY" -u -m http.server --bind 127.0.0.1 --directory "$WORK/www" 0 >"$WORK/http.log" 2>&1 &
server_pid=$!
wait_for_line "$WORK/http.log" "^Serving HTTP on 127.0.0.1 port " 10 "$server_pid"
port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$WORK/http.log")
URL="http://127.0.0.1:$port/stream.ts"
echo "stream: $URL (640x360 25 fps H.264 + AAC, MPEG-TS, 60 s); $RUNS runs; $(nproc) cores"

# ---------------------------------------------------------------------------
step="a. first frame (embedded)"
echo
echo "== a. first frame: address written -> first frame"
echo "embedded (bench_first_frame: $RUNS cold loads in one process, each in a new player window):"
"$FIRST_FRAME" "$URL" "$RUNS" 2>"$WORK/first_frame.log" | tee "$WORK/emb_ff" | sed 's/^/  /' ||
  { tail -n 20 "$WORK/first_frame.log" >&2; die "bench_first_frame failed"; }
emb_ff=$(sed -n 's/^embedded_first_frame_ms median=//p' "$WORK/emb_ff")
[ -n "$emb_ff" ] || die "bench_first_frame printed no figure"

step="a. first frame (mpv command line)"
echo "mpv command line, loadfile over IPC -> playback-restart (${MPV_CLI[*]}):"
"$PY" bench/cli_first_frame.py load "$RUNS" "$URL" "${MPV_CLI[@]:1}" | tee "$WORK/cli_load" | sed 's/^/  /'
cli_load=$(sed -n 's/^cli_load_first_frame_ms median=//p' "$WORK/cli_load")
echo "mpv command line, process start -> playback restart:"
"$PY" bench/cli_first_frame.py start "$RUNS" "$URL" "${MPV_CLI[@]:1}" | tee "$WORK/cli_start" | sed 's/^/  /'
cli_start=$(sed -n 's/^cli_start_first_frame_ms median=//p' "$WORK/cli_start")
if [ -z "$cli_load" ] || [ -z "$cli_start" ]; then die "cli_first_frame.py printed no figure"; fi
echo "ratio embedded/cli(load) = $(ratio "$emb_ff" "$cli_load")   embedded/cli(process start) = $(ratio "$emb_ff" "$cli_start")"

# ---------------------------------------------------------------------------
step="b. CPU while playing (embedded)"
echo
echo "== b. CPU while the stream plays (15 s, from 2 s after the first frame)"
"$FIRST_FRAME" "$URL" --play-seconds 20 >"$WORK/play.out" 2>"$WORK/play.log" &
child_pid=$!
wait_for_line "$WORK/play.out" "^playing$" 20 "$child_pid"
sleep 2
emb_cpu=$(cpu_percent "$child_pid" 15)
wait "$child_pid" || { tail -n 20 "$WORK/play.log" >&2; die "bench_first_frame --play-seconds failed"; }
child_pid=""
played=$(sed -n 's/^played time_pos=//p' "$WORK/play.out")
echo "embedded: $emb_cpu % of one core (position after 20 s: $played s)"

step="b. CPU while playing (mpv command line)"
"${MPV_CLI[@]}" --msg-level=all=warn,cplayer=v "$URL" >"$WORK/mpv_play.log" 2>&1 &
child_pid=$!
wait_for_line "$WORK/mpv_play.log" "playback restart complete" 20 "$child_pid"
sleep 2
cli_cpu=$(cpu_percent "$child_pid" 15)
stop_child
echo "mpv command line: $cli_cpu % of one core"

# ---------------------------------------------------------------------------
step="c. start-up"
echo
echo "== c. start-up: process start -> top-level window viewable"
: >"$WORK/start_k"; : >"$WORK/start_m"
for i in $(seq 1 "$RUNS"); do
  startup_ms "$KELVARO"; k=$elapsed
  startup_ms "$MINIMAL"; m=$elapsed
  echo "  run $i: kelvaro $k ms, minimal Qt $m ms"
  echo "$k" >>"$WORK/start_k"; echo "$m" >>"$WORK/start_m"
done
start_k=$(median <"$WORK/start_k")
start_m=$(median <"$WORK/start_m")
echo "kelvaro median=$start_k ms, minimal Qt median=$start_m ms, ratio kelvaro/minimal = $(ratio "$start_k" "$start_m")"

# ---------------------------------------------------------------------------
step="d. idle CPU after Enter"
echo
echo "== d. idle CPU in the channel window (30 s, from 2 s after Enter)"
"$KELVARO" >"$WORK/kelvaro.log" 2>&1 &
child_pid=$!
sleep 16
kill -0 "$child_pid" 2>/dev/null || die "kelvaro ended before Enter"
xdotool mousemove --sync $((50 + 192)) $((50 + 540)) click 1
sleep 2
xdotool search --onlyvisible --pid "$child_pid" --name '^Kelvaro' >/dev/null ||
  die "the channel window did not open after clicking Enter"
idle_cpu=$(cpu_percent "$child_pid" 30)
stop_child
echo "kelvaro idle: $idle_cpu % of one core"

# ---------------------------------------------------------------------------
step="summary"
echo
echo "== summary"
printf '%-44s %s\n' \
  "first frame, embedded (median)" "$emb_ff ms" \
  "first frame, mpv cli loadfile (median)" "$cli_load ms (ratio embedded/cli $(ratio "$emb_ff" "$cli_load"))" \
  "first frame, mpv cli process start (median)" "$cli_start ms (ratio embedded/cli $(ratio "$emb_ff" "$cli_start"))" \
  "CPU playing, embedded" "$emb_cpu % of one core" \
  "CPU playing, mpv cli" "$cli_cpu % of one core" \
  "start-up, kelvaro (median)" "$start_k ms" \
  "start-up, minimal Qt (median)" "$start_m ms (ratio kelvaro/minimal $(ratio "$start_k" "$start_m"))" \
  "idle CPU after Enter, kelvaro" "$idle_cpu % of one core"
