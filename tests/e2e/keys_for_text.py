#!/usr/bin/python3
"""Gives every character of TEXT that no key of the keyboard map produces a key
of its own in the map of the X server of $DISPLAY (as xmodmap would), so that
`xdotool type` types it with an ordinary key of the map.

Otherwise xdotool binds such a character (any Chinese one) to a spare key just
for the moment of typing it and unbinds it at once; a program that fetches the
changed map only after the unbinding reads a key without a character, and the
character is lost now and then.

Usage: keys_for_text.py TEXT
"""
import ctypes
import sys

NO_SYMBOL = 0


def keysym(character):
    code = ord(character)
    return code if code < 0x100 else 0x01000000 | code


def main():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    first, last = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(first), ctypes.byref(last))
    count = last.value - first.value + 1
    per_key = ctypes.c_int()
    table = x11.XGetKeyboardMapping(display, first.value, count, ctypes.byref(per_key))
    keys = {first.value + k: [table[k * per_key.value + i] for i in range(per_key.value)] for k in range(count)}
    x11.XFree(table)

    present = {sym for syms in keys.values() for sym in syms}
    missing = sorted({keysym(c) for c in sys.argv[1]} - present)
    # Keys without any symbol, from the top: xdotool takes its spare key from the bottom.
    free = [code for code in sorted(keys, reverse=True) if all(sym == NO_SYMBOL for sym in keys[code])]
    if len(missing) > len(free):
        sys.exit(f"only {len(free)} keys are free for {len(missing)} characters")
    for code, sym in zip(free, missing):
        x11.XChangeKeyboardMapping(display, code, 1, (ctypes.c_ulong * 1)(sym), 1)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
