#!/usr/bin/python3
"""The real kelvaro executable driven from outside in two runs side by side,
each on a private virtual X server of its own:

- under the openbox window manager (1280x1024): the notice popup stays out of
  the window manager's hands (no task-bar entry), parks below the screen,
  slides in without ever taking the keyboard, and its close button closes it;
  the update notice opens with its whole frame on the screen, does not stay
  minimised, and its close box and Alt+F4 close it; then a channel plays and
  Ctrl+C (SIGINT to the program's process group, as a terminal sends it) ends
  the program promptly and cleanly;
- without a window manager on a smaller screen (1366x768): the popup parks and
  comes to rest where this screen puts it; then a channel plays and SIGTERM
  ends the program promptly and cleanly.

Both programs are started at once, so that their fifteen seconds of splash
pass together.

Usage: window_manager_and_signals.py PATH_TO_KELVARO
"""
import os
import re
import signal
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts


import startup_steps
from kelvaro_e2e import (Abort, Checks, HttpServer, Program, Workspace, XServer, executable_from_arguments, holds_for,
                         make_test_stream, mean_colour, wait_for)

CHAT_ACCOUNT = "2718281828"
UPDATE_NOTICE_TITLE = "Kelvaro更新系统 作者：" + CHAT_ACCOUNT
STREAM_SECONDS = 120

checks = Checks()


class Run:
    def __init__(self, ws, exe, name, screen, window_manager, stream_url):
        self.name = name
        self.checks = checks.labelled(name)
        self.x = XServer(ws, *screen, window_manager=window_manager)
        self.program = Program(ws, self.x, exe, {"chat_account": CHAT_ACCOUNT,
                                                 "website_url": "http://127.0.0.1:9/kelvaro/"},
                               {(1, 0): stream_url}, name=name)
        self.splash = self.popup = self.channel = self.player = None


def close_button_closes_the_popup(run):
    x, popup = run.x, run.x.window(run.popup.id)
    x.click(popup.x + 312 + 36, popup.y + 12)  # "点击关闭", top right
    run.checks(wait_for(lambda: x.window(run.popup.id) is None, 10) is not None, "the close button destroys the popup")


def title_bar_buttons(x, wid):
    """The middles of the buttons on show in the title bar openbox puts around
    window `wid` (the small squares above the window), from left to right. By
    default openbox shows the window's icon on the left, then the title, and
    on the right the minimise, maximise and close boxes."""
    client = x.window(wid)
    tree = x.run("xwininfo", "-tree", "-id", str(x.top_level_of(wid)))
    buttons = []
    for wid_text, width, height, left, top in re.findall(r"^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+"
                                                      r"\s+\+(-?\d+)\+(-?\d+)\s*$", tree, re.M):
        width, height, left, top = int(width), int(height), int(left), int(top)
        if width == height and 8 <= width <= 32 and top + height <= client.y:
            button = x.window(int(wid_text, 16))
            if button and button.viewable:
                buttons.append((left + width // 2, top + height // 2))
    return sorted(buttons)


def update_notice_as_framed_window(run):
    """The update notice, opened through the menu, lies with its whole frame on
    the screen, asks for a close box and no minimise button, does not stay
    minimised, and closes by its close box and by Alt+F4 as by its own button,
    while Alt+F4 leaves the channel window open."""
    x, ch = run.x, run.channel

    def open_notice():
        ch.choose_menu_item(1)
        notice = wait_for(lambda: x.find(380, 250, title=UPDATE_NOTICE_TITLE), 10)
        run.checks.require(notice is not None, "the menu opens the update notice")
        return notice

    def closes(notice, how):
        run.checks(wait_for(lambda: x.find(380, 250, title=UPDATE_NOTICE_TITLE) is None, 10) is not None,
                   f"{how} closes the update notice")
        run.checks(wait_for(lambda: x.focus() == ch.window.id, 10) is not None,
                   f"after {how}, the channel window has the keyboard again", f"focus {x.focus()}")

    notice = open_notice()
    frame = x.window(x.top_level_of(notice.id))
    extents = x.window_property(notice.id, "_NET_FRAME_EXTENTS")
    run.checks(frame is not None and frame.y < notice.y and 0 <= frame.x and 0 <= frame.y
               and frame.x + frame.width <= x.width and frame.y + frame.height <= x.height,
               "the update notice lies with its whole frame, title bar included, on the screen",
               f"frame {frame}, window {notice}, extents {extents}")
    # Motif hints: flags, functions, decorations. Among the functions closing
    # is 0x20 and minimising 0x8, among the decorations the minimise box 0x20.
    motif = [int(v, 16) for v in x.window_property(notice.id, "_MOTIF_WM_HINTS").split(",")]
    run.checks(len(motif) >= 3 and motif[0] & 3 == 3 and motif[1] & 0x20 and not motif[1] & 0x8
               and not motif[2] & 0x20, "the modal update notice asks for a close box and no minimise button",
               f"_MOTIF_WM_HINTS {motif}")
    # Openbox offers minimising all the same. xdotool waits for the window to
    # go, which it may come back too soon to be seen: hence the short bound.
    x.run("xdotool", "windowminimize", "--sync", str(notice.id), timeout=5)
    run.checks(wait_for(lambda: x.find(380, 250, title=UPDATE_NOTICE_TITLE), 10) is not None,
               "the modal update notice, minimised by the window manager, comes back at once")

    buttons = [b for b in title_bar_buttons(x, notice.id) if b[0] > notice.x + notice.width // 2]
    run.checks.require(buttons, "the update notice's title bar shows a close box")
    x.click(*buttons[-1])
    closes(notice, "its close box")

    # The channel window has no close box and refuses Alt+F4: its menu answers after it.
    x.key("alt+F4")
    notice = open_notice()
    run.checks(x.find(389) is not None, "Alt+F4 leaves the channel window open")
    run.checks.require(wait_for(lambda: x.focus() == notice.id, 10) is not None,
                       "the update notice takes the keyboard", f"focus {x.focus()}")
    x.key("alt+F4")
    closes(notice, "Alt+F4")


def popup_outside_the_window_manager(run):
    x = run.x
    clients = x.root_property_ids("_NET_CLIENT_LIST")
    state = x.window_property(run.popup.id, "_NET_WM_STATE")
    run.checks(run.popup.id not in clients or "_NET_WM_STATE_SKIP_TASKBAR" in state,
               "the popup has no task-bar entry of its own", f"clients {clients}, state {state!r}")


def play_a_channel(run):
    x, ch = run.x, run.channel
    run.checks.require(ch.show_category(1), "the first category shows its list")
    ch.click_first_channel()
    run.player = wait_for(lambda: x.find(1140, 704), 15)
    run.checks.require(run.player is not None, "choosing a channel opens the playback window")
    p = run.player

    def red():
        r, g, b = mean_colour(x.grab(p.x + 300, p.y + 200, 540, 280))
        return r > 40 and r > 3 * b
    run.checks.require(wait_for(red, 30) is not None, "the stream plays")


def ends_on_signal(run, sig, whole_group):
    prog = run.program
    (os.killpg if whole_group else os.kill)(prog.process.pid, sig)
    code = prog.exit_code(5)
    run.checks(code == 0, f"{signal.Signals(sig).name} while a stream plays ends the program within 5 s, "
               "with exit code 0", f"exit code {code}")
    run.checks(wait_for(lambda: not run.x.program_windows(), 5) is not None, "no window of it is left")
    run.checks(not any(name.startswith("core") for name in os.listdir(prog.cwd)), "no core dump")


def main():
    exe = executable_from_arguments()
    with Workspace() as ws:
        try:
            http = HttpServer(ws)
            encoder = make_test_stream(ws, http.path("stream.ts"), "red", STREAM_SECONDS)
            managed = Run(ws, exe, "openbox", (1280, 1024), True, http.url("stream.ts"))
            bare = Run(ws, exe, "no window manager", (1366, 768), False, http.url("stream.ts"))
            for run in (managed, bare):
                startup_steps.splash_and_parked_popup(run.checks, run)
            managed.checks(managed.splash.id in managed.x.root_property_ids("_NET_CLIENT_LIST"),
                           "the window manager manages the splash window")
            popup_outside_the_window_manager(managed)
            checks.require(encoder.wait(120) == 0, "ffmpeg made a test stream")

            startup_steps.enter(managed.checks, managed, CHAT_ACCOUNT)
            startup_steps.popup_slides_in(managed.checks, managed)
            managed.checks(not managed.x.windows_over(managed.popup.id), "no other window covers the popup at rest")
            popup_outside_the_window_manager(managed)
            close_button_closes_the_popup(managed)
            managed.checks(holds_for(lambda: managed.program.process.poll() is None, 1.0),
                           "the program runs on without the popup")
            update_notice_as_framed_window(managed)
            play_a_channel(managed)
            ends_on_signal(managed, signal.SIGINT, whole_group=True)

            startup_steps.enter(bare.checks, bare, CHAT_ACCOUNT)
            startup_steps.popup_slides_in(bare.checks, bare)
            play_a_channel(bare)
            ends_on_signal(bare, signal.SIGTERM, whole_group=False)
        except Abort as stop:
            print(f"stopped: {stop}", flush=True)
        except Exception:
            checks(False, "the test ran to its end")
            raise
        finally:
            if checks.failures:
                for run in [r for r in (locals().get("managed"), locals().get("bare")) if r]:
                    print(f"{run.name} program output:\n" + run.program.stderr(), flush=True)
    return checks.exit_code()


if __name__ == "__main__":
    sys.exit(main())
