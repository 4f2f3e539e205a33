#!/usr/bin/python3
"""The real program as a user runs it, measured from outside, beside an idle
mpv started at the same moment: kelvaro is started, Enter is clicked once the
splash window offers it, the channel window idles with the notice popup's
advertisement line scrolling, then with the line stopped, then the first
channel of the last category is chosen and plays; then the idle mpv is sent
the same address and plays.

    whole_program.py KELVARO WATCH X_SERVER_PID URL IDLE_SECONDS PLAY_SECONDS [MPV OPTIONS...]

The first channel of category 28 is given URL in a fresh settings folder. mpv
makes a window for the file (--force-window=no), as the program makes its
playback window for the channel. Prints:
- "line_cpu_percent=… line_cpu_own=… line_cpu_x=…": the CPU (% of one core) of
  the program and of the X server X_SERVER_PID over IDLE_SECONDS in the channel
  window, from 2 s after Enter, the line scrolling; "stopped_cpu_percent=…":
  the same once the pointer has stopped the line;
- "first_k_ms=…", "first_mpv_ms=…": from choosing the channel (just before the
  click is sent) and from sending loadfile to the picture on the screen, seen by
  bench_picture_watch WATCH;
- "vmrss_kb=… uss_kb=… dirty_kb=…" and "mpv_vmrss_kb=… mpv_uss_kb=…
  mpv_dirty_kb=…": resident, private (USS) and private written memory
  PLAY_SECONDS after the picture, once it is seen to move.
Needs $DISPLAY (no window manager), xdotool and ImageMagick's import. Exits 1
when a step does not happen."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

from idle_mpv import IdleMpv
from picture_watch import PictureWatch, monotonic_us

REVEAL_SECONDS = 16.5  # Enter shows after 15 s
CLK_TCK = os.sysconf("SC_CLK_TCK")


def fail(what):
    print("whole_program: " + what, file=sys.stderr)
    sys.exit(1)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def windows(pid):
    """The process's visible top-level windows: (x, y, width, height) each."""
    found = []
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split():
        values = dict(line.strip().split(": ", 1) for line in run("xdotool", "getwindowgeometry", wid).splitlines()[1:])
        x, y = (int(v) for v in values["Position"].split(" ")[0].split(","))
        width, height = (int(v) for v in values["Geometry"].split("x"))
        found.append((x, y, width, height))
    return found


def wait_for_window(prog, fits, what, timeout):
    """The first window of the process for which fits(width, height) holds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if prog.poll() is not None:
            fail("kelvaro ended before showing " + what)
        for w in windows(prog.pid):
            if fits(w[2], w[3]):
                return w
        time.sleep(0.1)
    fail("no %s within %d s" % (what, timeout))


def click(x, y):
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def vmrss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    fail("no VmRSS")


def private_kb(pid):
    """USS, the memory only this process maps (what ending it would give back),
    and of that what it has written. The rest of USS is library code that no
    other process happens to map at the moment, which varies with what else
    runs on the machine."""
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        kb = {line.split()[0]: int(line.split()[1]) for line in rollup if line.startswith("Private_")}
    return kb["Private_Clean:"] + kb["Private_Dirty:"], kb["Private_Dirty:"]


def cpu_over(pids, seconds):
    """The CPU of each process in pids over SECONDS, in % of one core."""
    t0, c0 = time.monotonic(), [cpu_seconds(pid) for pid in pids]
    time.sleep(seconds)
    c1, t1 = [cpu_seconds(pid) for pid in pids], time.monotonic()
    return [(b - a) / (t1 - t0) * 100.0 for a, b in zip(c0, c1)]


def stop_advertisement_line(popup_x, popup_y):
    """Sweeps the pointer along the line's row, as a user stops it, until it stands still."""
    row = (popup_x, popup_y + 232, 380, 16)
    for _ in range(5):
        for x in range(popup_x, popup_x + 380, 20):
            run("xdotool", "mousemove", "--sync", str(x), str(row[1] + 8))
        run("xdotool", "mousemove", "--sync", str(popup_x + 379), str(row[1] + 8))
        before = picture_digest(*row)
        time.sleep(0.1)
        if picture_digest(*row) == before:
            return
    fail("the advertisement line does not stop")


def play_and_measure(pid, x, y, play_seconds, shown_s, alive):
    """Memory PLAY_SECONDS after the picture was seen, once it is seen to move."""
    time.sleep(max(0.0, play_seconds - 1.0 - (time.monotonic() - shown_s)))
    first = picture_digest(x + 200, y + 100, 600, 400)
    time.sleep(max(0.0, play_seconds - (time.monotonic() - shown_s)))
    if picture_digest(x + 200, y + 100, 600, 400) == first:
        fail("no moving picture at %d,%d" % (x, y))
    memory = (vmrss_kb(pid), *private_kb(pid))
    if not alive():
        fail("the player ended while it played")
    return memory


def picture_digest(x, y, width, height):
    """Of the screen's pixels there."""
    shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                           "rgb:-"], capture_output=True).stdout
    return hashlib.md5(shot).hexdigest()


def main():
    if len(sys.argv) < 7:
        fail(__doc__)
    kelvaro, watch_program, x_server, url = sys.argv[1:5]
    idle_seconds, play_seconds = float(sys.argv[5]), float(sys.argv[6])
    options = sys.argv[7:]
    x_server = int(x_server)
    config = tempfile.mkdtemp(prefix="kelvaro-bench-")
    os.makedirs(os.path.join(config, "kelvaro"))
    with open(os.path.join(config, "kelvaro", "streams.tsv"), "w") as f:
        f.write("28\t0\t%s\n" % url)
    watch = PictureWatch(watch_program)
    started = time.monotonic()
    prog = subprocess.Popen([kelvaro], env=dict(os.environ, XDG_CONFIG_HOME=config), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mpv = IdleMpv(options + ["--geometry=1140x680+50+50"], False, os.path.join(config, "mpv-socket"))
    try:
        mpv.connect()
        sx, sy, _, _ = wait_for_window(prog, lambda w, h: (w, h) == (380, 640), "the splash window", 20)
        time.sleep(max(0.0, REVEAL_SECONDS - (time.monotonic() - started)))
        click(sx + 192, sy + 540)  # Enter
        cx, cy, _, ch = wait_for_window(prog, lambda w, h: w == 389, "the channel window", 10)
        top = cy + ch - 880  # the client area lies below the menu bar
        # The notice popup at rest: flush with the right edge, 30 px above the bottom.
        screen_w, screen_h = (int(v) for v in run("xdotool", "getdisplaygeometry").split())
        popup_x, popup_y = screen_w - 380, screen_h - 250 - 30

        time.sleep(2)
        line_own, line_x = cpu_over([prog.pid, x_server], idle_seconds)
        stop_advertisement_line(popup_x, popup_y)
        stopped_own, stopped_x = cpu_over([prog.pid, x_server], idle_seconds)

        click(cx + 8 + 48, top + 793 + 12)  # category 28
        time.sleep(0.5)
        # Its first channel: the pointer goes there first, so that the click alone is timed.
        run("xdotool", "mousemove", "--sync", str(cx + 120 + 60), str(top + 40 + 8))
        watch.in_next_window(1140, 704)
        chosen = monotonic_us()
        run("xdotool", "click", "1")
        shown, px, py = watch.seen()
        shown_s = time.monotonic()
        # Off every window: the pointer stops the notice line where it rests on it.
        run("xdotool", "mousemove", "--sync", str(screen_w - 10), str(screen_h - 10))
        k_rss, k_uss, k_dirty = play_and_measure(prog.pid, px, py, play_seconds, shown_s, lambda: prog.poll() is None)
        first_k = (shown - chosen) / 1000.0
        end(prog)
        watch.clear(px, py)

        watch.in_next_window(1140, 680)
        sent = mpv.command("loadfile", url, "replace")
        shown, mx, my = watch.seen()
        m_rss, m_uss, m_dirty = play_and_measure(mpv.proc.pid, mx, my, play_seconds, time.monotonic(),
                                        lambda: mpv.proc.poll() is None)
        first_m = (shown - sent) / 1000.0

        print("line_cpu_percent=%.1f" % (line_own + line_x))
        print("line_cpu_own=%.1f" % line_own)
        print("line_cpu_x=%.1f" % line_x)
        print("stopped_cpu_percent=%.1f" % (stopped_own + stopped_x))
        print("first_k_ms=%.1f" % first_k)
        print("first_mpv_ms=%.1f" % first_m)
        print("vmrss_kb=%d" % k_rss)
        print("uss_kb=%d" % k_uss)
        print("dirty_kb=%d" % k_dirty)
        print("mpv_vmrss_kb=%d" % m_rss)
        print("mpv_uss_kb=%d" % m_uss)
        print("mpv_dirty_kb=%d" % m_dirty, flush=True)
    except RuntimeError as error:
        fail(str(error))
    finally:
        end(prog)
        mpv.close()
        watch.close()
        shutil.rmtree(config, ignore_errors=True)


def end(prog):
    if prog.poll() is not None:
        return
    prog.terminate()
    try:
        prog.wait(10)
    except subprocess.TimeoutExpired:
        prog.kill()
        prog.wait()


main()
