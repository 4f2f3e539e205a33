#!/usr/bin/python3
"""The real program as a user runs it, measured from outside: kelvaro is
started, Enter is clicked once the splash window offers it, the channel window
idles, then the first channel of the last category is chosen and plays.

    whole_program.py KELVARO URL IDLE_SECONDS PLAY_SECONDS

The first channel of category 28 is given URL in a fresh settings folder.
Prints "idle_cpu_percent=…": the process's CPU (% of one core) over
IDLE_SECONDS in the channel window, from 2 s after Enter; and "vmrss_kb=…": its
resident memory PLAY_SECONDS after the playback window has opened, once its
picture is seen to move. Needs $DISPLAY (no window manager), xdotool and
ImageMagick's import. Exits 1 when a step does not happen."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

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


def picture_digest(x, y, width, height):
    shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                           "rgb:-"], capture_output=True).stdout
    return hashlib.md5(shot).hexdigest()


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    kelvaro, url, idle_seconds, play_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    config = tempfile.mkdtemp(prefix="kelvaro-bench-")
    os.makedirs(os.path.join(config, "kelvaro"))
    with open(os.path.join(config, "kelvaro", "streams.tsv"), "w") as f:
        f.write("28\t0\t%s\n" % url)
    started = time.monotonic()
    prog = subprocess.Popen([kelvaro], env=dict(os.environ, XDG_CONFIG_HOME=config), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        sx, sy, _, _ = wait_for_window(prog, lambda w, h: (w, h) == (380, 640), "the splash window", 20)
        time.sleep(max(0.0, REVEAL_SECONDS - (time.monotonic() - started)))
        click(sx + 192, sy + 540)  # Enter
        cx, cy, _, ch = wait_for_window(prog, lambda w, h: w == 389, "the channel window", 10)
        top = cy + ch - 880  # the client area lies below the menu bar

        time.sleep(2)
        t0, c0 = time.monotonic(), cpu_seconds(prog.pid)
        time.sleep(idle_seconds)
        idle = (cpu_seconds(prog.pid) - c0) / (time.monotonic() - t0) * 100.0

        click(cx + 8 + 48, top + 793 + 12)  # category 28
        time.sleep(0.5)
        click(cx + 120 + 60, top + 40 + 8)  # its first channel
        px, py, _, _ = wait_for_window(prog, lambda w, h: (w, h) == (1140, 704), "the playback window", 10)
        opened = time.monotonic()
        # Off every window: the pointer stops the notice line where it rests on it.
        run("xdotool", "mousemove", "--sync", "1590", "1190")
        time.sleep(max(0.0, play_seconds - 1.0 - (time.monotonic() - opened)))
        first = picture_digest(px + 200, py + 100, 600, 400)
        time.sleep(max(0.0, play_seconds - (time.monotonic() - opened)))
        if picture_digest(px + 200, py + 100, 600, 400) == first:
            fail("the playback window shows no moving picture")
        kb = vmrss_kb(prog.pid)
        if prog.poll() is not None:
            fail("kelvaro ended while it played")
        print("idle_cpu_percent=%.1f" % idle)
        print("vmrss_kb=%d" % kb, flush=True)
    finally:
        prog.terminate()
        try:
            prog.wait(10)
        except subprocess.TimeoutExpired:
            prog.kill()
            prog.wait()
        shutil.rmtree(config, ignore_errors=True)


main()
