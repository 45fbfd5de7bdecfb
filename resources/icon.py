#!/usr/bin/env python3
"""Draws the program icon: an open eye on a rounded blue tile.

Writes icon.svg (the vector original) and the PNGs the desktop and the window use:
icon.png at 256 x 256 and icon-N.png at the smaller hicolor sizes. The PNGs are rendered
here from the same shapes as the SVG, with antialiased edges taken from signed distances,
so the output is the same on every machine and needs nothing beyond the standard library.

Usage: icon.py [OUTPUT_DIR]   (default: the folder of this script)
"""

import math
import struct
import sys
import zlib
from pathlib import Path

CANVAS = 256  # the SVG's user units; every shape below is in them
SIZES = (16, 32, 48, 64, 128, 256)

TILE_INSET, TILE_RADIUS = 16, 48
TILE_TOP, TILE_BOTTOM = (0x3A, 0x6E, 0xA5), (0x1F, 0x3F, 0x66)

# The eye is the lens where two discs overlap: 200 wide and 120 high, centred on the tile.
EYE_HALF_WIDTH, EYE_HALF_HEIGHT = 100, 60
EYE_RADIUS = (EYE_HALF_WIDTH**2 / EYE_HALF_HEIGHT + EYE_HALF_HEIGHT) / 2
EYE_OFFSET = EYE_RADIUS - EYE_HALF_HEIGHT  # each disc's centre, above or below the middle
EYE_WHITE, EYE_LINE, EYE_LINE_WIDTH = (0xF4, 0xF1, 0xEA), (0x10, 0x25, 0x3D), 6

IRIS_RADIUS, IRIS_FILL, IRIS_RIM, IRIS_RIM_WIDTH = 46, (0x3A, 0x9D, 0x8F), (0x1D, 0x5F, 0x57), 5
PUPIL_RADIUS, PUPIL = 20, (0x11, 0x11, 0x11)
GLINT_X, GLINT_Y, GLINT_RADIUS, GLINT = 141, 114, 8, (0xFF, 0xFF, 0xFF)

MIDDLE = CANVAS / 2


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg():
    left, right = MIDDLE - EYE_HALF_WIDTH, MIDDLE + EYE_HALF_WIDTH
    r = "%g" % EYE_RADIUS
    tile = CANVAS - 2 * TILE_INSET
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{CANVAS}" height="{CANVAS}" viewBox="0 0 {CANVAS} {CANVAS}">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="{CANVAS}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{hex_colour(TILE_TOP)}"/>
      <stop offset="1" stop-color="{hex_colour(TILE_BOTTOM)}"/>
    </linearGradient>
  </defs>
  <rect x="{TILE_INSET}" y="{TILE_INSET}" width="{tile}" height="{tile}" rx="{TILE_RADIUS}" fill="url(#tile)"/>
  <path d="M {left:g} {MIDDLE:g} A {r} {r} 0 0 1 {right:g} {MIDDLE:g} A {r} {r} 0 0 1 {left:g} {MIDDLE:g} Z" fill="{hex_colour(EYE_WHITE)}" stroke="{hex_colour(EYE_LINE)}" stroke-width="{EYE_LINE_WIDTH}"/>
  <circle cx="{MIDDLE:g}" cy="{MIDDLE:g}" r="{IRIS_RADIUS - IRIS_RIM_WIDTH / 2:g}" fill="{hex_colour(IRIS_FILL)}" stroke="{hex_colour(IRIS_RIM)}" stroke-width="{IRIS_RIM_WIDTH}"/>
  <circle cx="{MIDDLE:g}" cy="{MIDDLE:g}" r="{PUPIL_RADIUS}" fill="{hex_colour(PUPIL)}"/>
  <circle cx="{GLINT_X}" cy="{GLINT_Y}" r="{GLINT_RADIUS}" fill="{hex_colour(GLINT)}"/>
</svg>
"""


# Signed distances in canvas units: negative inside, positive outside.
def disc(x, y, cx, cy, radius):
    return math.hypot(x - cx, y - cy) - radius


def tile(x, y):
    half = CANVAS / 2 - TILE_INSET - TILE_RADIUS
    qx, qy = abs(x - MIDDLE) - half, abs(y - MIDDLE) - half
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - TILE_RADIUS


def eye(x, y):
    return max(disc(x, y, MIDDLE, MIDDLE + EYE_OFFSET, EYE_RADIUS),
               disc(x, y, MIDDLE, MIDDLE - EYE_OFFSET, EYE_RADIUS))


def tile_colour(y):
    t = min(max(y / CANVAS, 0), 1)
    return tuple(a + (b - a) * t for a, b in zip(TILE_TOP, TILE_BOTTOM))


def layers(x, y):
    """The shapes at (x, y), bottom first, as (distance, colour) pairs; the SVG's order."""
    e = eye(x, y)
    return (
        (tile(x, y), tile_colour(y)),
        (e - EYE_LINE_WIDTH / 2, EYE_LINE),
        (e + EYE_LINE_WIDTH / 2, EYE_WHITE),
        (disc(x, y, MIDDLE, MIDDLE, IRIS_RADIUS), IRIS_RIM),
        (disc(x, y, MIDDLE, MIDDLE, IRIS_RADIUS - IRIS_RIM_WIDTH), IRIS_FILL),
        (disc(x, y, MIDDLE, MIDDLE, PUPIL_RADIUS), PUPIL),
        (disc(x, y, GLINT_X, GLINT_Y, GLINT_RADIUS), GLINT),
    )


def render(size):
    """Rows of straight RGBA bytes. Each shape covers a pixel by how far its edge lies from
    the pixel's centre, which gives about one pixel of smooth edge at any size."""
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            x, y = (px + 0.5) * scale, (py + 0.5) * scale
            alpha, premultiplied = 0.0, [0.0, 0.0, 0.0]
            for distance, colour in layers(x, y):
                cover = min(max(0.5 - distance / scale, 0.0), 1.0)
                if cover:
                    premultiplied = [c * cover + p * (1 - cover) for c, p in zip(colour, premultiplied)]
                    alpha = cover + alpha * (1 - cover)
            straight = [p / alpha if alpha else 0 for p in premultiplied]
            row += bytes(round(c) for c in straight) + bytes((round(alpha * 255),))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    pixels = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    out.mkdir(parents=True, exist_ok=True)
    (out / "icon.svg").write_text(svg())
    for size in SIZES:
        name = "icon.png" if size == CANVAS else f"icon-{size}.png"
        (out / name).write_bytes(png(size, render(size)))


if __name__ == "__main__":
    main()
