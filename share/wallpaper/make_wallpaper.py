#!/usr/bin/env python3
"""Writes the default desktop's wallpaper: a dusk-blue gradient with soft diagonal waves and a grid of dots,
as a 24-bit bottom-up BMP. Deterministic, so the committed picture can be made again byte for byte."""
import math
import struct
import sys

WIDTH, HEIGHT = 192, 120


def pixel(x, y):
    t = y / (HEIGHT - 1)
    # Gradient from a deep blue at the top to a warm teal at the bottom.
    r = 20 + 40 * t
    g = 40 + 110 * t
    b = 110 + 60 * t
    wave = math.sin((x + 2.0 * y) * 0.09) * 0.5 + 0.5
    r += 18 * wave
    g += 22 * wave
    b += 26 * wave
    if x % 16 == 8 and y % 16 == 8:
        r, g, b = r + 60, g + 60, b + 60
    return tuple(max(0, min(255, int(v))) for v in (b, g, r))


def main(path):
    row_size = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray()
        for x in range(WIDTH):
            row += bytes(pixel(x, y))
        row += b"\0" * (row_size - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "wallpaper.bmp")
