#!/usr/bin/env python3
"""Writes the sample desktop's wallpaper: a dusk-blue gradient with soft diagonal waves, a light glow towards the
upper left and a sparse grid of soft dots, as a 24-bit bottom-up BMP of 1920 x 1200 (or the size given).
Deterministic, so the build makes the same picture byte for byte every time.

    make_wallpaper.py OUT.bmp [WIDTH HEIGHT]
"""
import math
import os
import struct
import sys

# The features are laid out on this reference width and scaled with the picture, so that a smaller picture (for a
# quick look) shows the same design.
REFERENCE_WIDTH = 1920
DOT_SPACING = 160
DOT_RADIUS = 3.2


def make(width, height):
    scale = width / REFERENCE_WIDTH
    spacing = DOT_SPACING * scale
    radius = max(1.0, DOT_RADIUS * scale)
    # The waves run along x + 2y; one table holds every value they take.
    wave = [math.sin(k * 0.009 / scale) * 0.5 + 0.5 for k in range(width + 2 * height + 1)]
    # The glow: a wide bump around a point up and left of the centre.
    gx, gy, gr = 0.3 * width, 0.25 * height, 0.9 * width
    row_size = (width * 3 + 3) & ~3
    pad = b"\0" * (row_size - width * 3)
    rows = []
    for y in range(height):
        t = y / (height - 1)
        # From a deep blue at the top to a warm teal at the bottom.
        base_r, base_g, base_b = 20 + 40 * t, 40 + 110 * t, 110 + 60 * t
        dy = y % spacing - spacing / 2
        row = bytearray(width * 3)
        for x in range(width):
            w = wave[x + 2 * y]
            dx, ey = x - gx, y - gy
            glow = max(0.0, 1.0 - (dx * dx + ey * ey) / (gr * gr))
            glow *= glow
            r = base_r + 18 * w + 40 * glow
            g = base_g + 22 * w + 45 * glow
            b = base_b + 26 * w + 40 * glow
            ex = x % spacing - spacing / 2
            d = math.sqrt(ex * ex + dy * dy) if abs(ex) < radius + 1 and abs(dy) < radius + 1 else radius + 1
            if d < radius + 1:
                # A dot with an antialiased edge.
                a = 60 * min(1.0, radius + 1 - d)
                r, g, b = r + a, g + a, b + a
            i = 3 * x
            row[i] = min(255, int(b))
            row[i + 1] = min(255, int(g))
            row[i + 2] = min(255, int(r))
        rows.append(bytes(row) + pad)
    pixels = b"".join(reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main(argv):
    path = argv[1] if len(argv) > 1 else "wallpaper.bmp"
    width, height = (int(argv[2]), int(argv[3])) if len(argv) > 3 else (1920, 1200)
    data = make(width, height)
    # Written beside and renamed, so that a reader never finds half a picture.
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    main(sys.argv)
