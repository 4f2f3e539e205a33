#!/usr/bin/python3
"""The mpv command line as the baseline of the embedded player: one run of a
fresh mpv process on URL.

    cli_mpv.py first-frame URL [MPV OPTIONS...]
        Prints "first_frame_ms=…": from just before the process is spawned until
        its first frame, which includes exec, library loading and mpv's
        initialisation, as a zap in the program includes opening the playback
        window and initialising its player.
    cli_mpv.py vmrss SECONDS URL [MPV OPTIONS...]
        Prints "vmrss_kb=…": the process's resident memory after SECONDS of
        playback.

The first frame is mpv's playback restart: the moment its video and audio both
play, at which libmpv sends MPV_EVENT_PLAYBACK_RESTART, the event the embedded
player reports as firstFrame(). It is taken from the verbose log line of mpv's
player core ("playback restart complete"), written at that same moment and read
as it is written. Exits 1 when mpv ends or shows nothing within 20 s."""
import os
import select
import signal
import subprocess
import sys
import time

TIMEOUT = 20.0
FIRST_FRAME_LINE = b"playback restart complete"


def fail(what):
    print("cli_mpv: " + what, file=sys.stderr)
    sys.exit(1)


def start_until_first_frame(url, options):
    """Starts mpv; returns the running process and the seconds to its first frame."""
    args = ["mpv", *options, "--msg-level=all=warn,cplayer=v", url]
    spawned = time.monotonic()
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = b""
    while FIRST_FRAME_LINE not in log:
        left = spawned + TIMEOUT - time.monotonic()
        if left <= 0:
            stop(proc)
            fail("mpv showed no first frame of %s within %d s" % (url, TIMEOUT))
        if not select.select([proc.stdout], [], [], left)[0]:
            continue
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            stop(proc)
            fail("mpv ended before its first frame:\n" + log.decode(errors="replace")[-2000:])
        log += chunk
    return proc, time.monotonic() - spawned


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def vmrss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    fail("process %d has no VmRSS" % pid)


def drain(proc, seconds):
    """Lets mpv play for SECONDS, reading its log so that it never blocks on a full pipe."""
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([proc.stdout], [], [], left)[0] and not os.read(proc.stdout.fileno(), 65536):
            fail("mpv ended while it played")


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "first-frame":
        proc, seconds = start_until_first_frame(args[1], args[2:])
        stop(proc)
        print("first_frame_ms=%.1f" % (seconds * 1000.0), flush=True)
    elif len(args) >= 3 and args[0] == "vmrss":
        proc, _ = start_until_first_frame(args[2], args[3:])
        drain(proc, float(args[1]))
        kb = vmrss_kb(proc.pid)
        stop(proc)
        print("vmrss_kb=%d" % kb, flush=True)
    else:
        fail(__doc__)


main()
