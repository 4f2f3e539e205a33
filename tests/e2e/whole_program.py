#!/usr/bin/python3
"""The real kelvaro executable on a private virtual X server without a window
manager, driven from outside with real pointer and key events from start to
exit, with real peers on 127.0.0.1: local HTTP streams, an SMTP server with
STARTTLS and a login, a URL opener that writes down what it is handed, and the
sound output routed through ALSA into a file.

In the order of one run: the splash window, the notice popup parked below the
screen, a click where Enter will show, the splash music, Enter, the popup
sliding in, its chat link, the two information windows (modal) and the website
item, a feedback mail, channels chosen by click and by keyboard, and the exit
with the farewell box while a stream plays.

Usage: whole_program.py PATH_TO_KELVARO
"""
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts

import startup_steps
from kelvaro_e2e import (Abort, Checks, HttpServer, Program, SmtpServer, Workspace, XServer, distinct_colours,
                         executable_from_arguments, holds_for, make_test_stream, mean_colour, pixels, wait_for)

SCREEN = (1600, 1200)
CHAT_ACCOUNT = "123456789"
USER = "feedback@[127.0.0.1]"
PASSWORD = "e2e-Pa55 word;#7731"
RECIPIENT = "makers@[127.0.0.1]"
MESSAGE = "Hello Kelvaro, 频道很好看! 42"
STREAM_SECONDS = 240

checks = Checks()


class Run:
    """One run of the program and everything it talks to."""

    def __init__(self, ws, exe):
        self.ws = ws
        self.x = XServer(ws, *SCREEN)
        self.http = HttpServer(ws)
        # The streams are made before the program starts, so that the encoders
        # take nothing from its start and its splash.
        encoders = [make_test_stream(ws, self.http.path("first.ts"), "red", STREAM_SECONDS),
                    make_test_stream(ws, self.http.path("last.ts"), "blue", STREAM_SECONDS)]
        for encoder in encoders:
            checks.require(encoder.wait(120) == 0, "ffmpeg made a test stream")
        self.smtp = SmtpServer(ws, USER, PASSWORD)
        self.website = "http://127.0.0.1:9/kelvaro/site?from=menu&lang=zh"
        settings = {
            "chat_account": CHAT_ACCOUNT,
            "website_url": self.website,
            "mail_server_host": "127.0.0.1",
            "mail_server_port": self.smtp.port,
            "mail_account_user": USER,
            "mail_account_password": PASSWORD,
            "feedback_sender": USER,
            "feedback_recipient": RECIPIENT,
            "mail_tls": "starttls",
            "mail_ca_file": self.smtp.certificate,
        }
        # The first and the last channel of category 28 play streams that the
        # screen and the server's log tell apart.
        streams = {(28, 0): self.http.url("first.ts"), (28, 110): self.http.url("last.ts")}
        self.program = Program(ws, self.x, exe, settings, streams, capture_sound=True)
        self.splash = None
        self.popup = None
        self.channel = None
        self.player = None

    def player_colour(self):
        """The mean colour of the middle of the picture in the playback window."""
        p = self.player
        return mean_colour(self.x.grab(p.x + 300, p.y + 200, 540, 280))


def splash_music(run):
    prog = run.program
    one_second = 44100 * 4
    checks(wait_for(lambda: prog.sound_bytes() >= 2 * one_second, 14) is not None,
           "the splash music reaches the sound device", f"{prog.sound_bytes()} bytes")
    start = prog.sound_bytes()
    grew = wait_for(lambda: prog.sound_bytes() >= start + one_second // 2, 5)
    loudest = prog.loudest_sample(0, prog.sound_bytes()) if prog.sound_bytes() else 0
    checks(grew is not None and loudest > 1000, "the music goes on, and it is not silence", f"loudest {loudest}")


def sound_stands_still(run):
    before = run.program.sound_bytes()
    time.sleep(1.0)
    return run.program.sound_bytes() == before


def nothing_enters_early(run):
    """A click where the Enter button will show, made as soon as the splash
    shows. The button stays once it shows: while it still does not show after
    the click has had its time, the click came before it, however long the
    program took to start."""
    x, s = run.x, run.splash
    checks.require(not startup_steps.enter_shown(run), "the Enter button does not show with the splash")
    x.click(s.x + 192, s.y + 540)
    checks(holds_for(lambda: not x.find(389), 1.0), "nothing enters before the Enter button shows")
    checks(not startup_steps.enter_shown(run), "the Enter button still does not show after that click",
           "it showed within the second after the click: too close to tell")


def enter(run):
    startup_steps.enter(checks, run, CHAT_ACCOUNT)
    checks(wait_for(lambda: sound_stands_still(run), 10) is not None, "the splash music ends with the splash")


def popup_in_sight(run):
    over = run.x.windows_over(run.popup.id)
    checks(not over, "no other window covers the popup at rest", ", ".join(f"{w.title} {w.x},{w.y}" for w in over))


def yellow_columns(run):
    """The columns of the popup's advertisement line that show its yellow text."""
    popup = run.x.window(run.popup.id)
    rgb = run.x.grab(popup.x, popup.y + 232, 380, 16)
    return sorted({i % 380 for i, (r, g, b) in enumerate(pixels(rgb)) if r > 180 and g > 180 and b < 90})


def chat_link(run):
    x, prog = run.x, run.program
    popup = x.window(run.popup.id)
    text = wait_for(lambda: (lambda cols: cols if len(cols) > 30 and cols[0] < 300 else None)(yellow_columns(run)), 15)
    checks.require(text is not None, "the advertisement line shows its text")

    # The pointer over the line stops it for good.
    def standing_still():
        before = yellow_columns(run)
        time.sleep(0.3)
        return before if before and yellow_columns(run) == before else None
    x.move(popup.x + text[0] + 20, popup.y + 240)
    stopped = wait_for(standing_still, 5)
    checks.require(stopped is not None and holds_for(lambda: yellow_columns(run) == stopped, 1.0),
                   "the line stops under the pointer")
    link = f"tencent://message/?uin={CHAT_ACCOUNT}"
    for clicks in (1, 2):
        x.click(popup.x + stopped[0] + 20, popup.y + 240)
        checks(wait_for(lambda: len(prog.urls()) >= clicks, 10) is not None and holds_for(
            lambda: len(prog.urls()) == clicks, 1.0) and prog.urls()[-1] == link,
            f"click {clicks} on the line hands the chat link to the URL opener once", prog.urls())


def playback(run):
    x, ch, http = run.x, run.channel, run.http
    checks.require(ch.show_category(28), "the last category shows its list")
    ch.click_first_channel()
    run.player = wait_for(lambda: x.find(1140, 704), 15)
    checks.require(run.player is not None, "choosing a channel opens the playback window")
    checks(not run.player.intersects(ch.window), "the playback window opens beside the channel window",
           f"channel {ch.window.x},{ch.window.y} {ch.window.width}x{ch.window.height}, "
           f"player {run.player.x},{run.player.y}")
    checks(wait_for(lambda: http.requests("first.ts") >= 1, 15) is not None, "the player asks for the first stream")

    def red():
        r, g, b = run.player_colour()
        return r > 40 and r > 3 * b
    checks(wait_for(red, 20) is not None, "the first channel's picture shows", run.player_colour())
    moving = run.x.grab(run.player.x + 300, run.player.y + 200, 540, 280)
    checks(wait_for(lambda: run.x.grab(run.player.x + 300, run.player.y + 200, 540, 280) != moving, 5) is not None
           and distinct_colours(moving) > 5, "the picture moves")

    # Back to the list without choosing anything: a click on its scroll bar.
    # Then the last channel by keyboard.
    ch.click_scroll_bar()
    checks(wait_for(lambda: x.focus() == ch.window.id, 5) is not None, "the channel window has the keyboard again",
           f"focus {x.focus()}")
    checks(http.requests("last.ts") == 0, "nothing has asked for the last stream yet")
    x.key("End", "Return")
    checks(wait_for(lambda: http.requests("last.ts") >= 1, 15) is not None,
           "End and Return in the list choose its last channel")

    def blue():
        r, g, b = run.player_colour()
        return b > 40 and b > 3 * r
    checks(wait_for(blue, 20) is not None, "the last channel's picture shows", run.player_colour())


def modal_window(run, menu, size, title, close_at, what):
    """Opens an information window through the menu, shows that the channel
    window takes no clicks meanwhile, and closes it with its close button."""
    x, ch = run.x, run.channel
    lists_before = ch.list_area_pixels()
    ch.choose_menu_item(menu)
    window = wait_for(lambda: x.find(*size, override_redirect=False), 10)
    checks.require(window is not None, f"{what} opens ({size[0]}x{size[1]})")
    if title is not None:
        checks(window.title == title, f"{what} is titled {title!r}", window.title)
    button = ch.category_button(1)  # which would show its list
    checks.require(not window.contains(*button), f"{what} leaves the category buttons in sight")
    x.click(*button)
    checks(holds_for(lambda: ch.list_area_pixels() == lists_before, 1.0) and x.find(*size, override_redirect=False),
           f"while {what} is open, a click on a category button does nothing")
    x.click(window.x + close_at[0], window.y + close_at[1])
    checks(wait_for(lambda: x.find(*size, override_redirect=False) is None, 10) is not None,
           f"the close button closes {what}")


def information_windows(run):
    ch, prog = run.channel, run.program
    modal_window(run, 3, (380, 435), None, (118 + 72, 400 + 13), "the author window")
    modal_window(run, 1, (380, 250), f"Kelvaro更新系统 作者：{CHAT_ACCOUNT}", (143 + 44, 183 + 16),
                 "the update notice")
    checks(ch.show_category(1), "with the information windows closed, the category buttons answer again")

    urls_before = len(prog.urls())
    for n in (1, 2):
        ch.choose_menu_item(2)
        checks(wait_for(lambda: len(prog.urls()) >= urls_before + n, 10) is not None and holds_for(
            lambda: len(prog.urls()) == urls_before + n, 1.0) and prog.urls()[-1] == run.website,
            f"choice {n} of the website item hands the website to the URL opener once", prog.urls()[urls_before:])


def feedback(run):
    x, ch, smtp = run.x, run.channel, run.smtp
    ch.click(268 + 56, 803 + 12)
    window = wait_for(lambda: x.find(380, 380), 10)
    checks.require(window is not None, "the feedback button opens the feedback window (380x380)")
    field = (window.x + 10 + 9 + 170, window.y + 32 + 36 + 120)
    x.click(*field)
    x.key("ctrl+a")
    x.type(MESSAGE)
    x.click(window.x + 275 + 48, window.y + 333 + 16)
    checks(wait_for(lambda: smtp.mails(), 30) is not None, "the SMTP server receives a mail")
    mails = smtp.mails()
    if mails:
        mail = mails[0]
        body = mail.get_content().replace("\r\n", "\n")
        checks(body.rstrip("\n") == MESSAGE, "the mail's body is the typed message", repr(body))
        checks(str(mail["subject"]) == "Kelvaro意见建议留言箱", "the mail's subject", str(mail["subject"]))
        checks(mail["from"].addresses[0].addr_spec == USER and mail["to"].addresses[0].addr_spec == RECIPIENT,
               "the mail's sender and recipient", f'{mail["from"]} -> {mail["to"]}')
    thanks = wait_for(lambda: x.find(title="留言成功："), 15)
    checks.require(thanks is not None, "the thank-you box shows")
    checks(wait_for(lambda: x.focus() == thanks.id, 5) is not None, "the thank-you box has the keyboard")
    x.key("Return")
    checks(wait_for(lambda: x.find(title="留言成功：") is None, 10) is not None, "Return confirms the thank-you box")
    checks(len(smtp.mails()) == 1, "one mail for one press of the send button")
    checks(PASSWORD not in run.program.stderr(), "the program's output never shows the password")
    # Its close button closes the feedback window.
    x.click(window.x + 288 + 44, window.y + 16)
    checks(wait_for(lambda: x.find(380, 380) is None, 10) is not None, "the close button closes the feedback window")


def exit_with_farewell(run):
    x, ch, prog = run.x, run.channel, run.program
    urls_before = prog.urls()
    ch.choose_menu_item(0)
    box = wait_for(lambda: x.find(title="提示"), 10)
    checks.require(box is not None, "the farewell box shows")
    checks(x.find(389) is None and x.find(380, 250, override_redirect=True) is None and x.find(380, 640) is None,
           "the channel window, the splash window and the popup have closed")
    checks(x.find(1140, 704) is not None, "the playback window stays")
    # The box, which does not change, may cover part of the picture.
    p = run.player
    picture = x.grab(p.x, p.y, p.width, 680)
    checks(wait_for(lambda: x.grab(p.x, p.y, p.width, 680) != picture, 5) is not None,
           "the stream goes on playing behind the box")
    checks(holds_for(lambda: prog.urls() == urls_before, 1.0), "the website waits for the box to be confirmed")
    checks(wait_for(lambda: x.focus() == box.id, 5) is not None, "the farewell box has the keyboard")
    x.key("Return")
    code = prog.exit_code(15)
    checks(code == 0, "once the box is confirmed the program ends with exit code 0", f"exit code {code}")
    # The URL opener runs on its own and may still be at work.
    def new():
        return prog.urls()[len(urls_before):]
    checks(wait_for(new, 10) and holds_for(lambda: new() == [run.website], 1.0),
           "the website is handed to the URL opener exactly once, after the box", new())


def main():
    exe = executable_from_arguments()
    with Workspace() as ws:
        try:
            run = Run(ws, exe)
            startup_steps.splash_and_parked_popup(checks, run)
            nothing_enters_early(run)
            splash_music(run)
            enter(run)
            startup_steps.popup_slides_in(checks, run)
            popup_in_sight(run)
            chat_link(run)
            information_windows(run)
            feedback(run)
            playback(run)
            exit_with_farewell(run)
        except Abort as stop:
            print(f"stopped: {stop}", flush=True)
        except Exception:
            checks(False, "the test ran to its end")
            raise
        finally:
            if checks.failures and "run" in locals():
                print("program output:\n" + run.program.stderr(), flush=True)
    return checks.exit_code()


if __name__ == "__main__":
    sys.exit(main())
