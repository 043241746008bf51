#!/usr/bin/env python3
"""Makes the faces of the edit panel's skinned buttons and track bars as PNG files.

Usage: make_skins.py OUTPUT_FOLDER

Our own pictures, drawn here from a few colours: push buttons in four states (up, down, hot,
disabled) at two widths, a track-bar thumb in the same four states and the groove it runs in.
Written with zlib only, so the build needs nothing beyond Python.
"""
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def rounded_face(width, height, top, bottom, border, radius=4):
    """A rounded rectangle with a vertical gradient and a one-pixel border."""

    def inside(x, y, shrink):
        # Distance test against the rounded corners of a rectangle shrunk by `shrink` pixels.
        r = radius - shrink
        left, right = shrink, width - 1 - shrink
        up, down = shrink, height - 1 - shrink
        if x < left or x > right or y < up or y > down:
            return False
        cx = min(max(x, left + r), right - r)
        cy = min(max(y, up + r), down - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r

    def pixel(x, y):
        if not inside(x, y, 0):
            return (0, 0, 0, 0)
        if not inside(x, y, 1):
            return border + (255,)
        return mix(top, bottom, y / max(1, height - 1)) + (255,)

    return pixel


BUTTON_STATES = {
    "up": ((252, 253, 255), (214, 222, 238), (129, 154, 179)),
    "down": ((190, 204, 228), (226, 232, 244), (84, 108, 150)),
    "hot": ((255, 255, 255), (230, 238, 252), (70, 120, 200)),
    "disabled": ((238, 238, 238), (222, 222, 222), (190, 190, 190)),
}
THUMB_STATES = {
    "up": ((245, 248, 255), (160, 180, 215), (84, 108, 150)),
    "down": ((150, 175, 215), (110, 140, 195), (59, 80, 134)),
    "hot": ((255, 255, 255), (185, 205, 240), (70, 120, 200)),
    "disabled": ((230, 230, 230), (200, 200, 200), (170, 170, 170)),
}
BUTTON_SIZES = {"button": (80, 24), "button_wide": (100, 24)}
THUMB_SIZE = (11, 12)
GROOVE_SIZE = (100, 6)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, (width, height) in BUTTON_SIZES.items():
        for state, (top, bottom, border) in BUTTON_STATES.items():
            write_png(os.path.join(folder, f"{name}_{state}.png"), width, height,
                      rounded_face(width, height, top, bottom, border))
    for state, (top, bottom, border) in THUMB_STATES.items():
        write_png(os.path.join(folder, f"thumb_{state}.png"), *THUMB_SIZE,
                  rounded_face(*THUMB_SIZE, top, bottom, border, radius=3))
    write_png(os.path.join(folder, "groove.png"), *GROOVE_SIZE,
              rounded_face(*GROOVE_SIZE, (150, 160, 180), (225, 230, 240), (120, 134, 160), radius=2))


if __name__ == "__main__":
    main()
