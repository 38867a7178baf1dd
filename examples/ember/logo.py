#!/usr/bin/env python3
"""Draws logo.png for the ember example: a true-colour PNG with alpha, smooth gradients and a
soft glow, thousands of colours that intro-pack reduces to the 60 palette entries a logo has.
It is smaller than the logo area, so intro-pack centres it.

    python3 logo.py [OUT.png]      (default: logo.png beside this script)

The letters are strokes between points, drawn with 4 x 4 samples a pixel; edit the word, the
strokes or the colours below and run it again. Python's standard library only.
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 236, 100
SAMPLES = 4

# Each letter as strokes of (x0, y0, x1, y1) in a cell 1 wide and 1 high; arcs are given as a
# few strokes.
def arc(cx, cy, rx, ry, a0, a1, steps=8):
    pts = [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
            cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
    return [(x0, y0, x1, y1) for (x0, y0), (x1, y1) in zip(pts, pts[1:])]

LETTERS = {
    "E": [(0, 0, 0, 1), (0, 0, 0.85, 0), (0, 0.5, 0.7, 0.5), (0, 1, 0.85, 1)],
    "M": [(0, 1, 0, 0), (0, 0, 0.5, 0.6), (0.5, 0.6, 1, 0), (1, 0, 1, 1)],
    "B": [(0, 0, 0, 1), (0, 0, 0.5, 0), (0, 0.48, 0.55, 0.48), (0, 1, 0.55, 1)]
         + arc(0.5, 0.24, 0.3, 0.24, -90, 90) + arc(0.55, 0.74, 0.35, 0.26, -90, 90),
    "R": [(0, 1, 0, 0), (0, 0, 0.5, 0), (0, 0.52, 0.5, 0.52), (0.42, 0.52, 0.9, 1)]
         + arc(0.5, 0.26, 0.35, 0.26, -90, 90),
}
WORD = "EMBER"
LETTER_W, LETTER_H, PITCH = 24, 34, 30
WORD_LEFT, WORD_TOP = 82, 50  # below the panel's rows, which cross the logo's rows 24 to 42
STROKE = 3.2                  # half the line's width, in pixels

EMBER_CENTRE, EMBER_RADIUS = (40, 58), 24


def segments():
    out = []
    for n, ch in enumerate(WORD):
        for x0, y0, x1, y1 in LETTERS[ch]:
            ox = WORD_LEFT + n * PITCH
            out.append((ox + x0 * LETTER_W, WORD_TOP + y0 * LETTER_H,
                        ox + x1 * LETTER_W, WORD_TOP + y1 * LETTER_H))
    return out


def distance_to_segment(px, py, s):
    x0, y0, x1, y1 = s
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length))
    return math.hypot(px - x0 - t * dx, py - y0 - t * dy)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def fire(t):
    """Light to dark along the flame: white-yellow, orange, red, a deep crimson."""
    stops = [(0, (255, 250, 210)), (0.3, (255, 200, 60)), (0.6, (240, 100, 20)), (1, (130, 20, 30))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


def over(top, bottom):
    """Colour and alpha (0..1) of `top` laid over `bottom`."""
    (c1, a1), (c0, a0) = top, bottom
    a = a1 + a0 * (1 - a1)
    if a == 0:
        return (0, 0, 0), 0
    return tuple((x * a1 + y * a0 * (1 - a1)) / a for x, y in zip(c1, c0)), a


def pixel(x, y, strokes):
    """One pixel: the average of its samples."""
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
            colour, alpha = (0, 0, 0), 0.0
            # The ember: a glowing disc with a halo that fades out.
            ex, ey = EMBER_CENTRE
            d = math.hypot(px - ex, py - ey)
            if d < EMBER_RADIUS * 1.9:
                # A corona of seven soft rays around the disc.
                rays = 0.7 + 0.3 * math.cos(7 * math.atan2(py - ey, px - ex))
                halo = max(0.0, 1 - (d - EMBER_RADIUS) / (EMBER_RADIUS * 0.9 * rays)) if d > EMBER_RADIUS else 1
                t = min(1.0, d / EMBER_RADIUS) ** 1.6
                c = fire(min(1.0, t * 0.95))
                colour, alpha = over((c, halo ** 1.5), (colour, alpha))
            # The word: a soft glow, then the strokes lit from above.
            near = min(distance_to_segment(px, py, s) for s in strokes)
            if near < STROKE + 5:
                glow = max(0.0, 1 - (near - STROKE) / 5) ** 2 * 0.55 if near > STROKE else 0
                if glow > 0:
                    colour, alpha = over(((230, 80, 20), glow), (colour, alpha))
                if near <= STROKE + 0.5:
                    edge = max(0.0, min(1.0, STROKE + 0.5 - near))
                    t = max(0.0, min(1.0, (py - WORD_TOP + 3) / (LETTER_H + 6)))
                    c = fire(0.1 + t * 0.8)
                    rim = near / STROKE
                    c = mix(c, (90, 10, 20), max(0.0, rim - 0.6))
                    colour, alpha = over((c, edge), (colour, alpha))
            for k in range(3):
                total[k] += colour[k] * alpha
            total[3] += alpha
    n = SAMPLES * SAMPLES
    a = total[3] / n
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(round(min(255, v / total[3])) for v in total[:3]) + (round(a * 255),)


def sparks():
    """A few sparks rising from the ember, at fixed places."""
    return [(62, 30, 1.6), (70, 18, 1.2), (55, 12, 1.0), (80, 8, 0.9), (48, 22, 1.3), (88, 26, 0.8)]


def draw():
    strokes = segments()
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            r, g, b, a = pixel(x, y, strokes)
            for sx, sy, size in sparks():
                d = math.hypot(x + 0.5 - sx, y + 0.5 - sy)
                if d < size * 2:
                    s = max(0.0, 1 - d / (size * 2))
                    (r, g, b), a1 = over(((255, 220, 120), s), ((r, g, b), a / 255))
                    r, g, b, a = round(r), round(g), round(b), round(a1 * 255)
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "logo.png")
    write_png(out, draw())
