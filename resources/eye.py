#!/usr/bin/env python3
"""Draws eye.jpg, the 1024 x 768 picture of an eye shown in the main window.

The window stretches the picture to 321 x 241 and draws two ellipses over it: the large
one outlines the eye, the small circle lies on the iris, a dark round patch inside it.
Their places are taken from the window's design so the drawing lines up with them.

Writes a PPM with the standard library and compresses it with cjpeg (libjpeg-turbo-progs):
    python3 eye.py && cjpeg -quality 88 -optimize eye.ppm > eye.jpg
or simply `python3 eye.py --jpeg`.
"""
import math
import subprocess
import sys
from pathlib import Path

WIDTH, HEIGHT = 1024, 768
SHOWN_W, SHOWN_H = 321, 241  # the picture control's size
# The ellipses, relative to the picture control: left, top, width, height.
LARGE = (64, 24, 185, 137)
SMALL = (104, 32, 73, 73)


def to_picture(rect):
    sx, sy = WIDTH / SHOWN_W, HEIGHT / SHOWN_H
    left, top, w, h = rect
    return ((left + w / 2) * sx, (top + h / 2) * sy, w / 2 * sx, h / 2 * sy)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def pixel(x, y, eye, iris):
    ex, ey, erx, ery = eye
    ix, iy, irx, _ = iris
    # Skin: a warm gradient, darker towards the edges.
    edge = math.hypot((x - WIDTH / 2) / WIDTH, (y - HEIGHT / 2) / HEIGHT)
    colour = mix((236, 196, 170), (150, 104, 84), edge * 1.6)
    e = math.hypot((x - ex) / erx, (y - ey) / ery)
    if e < 1.12:  # lids and lashes around the eye
        colour = mix(colour, (92, 58, 48), (1.12 - e) / 0.12)
    if e < 1.0:
        # The white of the eye, shaded towards the corners.
        colour = mix((250, 246, 240), (196, 180, 176), e ** 3)
        d = math.hypot(x - ix, y - iy) / irx
        if d < 1.0:
            # Iris: radial streaks from green-brown to a dark rim, then the pupil.
            angle = math.atan2(y - iy, x - ix)
            streak = 0.5 + 0.5 * math.sin(angle * 37) * math.sin(angle * 11)
            colour = mix((118, 96, 52), (40, 58, 44), d * 0.8 + streak * 0.25)
            colour = mix(colour, (20, 16, 14), (d - 0.85) / 0.15)
            if d < 0.42:
                colour = mix((8, 8, 10), colour, (d - 0.38) / 0.04)
            # A highlight of the light, up and to the left of the pupil.
            h = math.hypot(x - (ix - irx * 0.3), y - (iy - irx * 0.32)) / (irx * 0.13)
            if h < 1.0:
                colour = mix((255, 255, 255), colour, h * h)
    return colour


def main():
    here = Path(__file__).resolve().parent
    eye, iris = to_picture(LARGE), to_picture(SMALL)
    rows = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            rows.extend(int(round(c)) for c in pixel(x + 0.5, y + 0.5, eye, iris))
    ppm = here / "eye.ppm"
    ppm.write_bytes(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + bytes(rows))
    if "--jpeg" in sys.argv:
        with open(here / "eye.jpg", "wb") as out:
            subprocess.run(["cjpeg", "-quality", "88", "-optimize", str(ppm)], stdout=out, check=True)
        ppm.unlink()


if __name__ == "__main__":
    main()
