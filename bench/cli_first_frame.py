#!/usr/bin/python3
"""First frame with the mpv command line, for comparison with the embedded player.

    cli_first_frame.py start RUNS URL [MPV OPTIONS...]
    cli_first_frame.py load  RUNS URL [MPV OPTIONS...]

Every run starts a fresh mpv process. The first frame is mpv's "playback restart"
(the moment its video and audio both play, the same moment at which libmpv emits
MPV_EVENT_PLAYBACK_RESTART, which the embedded player reports as firstFrame()).

start: from just before the process is spawned until mpv logs
       "playback restart complete" (verbose log of its player core, read from
       its output as it is written). Includes exec, library loading and mpv's
       initialisation.
load:  mpv starts idle with a JSON IPC socket; from just before the loadfile
       command is written until the "playback-restart" event arrives. The same
       interval the embedded benchmark measures (address written -> first frame).

Prints every run and a line "cli_<mode>_first_frame_ms median=..."."""
import json
import os
import select
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20.0


def fail(what):
    print("cli_first_frame: " + what, file=sys.stderr)
    sys.exit(1)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_start(url, options):
    args = ["mpv", *options, "--msg-level=all=warn,cplayer=v", url]
    t0 = time.monotonic()
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        deadline = t0 + TIMEOUT
        buf = b""
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("mpv showed no first frame within %d s" % TIMEOUT)
            ready, _, _ = select.select([proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                fail("mpv ended before its first frame:\n" + buf.decode(errors="replace")[-2000:])
            buf += chunk
            if b"playback restart complete" in buf:
                return (time.monotonic() - t0) * 1000.0
    finally:
        stop(proc)


def run_load(url, options):
    folder = tempfile.mkdtemp(prefix="kelvaro-bench-")
    path = os.path.join(folder, "mpv.sock")
    args = ["mpv", *options, "--idle=yes", "--input-ipc-server=" + path, "--msg-level=all=warn"]
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline or proc.poll() is not None:
                    fail("mpv's IPC socket did not open")
                time.sleep(0.01)
        request = json.dumps({"command": ["loadfile", url]}).encode() + b"\n"
        t0 = time.monotonic()
        sock.sendall(request)
        buf = b""
        while True:
            left = t0 + TIMEOUT - time.monotonic()
            if left <= 0:
                fail("mpv showed no first frame within %d s" % TIMEOUT)
            sock.settimeout(left)
            chunk = sock.recv(65536)
            if not chunk:
                fail("mpv closed its IPC socket before its first frame")
            buf += chunk
            *lines, buf = buf.split(b"\n")
            for line in lines:
                if not line.strip():
                    continue
                message = json.loads(line)
                if message.get("event") == "playback-restart":
                    return (time.monotonic() - t0) * 1000.0
                if message.get("event") == "end-file" and message.get("reason") == "error":
                    fail("mpv could not play " + url)
    finally:
        sock.close()
        stop(proc)
        try:
            os.unlink(path)
        except OSError:
            pass
        os.rmdir(folder)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("start", "load"):
        fail(__doc__)
    mode, runs, url, options = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    measure = run_start if mode == "start" else run_load
    times = []
    for i in range(1, runs + 1):
        ms = measure(url, options)
        times.append(ms)
        print("run %d: %.1f ms" % (i, ms), flush=True)
    print("cli_%s_first_frame_ms median=%.1f" % (mode, statistics.median(times)), flush=True)


main()
