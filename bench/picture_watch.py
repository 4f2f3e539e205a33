"""bench_picture_watch driven from Python: when a player's picture reaches the
screen, found the same way for every player (see bench/picture_watch.cpp)."""
import subprocess
import time


def monotonic_us():
    """The clock that bench_picture_watch and the program's benchmarks read."""
    return time.monotonic_ns() // 1000


class PictureWatch:
    def __init__(self, program):
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def _command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "ready":
            raise RuntimeError("bench_picture_watch answered %r to %r" % (answer, line))

    def in_next_window(self, width, height):
        """From now on, watches the next window of this size to be mapped."""
        self._command("window %d %d" % (width, height))

    def at(self, x, y):
        """Waits until the video area at x, y no longer shows the picture, then watches it."""
        self._command("at %d %d" % (x, y))

    def seen(self):
        """When the picture was first seen, and where its video area lies:
        (microseconds, x, y); RuntimeError when it was not seen within 20 s."""
        answer = self.proc.stdout.readline().split()
        if len(answer) != 3 or not answer[0].startswith("seen_us="):
            raise RuntimeError("no picture on the screen: bench_picture_watch said %r" % answer)
        return int(answer[0][len("seen_us="):]), int(answer[1]), int(answer[2])

    def clear(self, x, y):
        """Waits until the video area at x, y no longer shows the picture."""
        self.proc.stdin.write("clear %d %d\n" % (x, y))
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "clear":
            raise RuntimeError("bench_picture_watch answered %r to clear" % answer)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(5)
