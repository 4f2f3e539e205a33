#!/usr/bin/python3
"""Channel chosen -> picture on the screen, the program against two idle mpv
processes given the same stream, options and window size, one zap of each
after the other, RUNS times (and one untimed round first):

    zap_on_screen.py FIRST_FRAME WATCH URL RUNS FIGURES [MPV OPTIONS...]

- the program: bench_first_frame FIRST_FRAME opens the playback window and
  gives its player the address, as choosing a channel does; the window is
  closed after each zap, as a user closes it, and libmpv stays warm in it;
- mpv with its window kept open (--force-window=yes): loadfile over its IPC
  socket, and stop after the picture, which leaves the window black;
- mpv with a window made per file (--force-window=no): loadfile, and stop,
  which closes the window.

Each zap runs from the request (the program's choice, the IPC message) until
bench_picture_watch WATCH sees the picture on the screen. Prints a line per
round; writes the samples to FIGURES as "NAME=ms ms ..." lines: zap_k, zap_open,
zap_new (on the screen) and event_k, event_open, event_new (the playback
restart event, which comes before the picture). Each zap begins once the
last picture has left the screen."""
import os
import subprocess
import sys
import tempfile

from idle_mpv import IdleMpv
from picture_watch import PictureWatch

# The playback window's size; its video area is its top 1140x680.
PLAYBACK_WINDOW = (1140, 704)
MPV_WINDOW = (1140, 680)
MPV_AT = (50, 50)  # --geometry=1140x680+50+50, no window manager


def fail(what):
    print("zap_on_screen: " + what, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) < 6:
        fail(__doc__)
    first_frame, watch_program, url, runs, figures_path = sys.argv[1:6]
    options = sys.argv[6:]
    folder = tempfile.mkdtemp(prefix="kelvaro-zap-")
    program = subprocess.Popen([first_frame, url, "--zap-per-line"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True, bufsize=1)
    watch = PictureWatch(watch_program)
    kept = IdleMpv(options + ["--geometry=%dx%d+%d+%d" % (*MPV_WINDOW, *MPV_AT)], True,
                   os.path.join(folder, "kept"))
    per_file = IdleMpv(options + ["--geometry=%dx%d+%d+%d" % (*MPV_WINDOW, *MPV_AT)], False,
                       os.path.join(folder, "new"))
    samples = {name: [] for name in ("zap_k", "zap_open", "zap_new", "event_k", "event_open", "event_new")}
    try:
        kept.connect()
        kept.wait_for_window()
        per_file.connect()

        def zap_program():
            watch.in_next_window(*PLAYBACK_WINDOW)
            program.stdin.write("zap\n")
            program.stdin.flush()
            answer = program.stdout.readline().split()
            if len(answer) != 2 or not answer[0].startswith("chosen_us="):
                fail("bench_first_frame answered %r" % answer)
            chosen = int(answer[0].split("=")[1])
            shown, x, y = watch.seen()
            program.stdin.write("close\n")
            program.stdin.flush()
            watch.clear(x, y)
            return (shown - chosen) / 1000.0, float(answer[1].split("=")[1])

        def zap_mpv(mpv, watch_it):
            watch_it()
            restarts = len(mpv.restarts)
            sent = mpv.command("loadfile", url, "replace")
            shown, x, y = watch.seen()
            mpv.command("stop")
            watch.clear(x, y)
            event = (mpv.restarts[restarts] - sent) / 1000.0 if len(mpv.restarts) > restarts else float("nan")
            return (shown - sent) / 1000.0, event

        sides = [
            ("k", "kelvaro", zap_program),
            ("open", "mpv window kept", lambda: zap_mpv(kept, lambda: watch.at(*MPV_AT))),
            ("new", "mpv window per file", lambda: zap_mpv(per_file, lambda: watch.in_next_window(*MPV_WINDOW))),
        ]
        for i in range(int(runs) + 1):
            results = {}
            # A different side goes first in each round.
            for key, _, zap in sides[i % 3:] + sides[:i % 3]:
                try:
                    results[key] = zap()
                except RuntimeError as error:
                    raise RuntimeError("%s: %s" % (key, error)) from None
            text = ", ".join("%s %.1f ms (event %s)" % (label, results[key][0], "%.1f" % results[key][1]
                                                           if results[key][1] == results[key][1] else "not seen")
                             for key, label, _ in sides)
            if i == 0:
                print("  warm-up: " + text + " (not counted)", flush=True)
                continue
            print("  run %d: %s" % (i, text), flush=True)
            for key, _, _ in sides:
                samples["zap_" + key].append(results[key][0])
                samples["event_" + key].append(results[key][1])
    except RuntimeError as error:
        fail(str(error))
    finally:
        program.stdin.close()
        program.wait(10)
        watch.close()
        kept.close()
        per_file.close()
        os.rmdir(folder)
    with open(figures_path, "w") as out:
        for name, values in samples.items():
            out.write("%s=%s\n" % (name, " ".join("%.1f" % v for v in values)))


main()
