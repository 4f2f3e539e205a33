"""What the tests that drive the real kelvaro executable from outside share.

- Checks: prints each check and remembers the failed ones.
- Workspace: a temporary folder for one test; everything the test makes lives
  in it, and every process started through it is ended when it closes.
- XServer: a private virtual X server (Xvfb), optionally under the openbox
  window manager, with what the X server knows about windows, real pointer
  and keyboard input (xdotool; a failing input command raises ToolFailed with
  what it printed) and the screen's pixels (ImageMagick).
- Program: kelvaro with its settings, home, runtime folder and URL opener in
  the workspace; optionally its sound routed through ALSA into a file.
- Real peers on 127.0.0.1: test streams made with ffmpeg and served over HTTP
  with a log of the requests, and the SMTP server of tests/smtp_server.py.

Run with /usr/bin/python3 (Debian's Python, which has aiosmtpd for the mail
server). Nothing here contacts anything but 127.0.0.1.
"""
import email
import email.policy
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

TESTS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"


class Abort(Exception):
    """A check failed that the rest of the test depends on."""


class ToolFailed(Exception):
    """An outside tool that gives the test its input failed: the command, and what it printed."""


class Checks:
    """Prints every check; the failed ones are kept, also those of the labelled
    checks made from these, whose texts begin with their label."""

    def __init__(self, label="", failures=None):
        self.label = label
        self.failures = [] if failures is None else failures

    def labelled(self, label):
        return Checks(label, self.failures)

    def __call__(self, ok, what, detail=""):
        what = f"{self.label}: {what}" if self.label else what
        print(("ok   " if ok else "FAIL ") + what + (f"  [{detail}]" if detail and not ok else ""), flush=True)
        if not ok:
            self.failures.append(what)
        return ok

    def require(self, ok, what, detail=""):
        if not self(ok, what, detail):
            raise Abort(f"{self.label}: {what}" if self.label else what)

    def exit_code(self):
        if self.failures:
            print(f"{len(self.failures)} check(s) failed:", *self.failures, sep="\n  ", flush=True)
        return 1 if self.failures else 0


def wait_for(predicate, timeout, interval=0.1):
    """Polls `predicate` until it gives a true value or `timeout` seconds pass; that value, or None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(interval)


def holds_for(predicate, seconds, interval=0.1):
    """Whether `predicate` stays true for `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


# ---------------------------------------------------------------------------
# Processes and the workspace


class Workspace:
    """A temporary folder and the processes started in it; both go on close."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kelvaro-e2e-")
        self.processes = []

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def start(self, args, log_name=None, **kwargs):
        """Starts a process in a session of its own, its output into the log `log_name`."""
        if log_name:
            log = open(self.path(log_name), "wb")
            kwargs.setdefault("stdout", log)
            kwargs.setdefault("stderr", subprocess.STDOUT)
        else:
            kwargs.setdefault("stdout", subprocess.DEVNULL)
            kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        if log_name:
            log.close()
        self.processes.append(process)
        return process

    def close(self):
        # The last started first: the program before its X server.
        for process in reversed(self.processes):
            end_process_group(process)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def end_process_group(process, grace=5):
    """Ends a process started in a session of its own, with whatever it started there."""
    # Asked first, then forced: whatever still runs in the group goes with SIGKILL.
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass


def read_line(stream, timeout):
    """The first line a child writes to a pipe, or "" after `timeout` seconds."""
    data = b""
    end = time.monotonic() + timeout
    fd = stream.fileno()
    while b"\n" not in data:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace").split("\n")[0]


# ---------------------------------------------------------------------------
# The X server


@dataclass
class Window:
    id: int
    x: int  # absolute, of the window's own area (inside any frame of a window manager)
    y: int
    width: int
    height: int
    viewable: bool
    override_redirect: bool
    title: str

    def contains(self, px, py):
        return self.x <= px < self.x + self.width and self.y <= py < self.y + self.height

    def intersects(self, other):
        return (self.x < other.x + other.width and other.x < self.x + self.width and self.y < other.y + other.height
                and other.y < self.y + self.height)


class XServer:
    """A private Xvfb of the given size, optionally managed by openbox."""

    def __init__(self, workspace, width, height, window_manager=False):
        self.workspace = workspace
        self.width = width
        self.height = height
        read_end, write_end = os.pipe()
        self.xvfb = workspace.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as numbers:
            number = read_line(numbers, 30).strip()
        if not number.isdigit():
            raise Abort("Xvfb did not start")
        self.display = ":" + number
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        # xdotool types text in the locale's character set, and a fresh system
        # sets no locale: it would stop at the first non-ASCII character.
        # C.UTF-8 is there on every Debian system.
        self.tool_env = dict(self.env, LC_ALL="C.UTF-8")
        self.window_manager = None
        if window_manager:
            self.start_openbox()

    def start_openbox(self):
        home = self.workspace.path("openbox-home")
        os.makedirs(home, exist_ok=True)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=home)
        self.window_manager = self.workspace.start(["openbox", "--sm-disable"], log_name="openbox.log", env=env)
        if not wait_for(lambda: self.root_property_ids("_NET_SUPPORTING_WM_CHECK"), 30):
            raise Abort("openbox did not take over the screen")

    def run(self, *args, timeout=20):
        """A command's standard output, on this display; "" when it fails or hangs."""
        try:
            done = subprocess.run(args, env=self.tool_env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return ""
        return done.stdout.decode(errors="replace").strip()

    def drive(self, *args, timeout=20):
        """Runs a command that gives the program input, on this display; raises
        ToolFailed with what it printed when it fails or hangs."""
        command = shlex.join(args)
        try:
            done = subprocess.run(args, env=self.tool_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            raise ToolFailed(f"{command}: still running after {timeout} s") from None
        if done.returncode != 0:
            raise ToolFailed(f"{command}: exit code {done.returncode}; it printed: "
                             + done.stdout.decode(errors="replace").strip())

    # What the X server knows -------------------------------------------------

    def window(self, wid):
        info = self.run("xwininfo", "-id", str(wid))
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        try:
            return Window(int(wid), int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                          int(fields["Width"]), int(fields["Height"]), fields["Map State"] == "IsViewable",
                          fields["Override Redirect State"] == "yes", self.run("xdotool", "getwindowname", str(wid)))
        except (KeyError, ValueError):
            return None  # gone meanwhile

    def program_windows(self):
        """The program's windows that are on screen (mapped), wherever they lie."""
        found = []
        for wid in self.run("xdotool", "search", "--class", "^kelvaro$").split():
            w = self.window(wid)
            if w and w.viewable:
                found.append(w)
        return found

    def find(self, width=None, height=None, title=None, override_redirect=None):
        """The one viewable program window that fits, or None."""
        for w in self.program_windows():
            if ((width is None or w.width == width) and (height is None or w.height == height)
                    and (title is None or w.title == title)
                    and (override_redirect is None or w.override_redirect == override_redirect)):
                return w
        return None

    def root_property_ids(self, name):
        """The window ids a property of the root window holds."""
        return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", self.run("xprop", "-root", name))]

    def window_property(self, wid, name):
        return self.run("xprop", "-id", str(wid), name).partition("=")[2].strip()

    def focus(self):
        """The window that holds the keyboard focus."""
        out = self.run("xdotool", "getwindowfocus")
        return int(out) if out.isdigit() else None

    def top_level_of(self, wid):
        """The child of the root window that holds `wid` (its frame under a window manager)."""
        current = int(wid)
        for _ in range(10):
            tree = self.run("xwininfo", "-id", str(current), "-tree")
            root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
            if not root or not parent or parent.group(1) == root.group(1):
                return current
            current = int(parent.group(1), 16)
        return current

    def windows_over(self, wid):
        """The viewable windows stacked above `wid` that cover part of it."""
        target = self.window(wid)
        top = self.top_level_of(wid)
        # xwininfo lists the root's children from the top of the stack down.
        children = [int(c, 16) for c in re.findall(r"^\s+(0x[0-9a-f]+)", self.run("xwininfo", "-root", "-children"),
                                                    re.M)]
        over = []
        for child in children:
            if child == top:
                return over
            w = self.window(child)
            if w and w.viewable and target and w.intersects(target):
                over.append(w)
        return over

    # Input ---------------------------------------------------------------------

    def pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values.get("X", -1)), int(values.get("Y", -1))

    def move(self, x, y):
        # --sync waits for the pointer to arrive, which it never does where it is already.
        if self.pointer() != (x, y):
            self.drive("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y):
        self.move(x, y)
        self.drive("xdotool", "click", "1")

    def key(self, *keys):
        self.drive("xdotool", "key", *keys)

    def type(self, text):
        self.drive(PYTHON, os.path.join(TESTS_DIR, "e2e", "keys_for_text.py"), text)
        self.drive("xdotool", "type", "--delay", "40", "--", text, timeout=120)

    # The screen ------------------------------------------------------------------

    def grab(self, x, y, width, height):
        """The screen's pixels in an area, as rows of 8-bit RGB."""
        try:
            return subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                                   "-depth", "8", "rgb:-"], env=self.env, capture_output=True, timeout=30).stdout
        except subprocess.TimeoutExpired:
            return b""


def pixels(rgb):
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb) - 2, 3)]


def distinct_colours(rgb):
    return len(set(pixels(rgb)))


def mean_colour(rgb):
    p = pixels(rgb)
    if not p:
        return (0, 0, 0)
    return tuple(sum(c[i] for c in p) / len(p) for i in range(3))


# ---------------------------------------------------------------------------
# The program


class Program:
    """kelvaro on an X server, with everything it reads and writes in the workspace:
    kelvaro.ini and streams.tsv in $XDG_CONFIG_HOME/kelvaro, a home and a runtime
    folder, and a URL opener ($BROWSER) that writes down every URL it gets."""

    def __init__(self, workspace, server, exe, settings, streams=None, capture_sound=False, name="program"):
        self.workspace = workspace
        self.server = server
        self.name = name
        base = workspace.path(name)
        self.home = os.path.join(base, "home")
        config = os.path.join(base, "config")
        runtime = os.path.join(base, "runtime")
        for folder in (os.path.join(config, "kelvaro"), self.home, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        ini = os.path.join(config, "kelvaro", "kelvaro.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.writelines(f"{key} = {value}\n" for key, value in settings.items())
        os.chmod(ini, 0o600)  # it holds the mail password
        with open(os.path.join(config, "kelvaro", "streams.tsv"), "w", encoding="utf-8") as f:
            f.writelines(f"{c}\t{p}\t{url}\n" for (c, p), url in (streams or {}).items())

        self.url_log = os.path.join(base, "urls.log")
        browser = os.path.join(base, "browser")
        with open(browser, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.url_log}'\n")
        os.chmod(browser, 0o755)

        self.sound_file = os.path.join(base, "sound.raw") if capture_sound else None
        if capture_sound:
            # ALSA's default device becomes a file: the stream is piped, paced as a
            # sound card would play it, into sound.raw (raw 16-bit stereo at 44100 Hz).
            sink = os.path.join(TESTS_DIR, "e2e", "audio_sink.py")
            with open(os.path.join(self.home, ".asoundrc"), "w") as f:
                f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n'
                        f'  file "|exec {PYTHON} {sink} {self.sound_file}"\n  format "raw"\n}}\n')

        env = dict(server.env, HOME=self.home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"), XDG_DATA_HOME=os.path.join(self.home, "data"),
                   BROWSER=browser)
        for desktop in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                        "PULSE_SERVER", "PIPEWIRE_REMOTE", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(desktop, None)
        self.process = workspace.start([exe], log_name=f"{name}.log", env=env, cwd=base)
        self.errors = workspace.path(f"{name}.log")
        self.cwd = base  # where a core dump would land

    def urls(self):
        try:
            with open(self.url_log, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def stderr(self):
        try:
            with open(self.errors, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def exit_code(self, timeout):
        """The exit status once the process has ended within `timeout` seconds, else None."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def sound_bytes(self):
        try:
            return os.path.getsize(self.sound_file)
        except (TypeError, FileNotFoundError):
            return 0

    def loudest_sample(self, start, length):
        """The largest magnitude among the 16-bit samples in a stretch of the sound file."""
        with open(self.sound_file, "rb") as f:
            f.seek(start)
            data = f.read(length)
        samples = memoryview(data[:len(data) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0)


# ---------------------------------------------------------------------------
# Peers on 127.0.0.1


def make_test_stream(workspace, path, channel, seconds):
    """Starts ffmpeg making an H.264 MPEG-TS test picture with moving parts and
    no sound, in one colour channel only ("red" or "blue") so that the screen
    tells which one plays."""
    gains = {"red": "rr=1:gg=0:bb=0", "blue": "rr=0:gg=0:bb=1"}[channel]
    return workspace.start(
        ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=25",
         "-t", str(seconds), "-vf", f"colorchannelmixer={gains}", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0",
         "-g", "25", "-pix_fmt", "yuv420p", "-f", "mpegts", path], log_name=f"ffmpeg-{os.path.basename(path)}.log")


class HttpServer:
    """python3's http.server on a free port of 127.0.0.1 over a folder of the
    workspace of its own, with its request log."""

    def __init__(self, workspace):
        self.folder = workspace.path("www")
        os.makedirs(self.folder)
        self.log = workspace.path("http.log")
        with open(self.log, "wb") as log:
            self.process = workspace.start([PYTHON, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                            self.folder, "0"], stdout=subprocess.PIPE, stderr=log)
        line = read_line(self.process.stdout, 30)
        found = re.search(r"port (\d+)", line)
        if not found:
            raise Abort("the HTTP server did not start: " + line)
        self.port = int(found.group(1))

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def path(self, name):
        return os.path.join(self.folder, name)

    def requests(self, name):
        """How many times the file has been asked for."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return len(re.findall(rf'"GET /{re.escape(name)} ', f.read()))


class SmtpServer:
    """tests/smtp_server.py with STARTTLS and a login, its certificate made now."""

    def __init__(self, workspace, user, password):
        folder = workspace.path("smtp")
        self.records = os.path.join(folder, "records")
        os.makedirs(self.records)
        self.certificate = os.path.join(folder, "certificate.pem")
        key = os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                        self.certificate], check=True, capture_output=True)
        with open(os.path.join(folder, "server.log"), "wb") as log:
            self.process = workspace.start(
                [PYTHON, os.path.join(TESTS_DIR, "smtp_server.py"), "--folder", self.records, "--starttls", "--cert",
                 self.certificate, "--key", key, "--user", user, "--password", password],
                stdout=subprocess.PIPE, stderr=log)
        line = read_line(self.process.stdout, 30)
        if not line.strip().isdigit():
            raise Abort("the SMTP server did not start")
        self.port = int(line)

    def mails(self):
        """Every mail received so far, as read by Python's mail parser."""
        found = []
        for n in range(1, 100):
            base = os.path.join(self.records, f"mail-{n}")
            if not os.path.exists(base + ".envelope"):
                break
            with open(base + ".eml", "rb") as f:
                found.append(email.message_from_bytes(f.read(), policy=email.policy.default))
        return found


def executable_from_arguments():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_KELVARO")
    return os.path.abspath(sys.argv[1])
