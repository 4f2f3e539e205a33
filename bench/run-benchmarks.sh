#!/bin/bash
# Measures kelvaro against baselines and prints a table of medians:
#   1. start-up: process start -> splash window mapped, against a minimal Qt
#      program showing the same frameless 380x640 window (bench_map_watch
#      times both from the X server's MapNotify)
#   2. zap: channel chosen -> picture on the screen, the playback window
#      opened afresh each time with libmpv warm, against an idle mpv sent
#      loadfile over its IPC socket, once with its window kept open and once
#      with a window made per file (bench/zap_on_screen.py)
#   3. CPU while playing, over a whole cycle of the playback window's notice
#      line, with the X server's share: the program and mpv play at the same
#      time, each on an X server of its own; memory of the playback window
#      alone beside that mpv
#   4. the whole program, started and driven as a user drives it, beside an
#      idle mpv started at the same moment (bench/whole_program.py): the
#      channel window's CPU with the notice popup's advertisement line
#      scrolling and stopped, program and X server together; the first channel
#      after start-up -> picture on the screen; memory while playing
#   5. resident memory over a long zapping session (bench_zap_memory)
# mpv gets the options the program gives libmpv (read from
# ui/player/mpv_player.cpp), its video output, the same audio outputs, which
# the program chooses by what the machine offers, and the same 1140x680
# picture. Every picture is found on the screen by bench_picture_watch, the
# same way for every player.
# Every figure but 5 is a median of RUNS runs (default 7) that alternate
# between kelvaro and its baselines; one untimed round goes first for 1 and 2.
# RUNS=3 ZAP_OPENINGS=0 is a quick run of a few minutes.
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
PICTURE_WATCH=build/bench/bench_picture_watch
PY=/usr/bin/python3
# The notice line moves 1 px every 10 ms over its 1464 px and the window's 1140 px.
LINE_CYCLE_MS=26040
# The advertisement line: over its 384 px and the popup's 380 px.
AD_LINE_CYCLE_S=7.64
SETTLE_S=2          # playback settles before CPU is counted
RSS_PLAY_S=5        # playback before memory is read

# The audio outputs the program gives libmpv here (ui/player/audio_outputs.cpp):
# the sound servers whose sockets exist, ALSA where there are sound cards, null.
audio_outputs() {
  local list="" runtime=${XDG_RUNTIME_DIR:-} dir
  dir=${PIPEWIRE_RUNTIME_DIR:-$runtime}
  if [ -n "$dir" ] && [ -e "$dir/${PIPEWIRE_REMOTE:-pipewire-0}" ]; then list+="pipewire,"; fi
  dir=${PULSE_RUNTIME_PATH:-${runtime:+$runtime/pulse}}
  if [ -n "${PULSE_SERVER:-}" ] || { [ -n "$dir" ] && [ -e "$dir/native" ]; }; then list+="pulse,"; fi
  if [ -e /dev/snd ]; then list+="alsa,"; fi
  echo "${list}null"
}
# The options the program gives libmpv, as mpv's command line, and the video
# output it names; the place of the window is the benchmark's.
mapfile -t MPV_OPTIONS < <(sed -n '/kOptions\[\] = {/,/^};/s/^ *{"\([^"]*\)", "\([^"]*\)"},.*/--\1=\2/p' \
  ui/player/mpv_player.cpp)
MPV_OPTIONS+=(--vo=x11 "--ao=$(audio_outputs)")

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

# Private_Clean + Private_Dirty: the memory only this process maps.
uss_kb() {
  awk '$1 == "Private_Clean:" || $1 == "Private_Dirty:" { kb += $2; found = 1 } END { print kb; exit !found }' \
    "/proc/$1/smaps_rollup" 2>/dev/null || die "process $1 ended while it was measured"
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
for f in "$KELVARO" "$FIRST_FRAME" "$ZAP_MEMORY" "$MAP_WATCH" "$MINIMAL" "$PICTURE_WATCH"; do
  [ -x "$f" ] || die "$f is missing: run scripts/build.sh first"
done
for tool in mpv ffmpeg xdotool import ps dbus-daemon "$PY"; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh test)"
done
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
[[ "$ZAP_OPENINGS" =~ ^[0-9]+$ ]] || die "ZAP_OPENINGS must be a number"
[ "${#MPV_OPTIONS[@]}" -gt 10 ] || die "no libmpv options found in ui/player/mpv_player.cpp"
# The X server this script runs on: scripts/with-xvfb.sh started it beside this script.
XSERVER=$(ps -o pid=,comm= --ppid "$PPID" | awk '$2 == "Xvfb" { print $1; exit }')
[ -n "$XSERVER" ] || die "no Xvfb beside this script"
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
echo "mpv: mpv ${MPV_OPTIONS[*]}"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the first run"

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
step="2. zap -> picture on the screen"
echo
echo "== 2. channel chosen -> picture on the screen: the playback window made anew, libmpv warm (kelvaro);"
echo "      loadfile over IPC to an idle mpv, its window kept open / made per file; (event: playback restart)"
"$PY" bench/zap_on_screen.py "$FIRST_FRAME" "$PICTURE_WATCH" "$URL" "$RUNS" "$WORK/zap" "${MPV_OPTIONS[@]}" ||
  die "zap_on_screen.py failed"
samples() { figure "$1" "$WORK/zap" | tr ' ' '\n'; }
zap_k=$(samples zap_k | median)
zap_open=$(samples zap_open | median)
zap_new=$(samples zap_new | median)
event_k=$(samples event_k | median)

# ---------------------------------------------------------------------------
step="3. CPU while playing"
echo
echo "== 3. CPU while playing, $LINE_CYCLE_MS ms (a whole cycle of the notice line), from ${SETTLE_S} s after"
echo "      the first frame; both play at once, each on an X server of its own, whose CPU is added"
: >"$WORK/cpu_k"
: >"$WORK/cpu_c"
: >"$WORK/rss_pk"
: >"$WORK/rss_pc"
: >"$WORK/uss_pk"
: >"$WORK/uss_pc"
for i in $(seq 1 "$RUNS"); do
  # Longer than the measurement: it is ended once that is over.
  ./scripts/with-xvfb.sh "$FIRST_FRAME" "$URL" --play-seconds 90 >"$WORK/play_k" 2>"$WORK/play_k.log" &
  k_wrap=$!
  # Its log says when it plays: a few lines at the start, and no status line
  # when the output is no terminal.
  ./scripts/with-xvfb.sh mpv "${MPV_OPTIONS[@]}" --geometry=1140x680+50+50 --terminal=yes \
    --msg-level=all=warn,cplayer=v "$URL" >"$WORK/play_c" 2>&1 &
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
  uss_k=$(uss_kb "$k_pid")
  uss_c=$(uss_kb "$c_pid")

  stop_wrapped "$k_wrap"
  stop_wrapped "$c_wrap"
  wrappers=()

  us=$((t1 - t0))
  k_own=$(cpu_percent $((k1 - k0)) "$us"); k_srv=$(cpu_percent $((kx1 - kx0)) "$us")
  c_own=$(cpu_percent $((c1 - c0)) "$us"); c_srv=$(cpu_percent $((cx1 - cx0)) "$us")
  k_all=$(cpu_percent $((k1 - k0 + kx1 - kx0)) "$us")
  c_all=$(cpu_percent $((c1 - c0 + cx1 - cx0)) "$us")
  echo "  run $i: kelvaro $k_all % ($k_own + X server $k_srv), mpv $c_all % ($c_own + X server $c_srv)" \
    "of one core; kelvaro $(kb_to_mb "$rss_k") MB resident, $(kb_to_mb "$uss_k") MB private;" \
    "mpv $(kb_to_mb "$rss_c") MB, $(kb_to_mb "$uss_c") MB"
  echo "$k_all" >>"$WORK/cpu_k"
  echo "$c_all" >>"$WORK/cpu_c"
  echo "$rss_k" >>"$WORK/rss_pk"
  echo "$rss_c" >>"$WORK/rss_pc"
  echo "$uss_k" >>"$WORK/uss_pk"
  echo "$uss_c" >>"$WORK/uss_pc"
done
cpu_k=$(median <"$WORK/cpu_k")
cpu_c=$(median <"$WORK/cpu_c")
rss_pk=$(median <"$WORK/rss_pk")
rss_pc=$(median <"$WORK/rss_pc")
uss_pk=$(median <"$WORK/uss_pk")
uss_pc=$(median <"$WORK/uss_pc")

# ---------------------------------------------------------------------------
step="4. the whole program"
echo
echo "== 4. the whole program, started beside an idle mpv (window per file) and driven as a user drives it:"
echo "      channel window ${AD_LINE_CYCLE_S} s (a whole cycle of the popup's line), program + X server, line"
echo "      scrolling / stopped; first channel after start-up -> picture; memory ${RSS_PLAY_S} s into playback"
for name in line line_own line_x stopped first_k first_m rss_k uss_k dirty_k rss_c uss_c dirty_c; do : >"$WORK/$name"; done
for i in $(seq 1 "$RUNS"); do
  "$PY" bench/whole_program.py "$KELVARO" "$PICTURE_WATCH" "$XSERVER" "$URL" "$AD_LINE_CYCLE_S" "$RSS_PLAY_S" \
    "${MPV_OPTIONS[@]}" >"$WORK/whole" || die "whole_program.py failed"
  for pair in line:line_cpu_percent line_own:line_cpu_own line_x:line_cpu_x stopped:stopped_cpu_percent \
    first_k:first_k_ms first_m:first_mpv_ms rss_k:vmrss_kb uss_k:uss_kb dirty_k:dirty_kb rss_c:mpv_vmrss_kb \
    uss_c:mpv_uss_kb dirty_c:mpv_dirty_kb; do
    figure "${pair#*:}" "$WORK/whole" >>"$WORK/${pair%%:*}"
  done
  echo "  run $i: popup line $(tail -n 1 "$WORK/line") % ($(tail -n 1 "$WORK/line_own") + X server" \
    "$(tail -n 1 "$WORK/line_x")), stopped $(tail -n 1 "$WORK/stopped") %;" \
    "first channel kelvaro $(tail -n 1 "$WORK/first_k") ms, mpv $(tail -n 1 "$WORK/first_m") ms;" \
    "kelvaro $(kb_to_mb "$(tail -n 1 "$WORK/rss_k")") MB resident, $(kb_to_mb "$(tail -n 1 "$WORK/uss_k")") MB private" \
    "($(kb_to_mb "$(tail -n 1 "$WORK/dirty_k")") written); mpv $(kb_to_mb "$(tail -n 1 "$WORK/rss_c")") MB," \
    "$(kb_to_mb "$(tail -n 1 "$WORK/uss_c")") MB ($(kb_to_mb "$(tail -n 1 "$WORK/dirty_c")") written)"
done
w_line=$(median <"$WORK/line")
w_line_own=$(median <"$WORK/line_own")
w_line_x=$(median <"$WORK/line_x")
w_stopped=$(median <"$WORK/stopped")
w_first_k=$(median <"$WORK/first_k")
w_first_m=$(median <"$WORK/first_m")
w_rss_k=$(median <"$WORK/rss_k")
w_uss_k=$(median <"$WORK/uss_k")
w_rss_c=$(median <"$WORK/rss_c")
w_uss_c=$(median <"$WORK/uss_c")
w_dirty_k=$(median <"$WORK/dirty_k")
w_dirty_c=$(median <"$WORK/dirty_c")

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
echo "== medians of $RUNS runs; load $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) at the end"
row "measure" "kelvaro" "baseline" "ratio" "goal"
row "1. process start -> splash mapped" "$start_k ms" "$start_m ms" "$(ratio "$start_k" "$start_m")" "<= 1.3 (minimal Qt)"
row "2. channel chosen -> picture on the screen" "$zap_k ms" "$zap_open ms" "$(ratio "$zap_k" "$zap_open")" \
  "<= 1.0 (idle mpv, window kept open)"
row "" "" "$zap_new ms" "$(ratio "$zap_k" "$zap_new")" "<= 1.0 (idle mpv, window per file)"
row "   channel chosen -> playback restart event" "$event_k ms" "-" "-" "(the figure the old row 2 gave)"
row "3. CPU playing, with its X server" "$cpu_k %" "$cpu_c %" "$(ratio "$cpu_k" "$cpu_c")" "<= 1.1 (mpv, % of one core)"
row "   resident memory, playback window only" "$(kb_to_mb "$rss_pk") MB" "$(kb_to_mb "$rss_pc") MB" \
  "$(ratio "$rss_pk" "$rss_pc")" "(mpv beside it, in 3.)"
row "   private memory, playback window only" "$(kb_to_mb "$uss_pk") MB" "$(kb_to_mb "$uss_pc") MB" \
  "$(ratio "$uss_pk" "$uss_pc")" "(mpv beside it, in 3.)"
row "4. channel window, popup line scrolling" "$w_line %" "$w_stopped %" "-" \
  "<= 2 % of one core with X (baseline: line stopped)"
row "   of which the program, the X server" "$w_line_own %" "$w_line_x %" "-" ""
row "   first channel after start-up -> picture" "$w_first_k ms" "$w_first_m ms" "$(ratio "$w_first_k" "$w_first_m")" \
  "<= 1.0 (mpv started idle with it)"
row "   resident memory playing, whole program" "$(kb_to_mb "$w_rss_k") MB" "$(kb_to_mb "$w_rss_c") MB" \
  "$(ratio "$w_rss_k" "$w_rss_c")" "<= 1.2 (mpv, same options)"
row "   private memory (USS) playing" "$(kb_to_mb "$w_uss_k") MB" "$(kb_to_mb "$w_uss_c") MB" \
  "$(ratio "$w_uss_k" "$w_uss_c")" "<= 1.1 (mpv, same options)"
row "   of which written (Private_Dirty)" "$(kb_to_mb "$w_dirty_k") MB" "$(kb_to_mb "$w_dirty_c") MB" \
  "$(ratio "$w_dirty_k" "$w_dirty_c")" "(the rest: library code no other process maps now)"
if [ "$ZAP_OPENINGS" -gt 0 ]; then
  row "5. resident memory after $ZAP_OPENINGS zaps" "$(kb_to_mb "$zap_rss_last") MB" "$(kb_to_mb "$zap_rss_first") MB" \
    "$(ratio "$zap_rss_last" "$zap_rss_first")" "(baseline: before the first zap)"
fi
cat <<'CHANGES'

Changed from the figures this benchmark gave before (the rows are not comparable with them):
- 2. ended at libmpv's playback restart event, which comes before the picture is on the screen, and its
     baseline was a new mpv process timed from its start; now both sides end at the picture on the screen
     and the baseline is an idle mpv sent loadfile. The event figure is still printed.
- 2.-4. mpv ran with its defaults (a decoding thread per core and one more, scaling threads per core, a
     5 MB probe, every audio output tried); it now gets the program's libmpv options and audio outputs.
- 4. the channel window's CPU was the program's alone over 5 s; it now adds the X server's, over a whole
     cycle of the popup's line, and the same with the line stopped. Memory now has USS and its written
     part beside RSS, against an idle mpv that plays the same stream. The first channel after start-up is new.
CHANGES
