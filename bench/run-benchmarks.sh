#!/bin/bash
# Measures kelvaro against baselines and prints a table of medians:
#   1. start-up: process start -> splash window mapped, against a minimal Qt
#      program showing the same frameless 380x640 window (bench_map_watch
#      times both from the X server's MapNotify)
#   2. zap: channel chosen -> first frame, the playback window opened afresh
#      each time, against the mpv command line from process start to its
#      first frame, with the same video and audio outputs and window size
#   3. CPU while playing, over a whole cycle of the notice line, with the X
#      server's share: the program and the mpv command line play at the same
#      time, each on an X server of its own
#   4. resident memory while playing: the whole program, driven from its
#      splash window to a playing channel, against the mpv command line; and
#      the player window alone against the mpv command line playing beside it
#   5. resident memory over a long zapping session (bench_zap_memory)
# Every figure but 5 is a median of RUNS runs (default 7) that alternate
# between kelvaro and its baseline; one untimed pair goes first for 1 and 2.
# ZAP_OPENINGS (default 500) sets the length of 5; 0 leaves it out.
# Runs on a virtual X server of its own and, as on a desktop, with a D-Bus
# session bus of its own: without one, every Qt program tries to launch a bus
# when it first reports to the accessibility bus (a fork and an exec), which
# falls before the first window is mapped in one program and after it in
# another. Every stream comes from a local HTTP server on 127.0.0.1 serving a
# file made here with ffmpeg.
# Build first: scripts/build.sh. Packages: scripts/install-deps.sh test.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

if [ -z "${KELVARO_BENCH_ON_XVFB:-}" ]; then
  export KELVARO_BENCH_ON_XVFB=1
  exec ./scripts/with-xvfb.sh bench/run-benchmarks.sh "$@"
fi

RUNS=${RUNS:-7}
ZAP_OPENINGS=${ZAP_OPENINGS:-500}
KELVARO=build/kelvaro
FIRST_FRAME=build/bench/bench_first_frame
ZAP_MEMORY=build/bench/bench_zap_memory
MAP_WATCH=build/bench/bench_map_watch
MINIMAL=build/bench/bench_minimal_qt
PY=/usr/bin/python3
# The notice line moves 1 px every 10 ms over its 1464 px and the window's 1140 px.
LINE_CYCLE_MS=26040
SETTLE_S=2          # playback settles before CPU is counted
RSS_PLAY_S=5        # playback before resident memory is read
IDLE_S=5            # channel window idling, per run
# The command line with what the embedded player sets that changes mpv's work:
# no configuration or user scripts, no ytdl hook, the X11 video output into a
# 1140x680 picture filled edge to edge, and the same audio outputs in the same
# order.
MPV_OPTIONS=(--no-config --load-scripts=no --ytdl=no --vo=x11 '--ao=pipewire,pulse,alsa,null'
  --geometry=1140x680+50+50 --no-keepaspect)

step="preparation"
WORK=$(mktemp -d -t kelvaro-bench.XXXXXX)
# What this script has started and stops when it ends.
server_pid=""
bus_pid=""
zapper_pid=""
wrappers=()  # scripts/with-xvfb.sh running a player on an X server of its own

# Stops the program that scripts/with-xvfb.sh WRAPPER runs, and with it the wrapper and its X server.
stop_wrapped() {
  local pid
  for pid in $(ps -o pid=,comm= --ppid "$1" | awk '$2 != "Xvfb" { print $1 }'); do kill "$pid" 2>/dev/null || true; done
  wait "$1" 2>/dev/null || true
}

cleanup() {
  local rc=$? pid
  for pid in "${wrappers[@]}"; do stop_wrapped "$pid"; done
  for pid in $zapper_pid $server_pid $bus_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
  [ "$rc" -eq 0 ] || echo "run-benchmarks: FAILED during: $step" >&2
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "run-benchmarks: $*" >&2
  exit 1
}

# Times as integer microseconds and figures as fixed-point text only: nothing
# is ever printed in exponent notation.
now_us() {
  local t=$EPOCHREALTIME
  echo "${t//[!0-9]/}"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
kb_to_mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# utime + stime of every thread of a process, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "process $1 ended while it was measured"
  stat=${stat##*) }  # fields from the state (the 3rd) on; the name may hold blanks
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

vmrss_kb() {
  awk '$1 == "VmRSS:" { print $2; found = 1 } END { exit !found }' "/proc/$1/status" 2>/dev/null ||
    die "process $1 ended while it was measured"
}

# Clock ticks over microseconds as % of one core.
cpu_percent() { awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v us="$2" 'BEGIN { printf "%.1f", t / hz / us * 1e6 * 100 }'; }

# Waits until FILE has a line matching PATTERN, for at most SECONDS, while process PID lives.
wait_for_line() {
  local file=$1 pattern=$2 seconds=$3 pid=$4 deadline
  deadline=$(($(now_us) + seconds * 1000000))
  until grep -q -- "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { tail -n 20 "$file" >&2; die "process $pid ended before printing '$pattern'"; }
    [ "$(now_us)" -lt "$deadline" ] || die "no '$pattern' in $file within $seconds s"
    sleep 0.05
  done
}

# The value of KEY=VALUE in FILE, or death.
figure() {
  local value
  value=$(sed -n "s/^$1=//p" "$2" | tail -n 1)
  [ -n "$value" ] || { cat "$2" >&2; die "no $1 in $2"; }
  echo "$value"
}

# What scripts/with-xvfb.sh WRAPPER runs: its X server (Xvfb) or the program on it (client).
child_of_wrapper() {
  local pid
  pid=$(ps -o pid=,comm= --ppid "$1" | awk -v role="$2" '($2 == "Xvfb") == (role == "Xvfb") { print $1; exit }')
  [ -n "$pid" ] || die "no $2 under process $1"
  echo "$pid"
}

row() { printf '%-46s | %14s | %14s | %6s | %s\n' "$@"; }

# ---------------------------------------------------------------------------
for f in "$KELVARO" "$FIRST_FRAME" "$ZAP_MEMORY" "$MAP_WATCH" "$MINIMAL"; do
  [ -x "$f" ] || die "$f is missing: run scripts/build.sh first"
done
for tool in mpv ffmpeg xdotool import ps dbus-daemon "$PY"; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh test)"
done
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
[[ "$ZAP_OPENINGS" =~ ^[0-9]+$ ]] || die "ZAP_OPENINGS must be a number"
mkdir -p "$WORK/www" "$WORK/config"
export XDG_CONFIG_HOME="$WORK/config"  # default settings for every program started here

step="starting the session bus"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/bus" --print-address=1 >"$WORK/bus.log" 2>&1 &
bus_pid=$!
wait_for_line "$WORK/bus.log" "^unix:" 10 "$bus_pid"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.log")
export DBUS_SESSION_BUS_ADDRESS

step="making the test stream"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine -t 90 \
  -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -c:a aac -f mpegts "$WORK/www/stream.ts"

step="starting the HTTP server"
"$PY" -u -m http.server --bind 127.0.0.1 --directory "$WORK/www" 0 >"$WORK/http.log" 2>&1 &
server_pid=$!
wait_for_line "$WORK/http.log" "^Serving HTTP on 127.0.0.1 port " 10 "$server_pid"
port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$WORK/http.log")
URL="http://127.0.0.1:$port/stream.ts"
echo "stream: $URL (640x360 25 fps H.264 + AAC, MPEG-TS, 90 s); $RUNS runs; $(nproc) cores"
echo "mpv command line: mpv ${MPV_OPTIONS[*]} URL"

# ---------------------------------------------------------------------------
step="1. start-up"
echo
echo "== 1. process start -> splash window mapped (X server's MapNotify)"
: >"$WORK/start_k"
: >"$WORK/start_m"
for i in $(seq 0 "$RUNS"); do
  "$MAP_WATCH" 380x640 "$KELVARO" >"$WORK/map" 2>>"$WORK/map.log" || { tail "$WORK/map.log" >&2; die "kelvaro"; }
  k=$(figure mapped_ms "$WORK/map")
  "$MAP_WATCH" 380x640 "$MINIMAL" >"$WORK/map" 2>>"$WORK/map.log" || { tail "$WORK/map.log" >&2; die "minimal Qt"; }
  m=$(figure mapped_ms "$WORK/map")
  if [ "$i" -eq 0 ]; then
    echo "  warm-up: kelvaro $k ms, minimal Qt $m ms (not counted)"
  else
    echo "  run $i: kelvaro $k ms, minimal Qt $m ms"
    echo "$k" >>"$WORK/start_k"
    echo "$m" >>"$WORK/start_m"
  fi
done
start_k=$(median <"$WORK/start_k")
start_m=$(median <"$WORK/start_m")

# ---------------------------------------------------------------------------
step="2. zap -> first frame"
echo
echo "== 2. channel chosen -> first frame: playback window and player made anew (kelvaro),"
echo "      process start -> first frame (mpv command line)"
coproc ZAPPER { exec "$FIRST_FRAME" "$URL" --zap-per-line 2>"$WORK/zapper.log"; }
# shellcheck disable=SC2153  # set by coproc
zapper_pid=$ZAPPER_PID
zap_in=${ZAPPER[1]}
zap_out=${ZAPPER[0]}
: >"$WORK/zap_k"
: >"$WORK/zap_c"
for i in $(seq 0 "$RUNS"); do
  echo zap >&"$zap_in"
  read -r -t 30 answer <&"$zap_out" || { tail -n 20 "$WORK/zapper.log" >&2; die "bench_first_frame gave no answer"; }
  k=${answer#first_frame_ms=}
  [ "$k" != "$answer" ] || die "bench_first_frame answered: $answer"
  "$PY" bench/cli_mpv.py first-frame "$URL" "${MPV_OPTIONS[@]}" >"$WORK/cli" || die "cli_mpv.py failed"
  c=$(figure first_frame_ms "$WORK/cli")
  if [ "$i" -eq 0 ]; then
    echo "  warm-up: kelvaro $k ms, mpv command line $c ms (not counted)"
  else
    echo "  run $i: kelvaro $k ms, mpv command line $c ms"
    echo "$k" >>"$WORK/zap_k"
    echo "$c" >>"$WORK/zap_c"
  fi
done
exec {zap_in}>&-
wait "$zapper_pid" || { tail -n 20 "$WORK/zapper.log" >&2; die "bench_first_frame failed"; }
zapper_pid=""
zap_k=$(median <"$WORK/zap_k")
zap_c=$(median <"$WORK/zap_c")

# ---------------------------------------------------------------------------
step="3. CPU while playing"
echo
echo "== 3. CPU while playing, $LINE_CYCLE_MS ms (a whole cycle of the notice line), from ${SETTLE_S} s after"
echo "      the first frame; both play at once, each on an X server of its own, whose CPU is added"
: >"$WORK/cpu_k"
: >"$WORK/cpu_c"
: >"$WORK/rss_pk"
: >"$WORK/rss_pc"
for i in $(seq 1 "$RUNS"); do
  # Longer than the measurement: it is ended once that is over.
  ./scripts/with-xvfb.sh "$FIRST_FRAME" "$URL" --play-seconds 90 >"$WORK/play_k" 2>"$WORK/play_k.log" &
  k_wrap=$!
  ./scripts/with-xvfb.sh mpv "${MPV_OPTIONS[@]}" --msg-level=all=warn,cplayer=v "$URL" >"$WORK/play_c" 2>&1 &
  c_wrap=$!
  wrappers=("$k_wrap" "$c_wrap")
  wait_for_line "$WORK/play_k" "^playing$" 30 "$k_wrap"
  wait_for_line "$WORK/play_c" "playback restart complete" 30 "$c_wrap"
  k_pid=$(child_of_wrapper "$k_wrap" client)
  k_x=$(child_of_wrapper "$k_wrap" Xvfb)
  c_pid=$(child_of_wrapper "$c_wrap" client)
  c_x=$(child_of_wrapper "$c_wrap" Xvfb)
  sleep "$SETTLE_S"

  t0=$(now_us)
  k0=$(cpu_ticks "$k_pid"); kx0=$(cpu_ticks "$k_x"); c0=$(cpu_ticks "$c_pid"); cx0=$(cpu_ticks "$c_x")
  sleep "$((LINE_CYCLE_MS / 1000)).$(printf '%03d' $((LINE_CYCLE_MS % 1000)))"
  k1=$(cpu_ticks "$k_pid"); kx1=$(cpu_ticks "$k_x"); c1=$(cpu_ticks "$c_pid"); cx1=$(cpu_ticks "$c_x")
  t1=$(now_us)
  rss_k=$(vmrss_kb "$k_pid")
  rss_c=$(vmrss_kb "$c_pid")

  stop_wrapped "$k_wrap"
  stop_wrapped "$c_wrap"
  wrappers=()

  us=$((t1 - t0))
  k_own=$(cpu_percent $((k1 - k0)) "$us"); k_srv=$(cpu_percent $((kx1 - kx0)) "$us")
  c_own=$(cpu_percent $((c1 - c0)) "$us"); c_srv=$(cpu_percent $((cx1 - cx0)) "$us")
  k_all=$(cpu_percent $((k1 - k0 + kx1 - kx0)) "$us")
  c_all=$(cpu_percent $((c1 - c0 + cx1 - cx0)) "$us")
  echo "  run $i: kelvaro $k_all % ($k_own + X server $k_srv), mpv command line $c_all % ($c_own + X server $c_srv)" \
    "of one core; resident kelvaro $(kb_to_mb "$rss_k") MB, mpv $(kb_to_mb "$rss_c") MB"
  echo "$k_all" >>"$WORK/cpu_k"
  echo "$c_all" >>"$WORK/cpu_c"
  echo "$rss_k" >>"$WORK/rss_pk"
  echo "$rss_c" >>"$WORK/rss_pc"
done
cpu_k=$(median <"$WORK/cpu_k")
cpu_c=$(median <"$WORK/cpu_c")
rss_pk=$(median <"$WORK/rss_pk")
rss_pc=$(median <"$WORK/rss_pc")

# ---------------------------------------------------------------------------
step="4. the whole program playing"
echo
echo "== 4. resident memory ${RSS_PLAY_S} s into playback: the whole program, started and driven to a"
echo "      channel as a user does, and the mpv command line; kelvaro's CPU idling in the channel window"
: >"$WORK/rss_k"
: >"$WORK/rss_c"
: >"$WORK/idle_k"
for i in $(seq 1 "$RUNS"); do
  "$PY" bench/whole_program.py "$KELVARO" "$URL" "$IDLE_S" "$RSS_PLAY_S" >"$WORK/whole" || die "whole_program.py failed"
  k=$(figure vmrss_kb "$WORK/whole")
  idle=$(figure idle_cpu_percent "$WORK/whole")
  "$PY" bench/cli_mpv.py vmrss "$RSS_PLAY_S" "$URL" "${MPV_OPTIONS[@]}" >"$WORK/cli" || die "cli_mpv.py failed"
  c=$(figure vmrss_kb "$WORK/cli")
  echo "  run $i: kelvaro $(kb_to_mb "$k") MB, mpv command line $(kb_to_mb "$c") MB; kelvaro idle $idle % of one core"
  echo "$k" >>"$WORK/rss_k"
  echo "$c" >>"$WORK/rss_c"
  echo "$idle" >>"$WORK/idle_k"
done
rss_k=$(median <"$WORK/rss_k")
rss_c=$(median <"$WORK/rss_c")
idle_k=$(median <"$WORK/idle_k")

# ---------------------------------------------------------------------------
if [ "$ZAP_OPENINGS" -gt 0 ]; then
  step="5. memory over $ZAP_OPENINGS zaps"
  echo
  echo "== 5. resident memory over $ZAP_OPENINGS zaps (open the playback window, first frame, close it)"
  "$ZAP_MEMORY" "$URL" "$ZAP_OPENINGS" >"$WORK/zap_memory" 2>"$WORK/zap_memory.log" ||
    { tail -n 20 "$WORK/zap_memory.log" >&2; die "bench_zap_memory failed"; }
  while read -r openings rss; do
    printf '  %5s openings: %8s MB\n' "${openings#openings=}" "$(kb_to_mb "${rss#vmrss_kb=}")"
  done <"$WORK/zap_memory"
  zap_rss_first=$(sed -n '1s/.*vmrss_kb=//p' "$WORK/zap_memory")
  zap_rss_last=$(sed -n '$s/.*vmrss_kb=//p' "$WORK/zap_memory")
fi

# ---------------------------------------------------------------------------
step="summary"
echo
echo "== medians of $RUNS runs"
row "measure" "kelvaro" "baseline" "ratio" "goal"
row "1. process start -> splash mapped" "$start_k ms" "$start_m ms" "$(ratio "$start_k" "$start_m")" "<= 1.3 (minimal Qt)"
row "2. channel chosen -> first frame" "$zap_k ms" "$zap_c ms" "$(ratio "$zap_k" "$zap_c")" "<= 1.0 (mpv cli, from process start)"
row "3. CPU playing, with its X server" "$cpu_k %" "$cpu_c %" "$(ratio "$cpu_k" "$cpu_c")" "<= 1.05 (mpv cli, % of one core)"
row "4. resident memory playing, whole program" "$(kb_to_mb "$rss_k") MB" "$(kb_to_mb "$rss_c") MB" \
  "$(ratio "$rss_k" "$rss_c")" "<= 1.2 (mpv cli)"
row "   resident memory playing, player window only" "$(kb_to_mb "$rss_pk") MB" "$(kb_to_mb "$rss_pc") MB" \
  "$(ratio "$rss_pk" "$rss_pc")" "(bench_first_frame, in 3.)"
row "   CPU idling in the channel window" "$idle_k %" "-" "-" "(% of one core)"
if [ "$ZAP_OPENINGS" -gt 0 ]; then
  row "5. resident memory after $ZAP_OPENINGS zaps" "$(kb_to_mb "$zap_rss_last") MB" "$(kb_to_mb "$zap_rss_first") MB" \
    "$(ratio "$zap_rss_last" "$zap_rss_first")" "(baseline: before the first zap)"
fi
