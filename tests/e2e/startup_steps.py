"""The start of every run, driven from outside: the splash window, the notice
popup parked below the screen, the Enter button after fifteen seconds, and the
popup sliding in. Each step records its checks and the windows it found on
`run` (an object with `x`, `program`, `splash`, `popup` and `channel`)."""
from channel_window import TITLE_PREFIX, ChannelWindow
from kelvaro_e2e import holds_for, mean_colour, wait_for

POPUP_SIZE = (380, 250)
REST_MARGIN = 30


def keyboard_holder(x):
    """The window with the keyboard focus; under a window manager also the one
    it calls active, when the two differ."""
    focus = x.focus()
    if x.window_manager is not None:
        active = x.root_property_ids("_NET_ACTIVE_WINDOW")
        if active and active[0] != focus:
            return None
    return focus


def splash_and_parked_popup(checks, run):
    x = run.x
    run.splash = wait_for(lambda: x.find(380, 640), 30)
    checks.require(run.splash is not None, "the splash window (380x640) shows")
    motif = x.window_property(run.splash.id, "_MOTIF_WM_HINTS").split(",")
    checks(len(motif) >= 3 and int(motif[0], 16) & 2 and int(motif[2], 16) == 0, "the splash window asks for no frame")

    run.popup = wait_for(lambda: x.find(*POPUP_SIZE, override_redirect=True), 10)
    checks.require(run.popup is not None, "the notice popup (380x250) exists, out of the window manager's hands")
    checks((run.popup.x, run.popup.y) == (x.width - 380, x.height),
           "the popup is parked just below the bottom edge, flush right", f"at {run.popup.x},{run.popup.y}")
    checks(wait_for(lambda: keyboard_holder(x) == run.splash.id, 10) is not None,
           "the keyboard focus is on the splash window, not on the popup", f"focus {keyboard_holder(x)}")


def enter_shown(run):
    s = run.splash
    r, g, b = mean_colour(run.x.grab(s.x + 128, s.y + 528, 128, 24))
    return r > 120 and g > 120 and b < 60  # the button's yellow face


def enter(checks, run, chat_account):
    """Waits for the Enter button, clicks it for real and finds the channel window."""
    x, s = run.x, run.splash
    checks.require(wait_for(lambda: enter_shown(run), 30), "the Enter button shows after 15 s")
    x.click(s.x + 192, s.y + 540)
    channel = wait_for(lambda: x.find(389), 15)
    checks.require(channel is not None and channel.title == TITLE_PREFIX + chat_account,
                   "Enter opens the channel window with its title", channel and channel.title)
    run.channel = ChannelWindow(x, channel)
    checks(wait_for(lambda: x.find(380, 640) is None, 5) is not None, "the splash window is hidden")


def popup_slides_in(checks, run):
    """Follows the popup up to its rest, watching that it never takes the keyboard."""
    x = run.x
    rest = x.height - POPUP_SIZE[1] - REST_MARGIN
    tops = []
    holders = set()

    def at_rest():
        w = x.window(run.popup.id)
        holders.add(keyboard_holder(x))
        if w:
            tops.append(w.y)
        return w is not None and w.y == rest

    checks(wait_for(at_rest, 60, interval=0.05) is not None, "the popup slides up to 30 pixels above the bottom",
           f"last tops {tops[-3:]}")
    checks(all(a >= b for a, b in zip(tops, tops[1:])) and len(set(tops)) > 3, "it slides up step by step, never down")
    checks(holds_for(lambda: (lambda w: w and (w.x, w.y) == (x.width - 380, rest))(x.window(run.popup.id)), 1.0),
           "it comes to rest flush right and stays there")
    checks(run.popup.id not in holders and x.focus() == run.channel.window.id,
           "the popup never takes the keyboard focus", f"holders {holders}")
