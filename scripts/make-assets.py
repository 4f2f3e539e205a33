#!/usr/bin/python3
"""Generate kelvaro's art and music assets into assets/.

Everything here is drawn or composed procedurally, so the assets can be
rebuilt at any time and the output is byte-for-byte reproducible:

    /usr/bin/python3 scripts/make-assets.py

Only the Python standard library is used.  PNG and MIDI files are written
directly; the three JPEG backgrounds are rendered to a PPM first and then
encoded by ImageMagick's `convert`.

Produced files:
    channel_background.jpg   389x880  channel-choosing window background
    splash_background.jpg    380x640  splash screen picture
    notice_background.jpg    595x357  notice popup background
    icon.png                 1603x1603 palette PNG program icon
    pointer_arrow.png        32x32 RGBA arrow pointer, hot spot (0,0)
    pointer_move.png         32x32 RGBA four-way move pointer
    pointer_ibeam.png        32x32 RGBA I-beam pointer drawn from (0,0)
    splash_music.mid         format-1, 8-track welcome theme (~51 s)
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets")
JPEG_QUALITY = 95


# ---------------------------------------------------------------------------
# Small maths helpers
# ---------------------------------------------------------------------------

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return a + (b - a) * t


def mix3(c0, c1, t):
    return (mix(c0[0], c1[0], t), mix(c0[1], c1[1], t), mix(c0[2], c1[2], t))


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def hash01(x, y, salt=0):
    """Cheap deterministic per-pixel hash in [0, 1)."""
    h = (x * 374761393 + y * 668265263 + salt * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFF) / 65536.0


def gradient(stops, t):
    """Piecewise-linear colour ramp; stops = [(pos, (r, g, b)), ...]."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix3(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


def seg_dist(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else clamp(((px - x0) * dx + (py - y0) * dy) / ll)
    ex, ey = px - (x0 + dx * t), py - (y0 + dy * t)
    return math.sqrt(ex * ex + ey * ey)


def round_box_sd(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle centred on (cx, cy)."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return math.sqrt(ox * ox + oy * oy) + min(max(qx, qy), 0.0) - r


# ---------------------------------------------------------------------------
# Floating-point RGB canvas used for the JPEG backgrounds
# ---------------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.r = [0.0] * (w * h)
        self.g = [0.0] * (w * h)
        self.b = [0.0] * (w * h)

    def shade(self, fn):
        """Set every pixel to fn(x, y) -> (r, g, b)."""
        w = self.w
        for y in range(self.h):
            row = y * w
            for x in range(w):
                r, g, b = fn(x + 0.5, y + 0.5)
                i = row + x
                self.r[i], self.g[i], self.b[i] = r, g, b

    def _box(self, x0, y0, x1, y1):
        return (max(0, int(math.floor(x0))), max(0, int(math.floor(y0))),
                min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1))

    def blend(self, i, col, a):
        if a <= 0.0:
            return
        self.r[i] += (col[0] - self.r[i]) * a
        self.g[i] += (col[1] - self.g[i]) * a
        self.b[i] += (col[2] - self.b[i]) * a

    def add(self, i, col, k):
        self.r[i] += col[0] * k
        self.g[i] += col[1] * k
        self.b[i] += col[2] * k

    def mul(self, i, k):
        self.r[i] *= k
        self.g[i] *= k
        self.b[i] *= k

    def field(self, box, fn):
        """Call fn(i, x, y) for every pixel centre inside the box."""
        bx0, by0, bx1, by1 = self._box(*box)
        for y in range(by0, by1):
            row = y * self.w
            for x in range(bx0, bx1):
                fn(row + x, x + 0.5, y + 0.5)

    def glow(self, cx, cy, rx, ry, col, k):
        """Additive soft elliptical (gaussian) glow."""
        def f(i, x, y):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            if d < 9.0:
                self.add(i, col, k * math.exp(-d))
        self.field((cx - 3 * rx, cy - 3 * ry, cx + 3 * rx, cy + 3 * ry), f)

    def line(self, x0, y0, x1, y1, width, col, alpha=1.0, glow=0.0, glow_k=0.0):
        """Anti-aliased segment, optionally with an additive halo."""
        pad = width / 2 + 1 + glow * 3

        def f(i, x, y):
            d = seg_dist(x, y, x0, y0, x1, y1)
            if glow > 0.0:
                self.add(i, col, glow_k * math.exp(-(d / glow) ** 2))
            cov = clamp(width / 2 + 0.5 - d)
            if cov > 0.0:
                self.blend(i, col, cov * alpha)
        self.field((min(x0, x1) - pad, min(y0, y1) - pad,
                    max(x0, x1) + pad, max(y0, y1) + pad), f)

    def polyline(self, pts, width, col, alpha=1.0, glow=0.0, glow_k=0.0):
        """A connected stroke; each pixel takes its distance to the nearest piece."""
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        pad = width / 2 + 1 + glow * 3
        segs = list(zip(pts, pts[1:]))

        def f(i, x, y):
            d = min(seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs)
            if glow > 0.0:
                self.add(i, col, glow_k * math.exp(-(d / glow) ** 2))
            cov = clamp(width / 2 + 0.5 - d)
            if cov > 0.0:
                self.blend(i, col, cov * alpha)
        self.field((min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad), f)

    def disc(self, cx, cy, rad, col, alpha=1.0):
        def f(i, x, y):
            d = math.hypot(x - cx, y - cy)
            self.blend(i, col, clamp(rad + 0.5 - d) * alpha)
        self.field((cx - rad - 1, cy - rad - 1, cx + rad + 1, cy + rad + 1), f)

    def soft_disc(self, cx, cy, rad, feather, col, alpha):
        def f(i, x, y):
            d = math.hypot(x - cx, y - cy)
            self.blend(i, col, (1.0 - smoothstep(rad - feather, rad, d)) * alpha)
        self.field((cx - rad, cy - rad, cx + rad, cy + rad), f)

    def arc(self, cx, cy, rad, width, col, alpha, a0, a1, glow=0.0, glow_k=0.0):
        """Anti-aliased circular arc between angles a0..a1 (radians, y down)."""
        pad = rad + width + glow * 3 + 1

        def f(i, x, y):
            ang = math.atan2(y - cy, x - cx)
            # fade the arc's two ends out instead of cutting them off
            edge = min(ang - a0, a1 - ang)
            if edge <= 0.0:
                return
            fade = smoothstep(0.0, 0.25, edge)
            d = abs(math.hypot(x - cx, y - cy) - rad)
            if glow > 0.0:
                self.add(i, col, glow_k * fade * math.exp(-(d / glow) ** 2))
            cov = clamp(width / 2 + 0.5 - d)
            if cov > 0.0:
                self.blend(i, col, cov * alpha * fade)
        self.field((cx - pad, cy - pad, cx + pad, cy + pad), f)

    def round_rect(self, cx, cy, hw, hh, r, col, alpha=1.0, stroke=0.0, glow=0.0, glow_k=0.0):
        """Filled (stroke == 0) or outlined rounded rectangle with optional halo."""
        pad = stroke + glow * 3 + 2

        def f(i, x, y):
            sd = round_box_sd(x, y, cx, cy, hw, hh, r)
            d = abs(sd) if stroke > 0.0 else max(sd, 0.0)
            if glow > 0.0:
                self.add(i, col, glow_k * math.exp(-(d / glow) ** 2))
            if stroke > 0.0:
                cov = clamp(stroke / 2 + 0.5 - d)
            else:
                cov = clamp(0.5 - sd)
            if cov > 0.0:
                self.blend(i, col, cov * alpha)
        self.field((cx - hw - pad, cy - hh - pad, cx + hw + pad, cy + hh + pad), f)

    def rect(self, x0, y0, x1, y1, col, alpha=1.0):
        def f(i, x, y):
            self.blend(i, col, alpha)
        self.field((x0, y0, x1 - 1, y1 - 1), f)

    def vignette(self, strength, power=2.0):
        cx, cy = self.w / 2.0, self.h / 2.0
        for y in range(self.h):
            for x in range(self.w):
                dx = (x + 0.5 - cx) / cx
                dy = (y + 0.5 - cy) / cy
                d = math.sqrt(dx * dx + dy * dy) / math.sqrt(2.0)
                self.mul(y * self.w + x, 1.0 - strength * d ** power)

    def to_rgb_bytes(self, salt):
        """Quantise to 8 bits with a light deterministic dither (no banding)."""
        out = bytearray(self.w * self.h * 3)
        j = 0
        for y in range(self.h):
            for x in range(self.w):
                i = y * self.w + x
                n = hash01(x, y, salt) - 0.5
                for v in (self.r[i], self.g[i], self.b[i]):
                    q = int(v + n * 1.6 + 0.5)
                    out[j] = 0 if q < 0 else 255 if q > 255 else q
                    j += 1
        return out


def save_jpeg(canvas, name, salt):
    data = canvas.to_rgb_bytes(salt)
    path = os.path.join(OUT, name)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "frame.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (canvas.w, canvas.h))
            f.write(data)
        subprocess.run(["convert", ppm, "-strip", "-interlace", "none",
                        "-sampling-factor", "4:4:4", "-quality", str(JPEG_QUALITY),
                        "jpeg:" + path], check=True)
    return path


# ---------------------------------------------------------------------------
# PNG writer
# ---------------------------------------------------------------------------

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, w, h, color_type, rows, palette=None, alphas=None):
    """rows: list of bytes per scanline (without the filter byte), bit depth 8."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw += row
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0))
    if palette is not None:
        png += _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
        if alphas is not None:
            png += _chunk(b"tRNS", bytes(alphas))
    png += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------
# Channel-choosing window background, 389x880
# ---------------------------------------------------------------------------
# The window paints its own blue; this picture sits behind a yellow-text,
# maroon-button column at x=8..104 and a black channel list occupying
# x=120..368, y=40..608.  The art therefore lives around the list (a soft
# "screen glow"), and in the open strip at the bottom (a broadcast mast
# sending signal rings over a night skyline).

def channel_background():
    W, H = 389, 880
    c = Canvas(W, H)
    sky = [(0.00, (3, 6, 26)), (0.35, (2, 5, 22)), (0.70, (4, 10, 38)),
           (0.90, (10, 22, 70)), (1.00, (6, 12, 40))]

    def base(x, y):
        col = gradient(sky, y / H)
        # a faint diagonal light sweep from the top right
        d = (x * 0.55 + (H - y) * 0.35 - 330.0) / 90.0
        k = math.exp(-d * d) * 0.55
        r, g, b = col[0] + 4 * k, col[1] + 10 * k, col[2] + 34 * k
        # soft CRT scanlines: a gentle 4-pixel ripple
        s = 1.0 - 0.09 * (0.5 + 0.5 * math.cos(y * math.pi / 2.0))
        return r * s, g * s, b * s
    c.shade(base)

    # the left column: a slightly darker, quiet panel for text and buttons
    c.round_rect(56, 440, 52, 436, 10, (1, 3, 14), alpha=0.45)
    c.line(111.5, 30, 111.5, 850, 1.0, (40, 80, 190), alpha=0.25)

    # screen glow around the black channel list
    c.round_rect(244, 324, 124, 284, 6, (30, 90, 230), alpha=0.0,
                 stroke=2.0, glow=14.0, glow_k=0.28)
    c.round_rect(244, 324, 126, 286, 8, (70, 140, 255), alpha=0.55, stroke=1.2)

    # skyline silhouette across the bottom
    rnd = random.Random(4021)
    x = 0.0
    while x < W:
        bw = rnd.randint(14, 34)
        bh = rnd.randint(22, 78)
        top = H - 18 - bh
        c.rect(int(x), top, int(x + bw), H, (2, 4, 16), alpha=0.93)
        # a few warm windows, dim so they stay in the background
        for wy in range(top + 6, H - 22, 8):
            for wx in range(int(x) + 4, int(x + bw) - 4, 6):
                h = hash01(wx, wy, 77)
                if h < 0.16:
                    c.rect(wx, wy, wx + 2, wy + 3, (200, 170, 90), alpha=0.35 + h)
        x += bw + rnd.randint(0, 5)
    c.rect(0, H - 18, W, H, (1, 2, 10))

    # broadcast mast, standing behind the skyline on the right
    mx, top, foot = 300.0, 672.0, 842.0
    legs = ((mx - 22, foot), (mx + 22, foot))
    steel = (120, 150, 220)
    c.line(mx, top, legs[0][0], legs[0][1], 2.2, steel, 0.85)
    c.line(mx, top, legs[1][0], legs[1][1], 2.2, steel, 0.85)
    n = 7
    for k in range(n):
        t0, t1 = k / n, (k + 1) / n
        ya, yb = mix(top, foot, t0), mix(top, foot, t1)
        wa, wb = 22 * t0, 22 * t1
        c.line(mx - wa, ya, mx + wb, yb, 1.0, steel, 0.55)
        c.line(mx + wa, ya, mx - wb, yb, 1.0, steel, 0.55)
        c.line(mx - wb, yb, mx + wb, yb, 1.0, steel, 0.5)
    c.line(mx, top, mx, top - 22, 1.6, steel, 0.9)
    c.glow(mx, top - 24, 9, 9, (255, 90, 70), 0.9)
    c.disc(mx, top - 24, 2.6, (255, 170, 150))

    # signal rings leaving the mast top, fading with distance
    for k, rad in enumerate((26, 46, 68, 92, 118)):
        a = 0.65 * (1.0 - k / 5.5)
        c.arc(mx, top - 24, rad, 1.6, (90, 170, 255), a,
              -math.pi * 0.95, -math.pi * 0.05, glow=4.0, glow_k=0.10 * a)

    # a few far stars in the top strip and the lower sky
    rnd = random.Random(99)
    for _ in range(60):
        sx, sy = rnd.uniform(0, W), rnd.uniform(0, H)
        if 112 < sx < 376 and 30 < sy < 618:
            continue
        if sx < 108 and sy > 20:
            continue  # keep the button column calm
        c.disc(sx, sy, rnd.uniform(0.4, 1.0), (200, 215, 255), rnd.uniform(0.25, 0.7))

    c.vignette(0.35)
    return save_jpeg(c, "channel_background.jpg", 1)


# ---------------------------------------------------------------------------
# Splash screen picture, 380x640
# ---------------------------------------------------------------------------
# White title text sits at y~250-300 and yellow text at y~470-570, both
# centred on x~190, so those bands are kept dark and plain.  Above the
# title floats a glowing TV with a signal trace; between the two text
# blocks run slow signal waves; hills and a horizon glow close the bottom.

def splash_background():
    W, H = 380, 640
    c = Canvas(W, H)
    sky = [(0.00, (2, 3, 16)), (0.30, (6, 8, 34)), (0.60, (10, 12, 46)),
           (0.86, (22, 18, 66)), (1.00, (34, 40, 96))]

    def base(x, y):
        r, g, b = gradient(sky, y / H)
        # darken behind the two text blocks so the lettering reads well
        k = 1.0 - 0.35 * math.exp(-((y - 275) / 45.0) ** 2) \
                - 0.30 * math.exp(-((y - 520) / 70.0) ** 2)
        return r * k, g * k, b * k
    c.shade(base)

    # stars, dimmer where text will be drawn
    rnd = random.Random(2718)
    for _ in range(170):
        sx, sy = rnd.uniform(0, W), rnd.uniform(0, 600)
        a = rnd.uniform(0.25, 0.95)
        if 225 < sy < 320 or 455 < sy < 585:
            a *= 0.3
        rad = rnd.choice((0.45, 0.55, 0.7, 0.9, 1.2))
        tint = rnd.choice(((255, 255, 255), (200, 215, 255), (255, 235, 200)))
        c.disc(sx, sy, rad, tint, a)
        if rad > 1.0:
            c.glow(sx, sy, 3.0, 3.0, tint, 0.12 * a)

    # the glowing TV above the title
    tx, ty, hw, hh = 190.0, 136.0, 92.0, 62.0
    c.glow(tx, ty, 120, 80, (30, 70, 170), 0.35)
    c.round_rect(tx, ty, hw - 6, hh - 6, 14, (8, 24, 70), alpha=0.85)
    c.glow(tx - 20, ty - 12, 60, 34, (60, 120, 230), 0.25)
    c.round_rect(tx, ty, hw, hh, 18, (110, 190, 255), alpha=0.95,
                 stroke=3.0, glow=7.0, glow_k=0.22)
    # antenna
    for ex, ey in ((tx - 46, 36.0), (tx + 52, 30.0)):
        c.line(tx, ty - hh, ex, ey, 2.2, (110, 190, 255), 0.9, glow=4.0, glow_k=0.15)
        c.disc(ex, ey, 4.0, (255, 222, 90))
        c.glow(ex, ey, 8, 8, (255, 200, 60), 0.35)
    c.disc(tx, ty - hh, 5.0, (110, 190, 255))
    # a heartbeat-like signal trace across the screen
    pts = []
    for k in range(0, 141):
        xx = tx - 70 + k
        u = (k - 70) / 70.0
        yy = ty + 8 * math.sin(k * 0.21) * math.exp(-2.5 * u * u) \
             + 18 * math.exp(-((k - 78) / 4.0) ** 2) * math.sin((k - 78) * 0.9)
        pts.append((xx, yy))
    c.polyline(pts, 1.8, (150, 240, 255), 0.95, glow=4.0, glow_k=0.18)
    # stand
    c.line(tx - 30, ty + hh + 4, tx - 44, ty + hh + 18, 3.0, (110, 190, 255), 0.8)
    c.line(tx + 30, ty + hh + 4, tx + 44, ty + hh + 18, 3.0, (110, 190, 255), 0.8)

    # signal waves between the title and the lower text
    waves = (((90, 150, 255), 372.0, 10.0, 0.030, 0.0),
             ((170, 110, 255), 390.0, 14.0, 0.022, 1.7),
             ((80, 220, 230), 408.0, 9.0, 0.036, 3.1))
    for col, y0, amp, freq, ph in waves:
        pts = [(xx, y0 + amp * math.sin(xx * freq + ph) * (0.6 + 0.4 * math.sin(xx * 0.009 + ph)))
               for xx in range(-4, W + 5, 2)]
        c.polyline(pts, 1.3, col, 0.45, glow=5.0, glow_k=0.10)

    # horizon glow and rolling hills
    c.glow(190, 640, 260, 70, (40, 80, 170), 0.55)

    def hills(x):
        return 606 + 10 * math.sin(x * 0.018 + 0.4) + 6 * math.sin(x * 0.043 + 2.0)

    def f(i, x, y):
        hy = hills(x)
        cov = clamp(y - hy + 0.5)
        if cov > 0.0:
            c.blend(i, (3, 5, 18), cov)
        hy2 = 618 + 8 * math.sin(x * 0.025 + 3.3)
        cov2 = clamp(y - hy2 + 0.5)
        if cov2 > 0.0:
            c.blend(i, (1, 2, 9), cov2)
    c.field((0, 580, W, H), f)

    c.vignette(0.45)
    return save_jpeg(c, "splash_background.jpg", 2)


# ---------------------------------------------------------------------------
# Notice popup background, 595x357 (shown scaled to 380x250)
# ---------------------------------------------------------------------------

def notice_background():
    W, H = 595, 357
    c = Canvas(W, H)

    def base(x, y):
        t = clamp((x / W) * 0.6 + (y / H) * 0.4)
        col = gradient([(0.0, (4, 10, 34)), (0.55, (6, 18, 48)), (1.0, (4, 24, 44))], t)
        s = 1.0 - 0.05 * (0.5 + 0.5 * math.cos(y * math.pi / 2.0))
        return col[0] * s, col[1] * s, col[2] * s
    c.shade(base)

    # calm out-of-focus lights
    rnd = random.Random(5150)
    for _ in range(16):
        bx, by = rnd.uniform(0, W), rnd.uniform(0, H)
        rad = rnd.uniform(18, 70)
        col = rnd.choice(((40, 90, 200), (30, 140, 170), (70, 80, 190)))
        c.soft_disc(bx, by, rad, rad * 0.35, col, rnd.uniform(0.05, 0.12))

    # two slow waves along the bottom
    for col, y0, amp, freq, ph in (((60, 140, 230), 300.0, 12.0, 0.012, 0.3),
                                    ((50, 190, 200), 318.0, 9.0, 0.017, 2.2)):
        pts = [(xx, y0 + amp * math.sin(xx * freq + ph)) for xx in range(-4, W + 5, 3)]
        c.polyline(pts, 1.4, col, 0.35, glow=6.0, glow_k=0.08)

    # a thin inner frame, like a screen bezel
    c.round_rect(W / 2, H / 2, W / 2 - 10, H / 2 - 10, 16, (80, 140, 230), alpha=0.35, stroke=1.5)
    c.vignette(0.45)
    return save_jpeg(c, "notice_background.jpg", 3)


# ---------------------------------------------------------------------------
# Program icon: 1603x1603, 8-bit palette PNG
# ---------------------------------------------------------------------------
# A bold flat-colour TV with a yellow antenna and a play symbol on its
# screen, on a rounded navy tile.  Shapes are rasterised as horizontal spans
# straight into palette-index rows, which keeps this fast at full size.

class IndexImage:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.rows = [bytearray([fill]) * w for _ in range(h)]

    def span(self, y, x0, x1, idx):
        """Fill pixels whose centres lie in [x0, x1)."""
        if y < 0 or y >= self.h:
            return
        a = max(0, int(math.ceil(x0 - 0.5)))
        b = min(self.w, int(math.ceil(x1 - 0.5)))
        if b > a:
            self.rows[y][a:b] = bytes([idx]) * (b - a)

    def round_rect(self, x0, y0, x1, y1, r, idx, band=None):
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            cy = y + 0.5
            if cy < y0 or cy > y1:
                continue
            inset = 0.0
            if cy < y0 + r:
                dy = y0 + r - cy
                inset = r - math.sqrt(max(0.0, r * r - dy * dy))
            elif cy > y1 - r:
                dy = cy - (y1 - r)
                inset = r - math.sqrt(max(0.0, r * r - dy * dy))
            self.span(y, x0 + inset, x1 - inset, band(y) if band else idx)

    def circle(self, cx, cy, r, idx):
        for y in range(max(0, int(cy - r)), min(self.h, int(math.ceil(cy + r)) + 1)):
            dy = y + 0.5 - cy
            if abs(dy) <= r:
                dx = math.sqrt(r * r - dy * dy)
                self.span(y, cx - dx, cx + dx, idx)

    def polygon(self, pts, idx):
        ys = [p[1] for p in pts]
        n = len(pts)
        for y in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            cy = y + 0.5
            xs = []
            for k in range(n):
                (xa, ya), (xb, yb) = pts[k], pts[(k + 1) % n]
                if (ya <= cy < yb) or (yb <= cy < ya):
                    xs.append(xa + (cy - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                self.span(y, xs[k], xs[k + 1], idx)

    def thick_line(self, x0, y0, x1, y1, width, idx, caps=True):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy)
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                      (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], idx)
        if caps:
            self.circle(x0, y0, width / 2, idx)
            self.circle(x1, y1, width / 2, idx)


def icon():
    S = 1603
    palette = [(0, 0, 0)]          # 0: transparent
    alphas = [0]

    def pal(rgb):
        palette.append(rgb)
        alphas.append(255)
        return len(palette) - 1

    # tile: a vertical navy ramp in 32 steps
    steps = 32
    tile_top, tile_bot = (22, 52, 150), (6, 14, 58)
    ramp = [pal(tuple(int(round(v)) for v in mix3(tile_top, tile_bot, k / (steps - 1))))
            for k in range(steps)]
    tile_edge = pal((4, 8, 34))
    outline = pal((5, 12, 40))
    body = pal((45, 125, 255))
    body_hi = pal((95, 165, 255))
    body_lo = pal((28, 88, 210))
    screen = pal((8, 20, 56))
    screen_gloss = pal((18, 42, 100))
    yellow = pal((255, 210, 40))
    yellow_lo = pal((230, 160, 20))
    knob = pal((255, 210, 40))

    img = IndexImage(S, S, 0)
    m, rad = 56, 330
    img.round_rect(m, m, S - m, S - m, rad, tile_edge)
    span_h = S - 2 * m - 24
    img.round_rect(m + 12, m + 12, S - m - 12, S - m - 12, rad - 12, 0,
                   band=lambda y: ramp[min(steps - 1, max(0, (y - m - 12) * steps // span_h))])

    # antenna: two rods meeting on a dome at the top of the set
    hub_x, hub_y = 801.5, 585.0
    tips = ((520.0, 250.0), (1095.0, 215.0))
    for tx_, ty_ in tips:
        img.thick_line(hub_x, hub_y, tx_, ty_, 96, outline)
    for tx_, ty_ in tips:
        img.circle(tx_, ty_, 88, outline)
    for tx_, ty_ in tips:
        img.thick_line(hub_x, hub_y, tx_, ty_, 48, yellow)
    for tx_, ty_ in tips:
        img.circle(tx_, ty_, 62, yellow)
        img.circle(tx_ - 16, ty_ - 16, 24, pal((255, 240, 160)))
    img.circle(hub_x, hub_y + 20, 125, outline)
    img.circle(hub_x, hub_y + 20, 98, yellow_lo)

    # feet
    img.polygon([(560, 1240), (700, 1240), (610, 1410), (470, 1410)], outline)
    img.polygon([(903, 1240), (1043, 1240), (1133, 1410), (993, 1410)], outline)
    img.round_rect(440, 1366, 660, 1430, 32, outline)
    img.round_rect(943, 1366, 1163, 1430, 32, outline)
    img.polygon([(590, 1250), (672, 1250), (598, 1392), (516, 1392)], body_lo)
    img.polygon([(931, 1250), (1013, 1250), (1087, 1392), (1005, 1392)], body_lo)
    img.round_rect(466, 1384, 634, 1410, 13, body_lo)
    img.round_rect(969, 1384, 1137, 1410, 13, body_lo)

    # the set: outline, body with a lighter top edge and darker bottom edge
    bx0, by0, bx1, by1 = 270.0, 560.0, 1333.0, 1290.0
    img.round_rect(bx0 - 36, by0 - 36, bx1 + 36, by1 + 36, 190, outline)
    img.round_rect(bx0, by0, bx1, by1, 156, body_lo)
    img.round_rect(bx0, by0, bx1, by1 - 36, 156, body)
    img.round_rect(bx0 + 60, by0, bx1 - 60, by0 + 26, 13, body_hi)

    # screen (left part of the set) and the control strip on the right
    sx0, sy0, sx1, sy1 = 360.0, 645.0, 1085.0, 1190.0
    img.round_rect(sx0 - 26, sy0 - 26, sx1 + 26, sy1 + 26, 110, outline)
    img.round_rect(sx0, sy0, sx1, sy1, 86, screen)
    # diagonal gloss in the screen's upper-left corner
    gloss = [(sx0 + 40, sy0 + 20), (sx0 + 330, sy0 + 20), (sx0 + 20, sy0 + 300), (sx0 + 20, sy0 + 60)]
    img.polygon(gloss, screen_gloss)

    # play symbol
    pcx, pcy, pr = (sx0 + sx1) / 2 + 18, (sy0 + sy1) / 2, 185.0
    tri = [(pcx - pr * 0.62, pcy - pr), (pcx + pr * 0.95, pcy), (pcx - pr * 0.62, pcy + pr)]
    img.polygon(tri, yellow)

    # knobs and speaker slots on the control strip
    kx = (sx1 + 26 + bx1) / 2
    for ky in (740.0, 900.0):
        img.circle(kx, ky, 62, outline)
        img.circle(kx, ky, 40, knob)
    for k in range(4):
        yy = 1030 + k * 44
        img.round_rect(kx - 60, yy, kx + 60, yy + 20, 10, outline)

    path = os.path.join(OUT, "icon.png")
    write_png(path, S, S, 3, img.rows, palette, alphas)
    return path


# ---------------------------------------------------------------------------
# 32x32 RGBA mouse pointers
# ---------------------------------------------------------------------------
# Each pointer is described by a solid silhouette.  The silhouette's border
# pixels become the dark outline and the interior is filled blue with a
# gentle top-to-bottom shade, so all three share one look.

PTR_OUTLINE = (6, 12, 40, 255)
PTR_TOP = (95, 160, 255)
PTR_BOTTOM = (20, 70, 215)


def point_in_poly(px, py, pts):
    inside = False
    n = len(pts)
    for k in range(n):
        (xa, ya), (xb, yb) = pts[k], pts[(k + 1) % n]
        if (ya > py) != (yb > py):
            if px < xa + (py - ya) * (xb - xa) / (yb - ya):
                inside = not inside
    return inside


def pointer_png(name, mask):
    """mask[y][x] True for the silhouette; border -> outline, rest -> fill."""
    N = 32
    ys = [y for y in range(N) for x in range(N) if mask[y][x]]
    y_top, y_bot = min(ys), max(ys)
    rows = []
    for y in range(N):
        row = bytearray()
        for x in range(N):
            if not mask[y][x]:
                row += bytes((0, 0, 0, 0))
                continue
            edge = False
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if nx < 0 or ny < 0 or nx >= N or ny >= N or not mask[ny][nx]:
                    edge = True
                    break
            if edge:
                row += bytes(PTR_OUTLINE)
            else:
                t = (y - y_top) / max(1, y_bot - y_top)
                r, g, b = mix3(PTR_TOP, PTR_BOTTOM, t)
                row += bytes((int(round(r)), int(round(g)), int(round(b)), 255))
        rows.append(bytes(row))
    path = os.path.join(OUT, name)
    write_png(path, N, N, 6, rows)
    return path


def poly_mask(polys, N=32):
    return [[any(point_in_poly(x + 0.5, y + 0.5, p) for p in polys) for x in range(N)]
            for y in range(N)]


def pointer_arrow():
    # classic slanted arrow with its tip in the very first pixel
    arrow = [(0.0, 0.0), (0.0, 24.6), (5.6, 19.4), (9.6, 28.6), (13.6, 26.8),
             (9.6, 17.8), (17.2, 17.8)]
    m = poly_mask([arrow])
    m[0][0] = True
    return pointer_png("pointer_arrow.png", m)


def pointer_move():
    c = 16.0               # centre line between pixels 15 and 16
    shaft, head, reach, neck = 2.0, 6.5, 16.0, 9.0
    polys = [
        [(c - shaft, c - neck), (c + shaft, c - neck), (c + shaft, c + neck), (c - shaft, c + neck)],
        [(c - neck, c - shaft), (c + neck, c - shaft), (c + neck, c + shaft), (c - neck, c + shaft)],
        [(c, c - reach), (c + head, c - neck), (c - head, c - neck)],        # up
        [(c, c + reach), (c - head, c + neck), (c + head, c + neck)],        # down
        [(c - reach, c), (c - neck, c - head), (c - neck, c + head)],        # left
        [(c + reach, c), (c + neck, c + head), (c + neck, c - head)],        # right
    ]
    return pointer_png("pointer_move.png", poly_mask(polys))


def pointer_ibeam():
    # 9 px wide, 18 px tall, starting at the top-left pixel
    rects = [(0, 0, 9, 4), (2, 0, 7, 18), (0, 14, 9, 18)]
    m = [[any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in rects) for x in range(32)]
         for y in range(32)]
    return pointer_png("pointer_ibeam.png", m)


# ---------------------------------------------------------------------------
# Splash music: format-1 Standard MIDI File, 8 tracks
# ---------------------------------------------------------------------------

PPQ = 480
BAR = PPQ * 4
BPM = 80
KEY = 62                      # D
MAJOR = (0, 2, 4, 5, 7, 9, 11)

# Sixteen bars of diatonic harmony as scale degrees (0 = I), then a
# closing bar that rests on the tonic so the theme can loop smoothly.
PROGRESSION = [0, 5, 3, 4,
               0, 2, 3, 4,
               5, 3, 0, 4,
               1, 3, 4, 0,
               0]


def degree_pitch(deg, octave=0):
    """Pitch of scale degree deg (may exceed 0..6) relative to KEY."""
    o, d = divmod(deg, 7)
    return KEY + 12 * (o + octave) + MAJOR[d]


def chord_pcs(root_deg, seventh=False):
    degs = [root_deg, root_deg + 2, root_deg + 4] + ([root_deg + 6] if seventh else [])
    return {degree_pitch(d) % 12 for d in degs}


def scale_pitches(lo, hi):
    return [p for p in range(lo, hi + 1) if (p - KEY) % 12 in MAJOR]


class Track:
    def __init__(self, name, channel=None, program=None, volume=100, pan=64,
                 reverb=60, chorus=20):
        self.name = name
        self.ch = channel
        self.events = []      # (tick, order, bytes)
        self.meta(0, 0x03, name.encode("ascii"))
        if channel is not None:
            if program is not None:
                self.raw(0, 1, bytes((0xC0 | channel, program)))
            for cc, v in ((7, volume), (10, pan), (91, reverb), (93, chorus)):
                self.raw(0, 1, bytes((0xB0 | channel, cc, v)))

    def raw(self, tick, order, data):
        self.events.append((int(tick), order, data))

    def meta(self, tick, kind, data):
        self.raw(tick, 0, bytes((0xFF, kind)) + vlq(len(data)) + data)

    def note(self, tick, dur, pitch, vel):
        pitch = max(0, min(127, int(pitch)))
        vel = max(1, min(127, int(vel)))
        self.raw(tick, 3, bytes((0x90 | self.ch, pitch, vel)))
        self.raw(tick + dur, 2, bytes((0x80 | self.ch, pitch, 0)))

    def cc(self, tick, num, val):
        self.raw(tick, 1, bytes((0xB0 | self.ch, num, max(0, min(127, int(val))))))

    def encode(self, end_tick):
        evs = sorted(self.events, key=lambda e: (e[0], e[1]))
        out = bytearray()
        now = 0
        for tick, _, data in evs:
            out += vlq(tick - now) + data
            now = tick
        out += vlq(max(0, end_tick - now)) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def vlq(n):
    buf = [n & 0x7F]
    n >>= 7
    while n:
        buf.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(buf))


def compose_melody(rnd):
    """Return [(start_tick, dur_ticks, pitch)] for the lead line.

    Rhythms come from a small set of one-bar cells.  Every note is picked to
    follow an arch-shaped contour for its phrase: strong beats and long notes
    land on chord tones, the notes in between may pass through the scale,
    small steps are preferred over leaps and repeated notes are rare.  Bar 5
    restates the opening bar so the theme is recognisable, and the last
    phrase climbs highest before settling on the tonic.
    """
    cells = {
        "A": [2, 1, 1, 2, 2],
        "B": [3, 1, 2, 2],
        "C": [2, 2, 4],
        "D": [6, 2],
        "E": [1, 1, 2, 1, 1, 2],
        "F": [8],
        "G": [4, 2, 2],
        "H": [2, 2, 2, 2],
    }
    plan = "ABCD" "ABGF" "HACD" "AEGF" "F"
    # (start, peak, end) of each phrase's contour, in semitones above KEY
    arches = [(7, 14, 9), (7, 16, 7), (4, 16, 11), (9, 19, 12)]
    eighth = PPQ // 2
    scale = scale_pitches(KEY + 2, KEY + 19)          # E4 .. A5
    notes = []
    prev = KEY + 7
    first_bar = None
    for bar, cell in enumerate(plan):
        pcs = chord_pcs(PROGRESSION[bar])
        bar_start = bar * BAR
        if bar == 4 and first_bar:
            notes += [(s + bar_start, d, p) for s, d, p in first_bar]
            prev = first_bar[-1][2]
            continue
        start, peak, end = arches[min(bar // 4, 3)]
        pos = 0
        this_bar = []
        lengths = cells[cell]
        for k, ln in enumerate(lengths):
            strong = pos % 4 == 0
            last_in_bar = k == len(lengths) - 1
            t = ((bar % 4) * 8 + pos) / 32.0               # place in the phrase
            if t < 0.55:
                target = KEY + mix(start, peak, math.sin(t / 0.55 * math.pi / 2))
            else:
                target = KEY + mix(peak, end, smoothstep(0.55, 1.0, t))
            if bar == len(plan) - 1 or (bar == 15 and last_in_bar):
                cands = [KEY + 12]                          # home on the tonic
            elif strong or ln >= 4 or last_in_bar:
                cands = [p for p in scale if p % 12 in pcs]
            else:
                cands = [p for p in scale if abs(p - prev) <= 5]

            def score(p):
                step = abs(p - prev)
                leap = 0.0 if step <= 2 else 0.6 if step <= 4 else 1.3 if step <= 7 else 4.0
                again = 3.0 if step == 0 else 0.0
                return abs(p - target) * 0.55 + leap + again + rnd.random() * 1.4
            p = min(cands, key=score)
            this_bar.append((pos * eighth, ln * eighth, p))
            prev = p
            pos += ln
        if bar == 0:
            first_bar = this_bar
        notes += [(s + bar_start, d, p) for s, d, p in this_bar]
    return notes


def voice_lead(prev, pcs, lo, hi, size):
    """Choose `size` chord notes in [lo, hi] moving as little as possible."""
    pool = [p for p in range(lo, hi + 1) if p % 12 in pcs]
    best, best_cost = None, None

    def rec(start, chosen):
        nonlocal best, best_cost
        if len(chosen) == size:
            if {p % 12 for p in chosen} >= (pcs if len(pcs) <= size else set()):
                cost = sum(min(abs(p - q) for q in prev) for p in chosen) if prev else \
                    abs(sum(chosen) / size - (lo + hi) / 2)
                spread = chosen[-1] - chosen[0]
                cost += 0.1 * spread
                if best_cost is None or cost < best_cost:
                    best, best_cost = list(chosen), cost
            return
        for k in range(start, len(pool)):
            if chosen and pool[k] - chosen[-1] < 2:
                continue
            rec(k + 1, chosen + [pool[k]])
    rec(0, [])
    if best is None:
        # no spacing fits the range: widen it rather than fail
        return voice_lead(prev, pcs, lo - 2, hi + 2, size)
    return best


def splash_music():
    rnd = random.Random(1603)
    bars = len(PROGRESSION)
    end_tick = bars * BAR + PPQ * 2      # let the last chord ring

    conductor = Track("Kelvaro welcome theme")
    conductor.meta(0, 0x01, b"Kelvaro splash theme, generated by make-assets.py")
    conductor.meta(0, 0x58, bytes((4, 2, 24, 8)))         # 4/4
    conductor.meta(0, 0x59, bytes((2, 0)))                # D major
    conductor.meta(0, 0x51, struct.pack(">I", 60000000 // BPM)[1:])
    conductor.meta(0, 0x06, b"Intro")
    conductor.meta(4 * BAR, 0x06, b"Theme")
    conductor.meta(8 * BAR, 0x06, b"Bridge")
    conductor.meta(12 * BAR, 0x06, b"Return")
    conductor.meta(16 * BAR, 0x06, b"Ending")
    # a gentle ritardando into the closing chord
    for k, bpm in enumerate((78, 75, 72, 68)):
        conductor.meta(15 * BAR + k * PPQ, 0x51, struct.pack(">I", 60000000 // bpm)[1:])

    def human(v, spread=6):
        return v + rnd.randint(-spread, spread)

    # --- melody: flute -----------------------------------------------------
    lead = Track("Melody", channel=0, program=73, volume=96, pan=60, reverb=70)
    for s, d, p in compose_melody(rnd):
        bar = s // BAR
        base = 70 if bar < 4 else 82 if bar < 12 else 88
        if s % PPQ == 0:
            base += 6
        lead.note(s, max(60, d - 20), p, human(base))

    # --- counter-melody: vibraphone, half notes from bar 5 -------------------
    counter = Track("Counter melody", channel=1, program=11, volume=80, pan=84, reverb=80)
    prev = degree_pitch(2, -1)
    for bar in range(4, bars):
        root = PROGRESSION[bar]
        pcs = chord_pcs(root, seventh=True)
        halves = (0, 1) if bar < bars - 1 else (0,)
        for h in halves:
            cands = [p for p in scale_pitches(KEY - 5, KEY + 9) if p % 12 in pcs
                     and p % 12 != degree_pitch(root) % 12]
            # sway slowly up and down against the lead instead of sitting still
            sway = KEY + 2 + 5 * math.sin((2 * bar + h) * math.pi / 6)
            p = min(cands, key=lambda q: abs(q - sway) * 0.7 + abs(q - prev) * 0.3
                    + (4.0 if q == prev else 0.0) + rnd.random() * 0.8)
            dur = BAR // 2 if len(halves) == 2 else BAR + PPQ * 2
            counter.note(bar * BAR + h * (BAR // 2), dur - 30, p, human(60 if bar < 8 else 68))
            prev = p

    # --- pads: string ensemble, whole-bar voice-led chords -------------------
    pads = Track("Strings", channel=2, program=48, volume=78, pan=40, reverb=90, chorus=40)
    voicing = None
    for bar, root in enumerate(PROGRESSION):
        pcs = chord_pcs(root, seventh=root in (3, 1))
        voicing = voice_lead(voicing, pcs, KEY - 10, KEY + 10, 4 if len(pcs) == 4 else 3)
        dur = BAR if bar < bars - 1 else BAR + PPQ * 2
        vel = 52 if bar < 4 else 60 if bar < 12 else 66
        for p in voicing:
            pads.note(bar * BAR, dur - 10, p, human(vel, 3))
    # swell each phrase a little with expression
    for bar in range(bars):
        for k in range(4):
            pads.cc(bar * BAR + k * PPQ, 11, 92 + (bar % 4) * 6 + k * 2)

    # --- bass: fingered bass, root and fifth ------------------------------------
    bass = Track("Bass", channel=3, program=33, volume=92, pan=64, reverb=30, chorus=0)
    for bar, root in enumerate(PROGRESSION):
        r = degree_pitch(root, -2)
        if r < KEY - 26:
            r += 12
        fifth = degree_pitch(root + 4, -2)
        while fifth < r:
            fifth += 12
        t = bar * BAR
        if bar == bars - 1:
            bass.note(t, BAR + PPQ * 2 - 20, r, 84)
        elif bar < 4:
            bass.note(t, BAR - 40, r, human(72))
        else:
            nxt = degree_pitch(PROGRESSION[bar + 1], -2)
            if nxt < KEY - 26:
                nxt += 12
            bass.note(t, PPQ * 3 // 2 - 20, r, human(84))
            bass.note(t + PPQ * 3 // 2, PPQ // 2 - 20, r, human(66))
            bass.note(t + PPQ * 2, PPQ - 20, fifth, human(74))
            # lead into the next root from the neighbouring scale note
            if nxt > r:
                lead_in = max(q for q in scale_pitches(nxt - 3, nxt - 1))
            elif nxt < r:
                lead_in = min(q for q in scale_pitches(nxt + 1, nxt + 3))
            else:
                lead_in = degree_pitch(root + 2, -2)
                while lead_in < r:
                    lead_in += 12
            bass.note(t + PPQ * 3, PPQ - 20, lead_in, human(70))

    # --- arpeggio: harp, rising and falling eighth notes -------------------------
    arp = Track("Arpeggio", channel=4, program=46, volume=74, pan=96, reverb=80)
    for bar, root in enumerate(PROGRESSION):
        tones = sorted(p for p in range(KEY, KEY + 20) if p % 12 in chord_pcs(root))
        pattern = tones[:4] + [tones[4] if len(tones) > 4 else tones[0] + 12] + tones[3:0:-1]
        count = 8 if bar < bars - 1 else 5
        for k in range(count):
            p = pattern[k % len(pattern)]
            vel = 50 + (8 if k % 2 == 0 else 0) + (6 if bar >= 8 else 0)
            arp.note(bar * BAR + k * (PPQ // 2), PPQ - 30 if k < count - 1 else BAR, p, human(vel, 4))

    # --- electric piano: soft off-beat comping from bar 9 ------------------------
    keys = Track("Electric piano", channel=5, program=4, volume=70, pan=30, reverb=70, chorus=50)
    voicing = None
    for bar in range(8, bars):
        root = PROGRESSION[bar]
        voicing = voice_lead(voicing, chord_pcs(root, seventh=True), KEY - 3, KEY + 14, 4)
        t = bar * BAR
        if bar == bars - 1:
            for p in voicing:
                keys.note(t, BAR, p, 56)
            continue
        for off, dur, v in ((PPQ, PPQ * 3 // 4, 50), (PPQ * 5 // 2, PPQ * 3 // 2 - 40, 46)):
            for p in voicing:
                keys.note(t + off, dur, p, human(v, 4))

    # --- drums: channel 10, brushed and light -----------------------------------
    drums = Track("Drums", channel=9, program=0, volume=72, pan=64, reverb=50, chorus=0)
    KICK, STICK, HAT, PEDAL_HAT, RIDE, CRASH, SHAKER, TRI = 36, 37, 42, 44, 51, 49, 70, 81
    for bar in range(4, bars):
        t = bar * BAR
        if bar == bars - 1:
            drums.note(t, PPQ, KICK, 80)
            drums.note(t, PPQ * 4, CRASH, 58)
            drums.note(t, PPQ, TRI, 50)
            break
        if bar in (4, 12):
            drums.note(t, PPQ * 2, CRASH, 50)
        drums.note(t, PPQ // 2, KICK, human(78))
        drums.note(t + PPQ * 5 // 2, PPQ // 2, KICK, human(60))
        if bar % 4 != 3 or bar < 8:
            drums.note(t + PPQ, PPQ // 2, STICK, human(52))
            drums.note(t + PPQ * 3, PPQ // 2, STICK, human(56))
        else:
            # small fill at the end of a phrase
            for k, n in enumerate((STICK, STICK, KICK, STICK, STICK, STICK)):
                drums.note(t + PPQ * 3 // 2 + k * (PPQ * 5 // 12), PPQ // 4, n, 44 + k * 5)
        cym = HAT if bar < 8 else RIDE
        for k in range(8):
            drums.note(t + k * (PPQ // 2), PPQ // 4, cym, human(44 if k % 2 else 54, 4))
        if bar >= 8:
            for k in range(16):
                drums.note(t + k * (PPQ // 4), PPQ // 8, SHAKER, human(30 if k % 2 else 38, 3))
    # light triangle marks the start of the theme
    drums.note(4 * BAR, PPQ, TRI, 46)

    tracks = [conductor, lead, counter, pads, bass, arp, keys, drums]
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    data += b"".join(t.encode(end_tick) for t in tracks)
    path = os.path.join(OUT, "splash_music.mid")
    with open(path, "wb") as f:
        f.write(data)
    return path


# ---------------------------------------------------------------------------

def main():
    os.makedirs(OUT, exist_ok=True)
    steps = [channel_background, splash_background, notice_background, icon,
             pointer_arrow, pointer_move, pointer_ibeam, splash_music]
    only = set(sys.argv[1:])
    for step in steps:
        if only and step.__name__ not in only:
            continue
        path = step()
        print("%-28s %8d bytes" % (os.path.relpath(path, ROOT), os.path.getsize(path)))


if __name__ == "__main__":
    main()
