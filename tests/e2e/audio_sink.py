#!/usr/bin/python3
"""Takes a program's sound output on standard input and appends it to FILE at
the pace a sound card would play it: 44100 frames a second of 16-bit stereo.

ALSA's file plugin pipes a stream's bytes into this command. Its own "null"
device takes them as fast as they come, which would let a synthesizer render
as fast as the CPU allows; reading no faster than a card plays holds the
writer to real time, as a sound card does.

Usage: audio_sink.py FILE
"""
import sys
import time

BYTES_PER_SECOND = 44100 * 2 * 2


def main():
    started = time.monotonic()
    taken = 0
    with open(sys.argv[1], "ab", buffering=0) as out:
        while True:
            chunk = sys.stdin.buffer.read1(4096)
            if not chunk:
                return
            out.write(chunk)
            taken += len(chunk)
            ahead = taken / BYTES_PER_SECOND - (time.monotonic() - started)
            if ahead > 0:
                time.sleep(ahead)


if __name__ == "__main__":
    main()
