#!/usr/bin/env python3
"""Draws logo.png for the lowtide example: an indexed PNG that uses only the palette entries an
intro pack's logo may have (0 for the background, 146 to 205 for its own colours), so that
intro-pack keeps its indices and colours as they are.

    python3 logo.py [OUT.png]      (default: logo.png beside this script)

Edit the word, the letters or the ramps below and run it again. Python's standard library only.
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 250, 105
WORD = "LOWTIDE"

# 5 x 7 letters, '#' drawn.
LETTERS = {
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
}

# The logo's own entries: 146 to 175 a cold ramp for the letters and the sea, 176 to 205 a warm
# one for the moon and its path on the water. Each runs from light to dark, 6-bit components.
COLD_FIRST, WARM_FIRST, RAMP = 146, 176, 30


def ramp(stops, steps):
    """`steps` colours along the stops (pairs of position 0..1 and a colour)."""
    out = []
    for i in range(steps):
        t = i / (steps - 1)
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                f = (t - t0) / (t1 - t0) if t1 > t0 else 0
                out.append(tuple(round(a + (b - a) * f) for a, b in zip(c0, c1)))
                break
    return out


COLD = ramp([(0, (58, 63, 63)), (0.3, (24, 54, 62)), (0.65, (6, 30, 52)), (1, (1, 6, 22))], RAMP)
WARM = ramp([(0, (63, 62, 48)), (0.35, (63, 50, 20)), (0.7, (56, 28, 6)), (1, (22, 6, 2))], RAMP)


def draw():
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]

    def put(x, y, entry):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[y][x] = entry

    # The moon: lit from the upper left, its rim darker.
    mx, my, mr = 222, 17, 14
    for y in range(my - mr, my + mr + 1):
        for x in range(mx - mr, mx + mr + 1):
            d = math.hypot(x - mx, y - my)
            if d <= mr:
                light = math.hypot(x - (mx - 6), y - (my - 6)) / (2 * mr)
                put(x, y, WARM_FIRST + min(RAMP - 1, int(light * 22 + (d / mr) ** 4 * 6)))

    # The word: blocks of 5 x 5 pixels, bright at the top edge of each block, darkening down the
    # letters, with a dark shadow one block step down and right.
    scale, gap = 5, 5
    left = (WIDTH - (len(WORD) * 5 * scale + (len(WORD) - 1) * gap)) // 2 - 12
    # Below the rows that the message panel lays over the logo (its rows 24 to 42).
    top = 46
    cells = set()
    for n, ch in enumerate(WORD):
        for row, line in enumerate(LETTERS[ch]):
            for col, c in enumerate(line):
                if c == "#":
                    cells.add((left + n * (5 * scale + gap) + col * scale, top + row * scale))
    for (cx, cy) in cells:
        for dy in range(scale):
            for dx in range(scale):
                put(cx + dx + 2, cy + dy + 2, COLD_FIRST + RAMP - 1)
    for (cx, cy) in cells:
        for dy in range(scale):
            for dx in range(scale):
                depth = (cy + dy - top) / (7 * scale)
                shade = int(depth * 18)
                if dy == 0 and (cx, cy - scale) not in cells:
                    shade = 0
                elif dx == 0 and (cx - scale, cy) not in cells:
                    shade = max(0, shade - 4)
                put(cx + dx, cy + dy, COLD_FIRST + shade)

    # The sea: dashes of light that thin out and darken toward the horizon's foot, and the
    # moon's path across them.
    for y in range(86, HEIGHT):
        depth = (y - 86) / (HEIGHT - 86)
        phase = y * 7.3
        for x in range(WIDTH):
            wave = math.sin(x * 0.21 + phase) + math.sin(x * 0.057 - phase * 0.5)
            near_path = abs(x - mx) < 10 + depth * 22
            if wave > 1.2 - depth * 0.4:
                if near_path and math.sin(x * 0.9 + y) > -0.6:
                    put(x, y, WARM_FIRST + min(RAMP - 1, 4 + int(depth * 20)))
                elif (y % 2 == 0) or depth > 0.5:
                    put(x, y, COLD_FIRST + min(RAMP - 1, 12 + int((1 - depth) * 14)))
    return pixels


def write_png(path, pixels):
    palette = [(0, 0, 0)] * 256
    for i, c in enumerate(COLD):
        palette[COLD_FIRST + i] = c
    for i, c in enumerate(WARM):
        palette[WARM_FIRST + i] = c
    # 6-bit components widened to 8 bits as the intro's pictures show them.
    plte = bytes(((v & 63) * 255 + 31) // 63 for c in palette for v in c)
    raw = b"".join(b"\0" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0))
           + chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "logo.png")
    write_png(out, draw())
