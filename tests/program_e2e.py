#!/usr/bin/python3
"""The real executable on the X server of $DISPLAY, driven with real pointer and
key events: it starts at the frameless splash window, reveals Enter after 15 s,
enters the channel window and plays a local HTTP stream chosen in the list of
the last category. Contacts nothing but 127.0.0.1."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

EXE = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def windows():
    """Visible top-level windows of the program: id -> (x, y, width, height, title)."""
    out = {}
    for wid in run("xdotool", "search", "--onlyvisible", "--class", "kelvaro").split():
        info = run("xwininfo", "-id", wid)
        if "IsViewable" not in info:
            continue
        geo = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    geo[key] = int(line.split(":")[1])
        title = run("xdotool", "getwindowname", wid)
        out[wid] = (geo["Absolute upper-left X"], geo["Absolute upper-left Y"], geo["Width"], geo["Height"], title)
    return out


def window_of_size(w, h):
    for wid, g in windows().items():
        if g[2] == w and g[3] == h:
            return wid, g
    return None


def click(x, y):
    run("xdotool", "mousemove", "--sync", str(x), str(y))
    run("xdotool", "click", "1")


def colours(x, y, w, h):
    """How many distinct colours a screen area shows (ImageMagick)."""
    return int(run("sh", "-c", f"import -window root -crop {w}x{h}+{x}+{y} +repage png:- | identify -format %k -"))


def region_digest(x, y, w, h):
    return run("sh", "-c", f"import -window root -crop {w}x{h}+{x}+{y} +repage rgb:- | md5sum")


work = tempfile.mkdtemp(prefix="kelvaro-e2e-")
config = os.path.join(work, "config")
os.makedirs(os.path.join(config, "kelvaro"))
subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                "-t", "60", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p",
                "-f", "mpegts", os.path.join(work, "s.ts")], check=True)
port = free_port()
http = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", work, str(port)],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with open(os.path.join(config, "kelvaro", "streams.tsv"), "w") as f:
    f.write(f"28\t0\thttp://127.0.0.1:{port}/s.ts\n28\t110\thttp://127.0.0.1:{port}/s.ts\n")

env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb")
started = time.monotonic()
prog = subprocess.Popen([EXE], env=env, stdin=subprocess.DEVNULL)
try:
    splash = wait_for(lambda: window_of_size(380, 640), 20)
    check(splash is not None, "a 380x640 window shows")
    if splash is None:
        raise SystemExit(1)
    sid, (sx, sy, _, _, _) = splash
    # Motif hints: flags, functions, decorations, ...; the decorations flag set and no decorations.
    hints = run("xprop", "-id", sid, "_MOTIF_WM_HINTS").partition("=")[2].split(",")
    check(len(hints) >= 3 and int(hints[0], 16) & 2 and int(hints[2], 16) == 0, "the splash window asks for no frame")
    check(colours(sx, sy, 380, 640) > 50, "the splash shows its picture")

    # Before the reveal, a click where Enter will be does nothing.
    click(sx + 192, sy + 540)
    time.sleep(0.5)
    check(not any("Kelvaro网络电视中心" in g[4] for g in windows().values()), "Enter is not there before 15 s")

    time.sleep(max(0.0, 16.5 - (time.monotonic() - started)))
    click(sx + 192, sy + 540)
    channel = wait_for(lambda: next(((w, g) for w, g in windows().items() if "Kelvaro网络电视中心" in g[4]), None), 10)
    check(channel is not None, "Enter opens the channel window")
    if channel is None:
        raise SystemExit(1)
    check(wait_for(lambda: window_of_size(380, 640) is None, 5) is not None, "the splash window is hidden")

    cid, (cx, cy, cw, ch, _) = channel
    top = cy + ch - 880  # the client area lies below the menu bar
    check(cw == 389, "the channel window is 389 wide")
    click(cx + 8 + 48, top + 793 + 12)  # category 28, the last button
    time.sleep(0.5)
    click(cx + 120 + 60, top + 40 + 8)  # its first channel
    player = wait_for(lambda: window_of_size(1140, 704), 10)
    check(player is not None, "choosing a channel opens the playback window")
    if player is None:
        raise SystemExit(1)
    px, py = player[1][0], player[1][1]

    # The last position, by keyboard in the list.
    run("xdotool", "windowactivate", "--sync", cid)
    click(cx + 120 + 60, top + 40 + 8)
    run("xdotool", "key", "End", "Return")

    time.sleep(3)
    first = region_digest(px + 200, py + 100, 600, 400)
    check(colours(px + 200, py + 100, 600, 400) > 20, "the player area shows a picture")
    time.sleep(1)
    check(region_digest(px + 200, py + 100, 600, 400) != first, "the picture moves")
    check(prog.poll() is None, "the program is still running")
finally:
    prog.terminate()
    try:
        prog.wait(10)
    except subprocess.TimeoutExpired:
        prog.kill()
    http.terminate()
    shutil.rmtree(work, ignore_errors=True)

sys.exit(1 if failures else 0)
