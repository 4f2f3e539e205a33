"""The player baseline: an mpv process started idle, with the options the
program gives libmpv, sent loadfile over its IPC socket as the program sends it
to libmpv."""
import json
import os
import socket
import subprocess
import threading
import time

from picture_watch import monotonic_us


class IdleMpv:
    def __init__(self, options, force_window, socket_path):
        """options: mpv's command-line options, the program's libmpv options among them."""
        self.socket_path = socket_path
        self.proc = subprocess.Popen(
            ["mpv", *options, "--idle=yes", "--force-window=" + ("yes" if force_window else "no"),
             "--input-ipc-server=" + socket_path],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.restarts = []  # monotonic microseconds of every playback-restart event
        self.sock = None

    def connect(self, timeout=20.0):
        end = time.monotonic() + timeout
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError("mpv ended at start-up")
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(self.socket_path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > end:
                    raise RuntimeError("mpv opened no IPC socket")
                time.sleep(0.01)
        threading.Thread(target=self._read_events, daemon=True).start()

    def wait_for_window(self):
        """Waits until the window of --force-window=yes is on the screen: one
        mapped later would cover the windows of the other players."""
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid)],
                       stdout=subprocess.DEVNULL, check=True, timeout=20)

    def _read_events(self):
        """Takes mpv's events off the socket, so that it never blocks on a full one."""
        buffered = b""
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            now = monotonic_us()
            buffered += chunk
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                if json.loads(line).get("event") == "playback-restart":
                    self.restarts.append(now)

    def command(self, *args):
        """Sends a command; the monotonic microseconds just before it went."""
        message = json.dumps({"command": list(args)}).encode() + b"\n"
        sent = monotonic_us()
        self.sock.sendall(message)
        return sent

    def close(self):
        if self.sock:
            self.sock.close()
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        try:
            os.unlink(self.socket_path)
        except OSError:
            pass
