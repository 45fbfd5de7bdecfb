#!/usr/bin/env python3
"""Draws the info dialog's picture: jigsaw-puzzle pieces lying on a grid of number cells,
300 x 300 pixels in 256 colours, written as an 8-bit palettised BMP to standard output.

    python3 puzzle.py > puzzle.bmp

Only integer arithmetic, so every machine writes the same bytes.
"""

import struct
import sys

SIZE = 300

# Palette: 16 grays from black to white, then HUE_SHADES shades of each hue: DARK_SHADES
# from a third of the hue up to the hue itself, the rest paler towards white.
GRAYS = 16
HUE_SHADES = 30
DARK_SHADES = 20
HUES = [
    (200, 40, 40),  # red
    (230, 130, 30),  # orange
    (220, 200, 40),  # yellow
    (60, 160, 60),  # green
    (40, 160, 170),  # teal
    (50, 90, 200),  # blue
    (130, 60, 180),  # violet
    (210, 80, 150),  # pink
]
BLACK, DIGIT, GRID_LINE, PAPER = 0, 4, 10, 14

# The number grid under the pieces.
CELL = 25
DIGITS = [  # 3 x 5 glyphs, one string per row
    ["###", "#.#", "#.#", "#.#", "###"],
    [".#.", "##.", ".#.", ".#.", "###"],
    ["###", "..#", "###", "#..", "###"],
    ["###", "..#", "###", "..#", "###"],
    ["#.#", "#.#", "###", "..#", "..#"],
    ["###", "#..", "###", "..#", "###"],
    ["###", "#..", "###", "#.#", "###"],
    ["###", "..#", ".#.", ".#.", ".#."],
    ["###", "#.#", "###", "#.#", "###"],
    ["###", "#.#", "###", "..#", "###"],
]
GLYPH_SCALE = 3

# The jigsaw: a board of PIECE-sized cells from BOARD_ORIGIN; the missing cells show the
# grid, and the loose piece lies off the board, shifted by LOOSE_SHIFT, casting a shadow.
PIECE = 80
BOARD_ORIGIN = (30, 30)
BOARD_CELLS = 3
MISSING = {(1, 1), (2, 1), (1, 2), (2, 2)}
LOOSE = (2, 2)
LOOSE_SHIFT = (-8, 6)
SHADOW_SHIFT = 5
KNOB_RADIUS = 13
KNOB_OFFSET = 10  # from the edge to the knob's centre, inside the neighbour


def palette():
    colours = [(255 * g // (GRAYS - 1),) * 3 for g in range(GRAYS)]
    for hue in HUES:
        for s in range(HUE_SHADES):
            if s < DARK_SHADES:
                percent = 30 + 70 * s // (DARK_SHADES - 1)
                colours.append(tuple(c * percent // 100 for c in hue))
            else:
                whiteness = (s - DARK_SHADES + 1) * 60 // (HUE_SHADES - DARK_SHADES)
                colours.append(tuple(c + (255 - c) * whiteness // 100 for c in hue))
    return colours


def hue_index(hue, shade):
    return GRAYS + hue * HUE_SHADES + max(0, min(HUE_SHADES - 1, shade))


def knob_owner(cell, neighbour):
    """Which of two neighbouring cells carries the knob on the edge between them."""
    first, second = sorted((cell, neighbour))
    return first if (first[0] * 5 + first[1] * 3 + second[0]) % 3 else second


def piece_at(x, y):
    """The board cell whose piece covers picture point (x, y), or None off the board."""
    bx, by = x - BOARD_ORIGIN[0], y - BOARD_ORIGIN[1]
    span = PIECE * BOARD_CELLS
    if not (0 <= bx < span and 0 <= by < span):
        return None
    cell = (bx // PIECE, by // PIECE)
    lx, ly = bx % PIECE, by % PIECE
    half = PIECE // 2
    # A knob of a neighbour reaching into this cell takes the point over.
    for (dx, dy), (cx, cy) in (
        ((-1, 0), (KNOB_OFFSET, half)),
        ((1, 0), (PIECE - KNOB_OFFSET, half)),
        ((0, -1), (half, KNOB_OFFSET)),
        ((0, 1), (half, PIECE - KNOB_OFFSET)),
    ):
        neighbour = (cell[0] + dx, cell[1] + dy)
        if not all(0 <= n < BOARD_CELLS for n in neighbour):
            continue
        if knob_owner(cell, neighbour) != neighbour:
            continue
        if (lx - cx) ** 2 + (ly - cy) ** 2 <= KNOB_RADIUS**2:
            return neighbour
    # This cell's own knobs lie in its neighbours and are found from there.
    return cell


def on_board(cell):
    return cell is not None and cell not in MISSING


def grid_index(x, y):
    if x % CELL == 0 or y % CELL == 0:
        return GRID_LINE
    col, row = x // CELL, y // CELL
    n = row * (SIZE // CELL) + col
    glyph = DIGITS[(n * n * 37 + n * 11 + 5) % 97 % 10]
    gx = x % CELL - (CELL - 3 * GLYPH_SCALE) // 2
    gy = y % CELL - (CELL - 5 * GLYPH_SCALE) // 2
    if 0 <= gx < 3 * GLYPH_SCALE and 0 <= gy < 5 * GLYPH_SCALE:
        if glyph[gy // GLYPH_SCALE][gx // GLYPH_SCALE] == "#":
            return DIGIT
    return PAPER


def piece_index(cell, x, y, same):
    """A pixel of the piece on cell: outlined, bevelled, lit from the top left."""
    if not all(same(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return BLACK
    hue = (cell[0] + 3 * cell[1] + cell[0] * cell[1]) % len(HUES)
    if not same(x - 3, y - 3):
        return hue_index(hue, 27)
    if not same(x + 3, y + 3):
        return hue_index(hue, 9)
    bx = x - BOARD_ORIGIN[0] - cell[0] * PIECE
    by = y - BOARD_ORIGIN[1] - cell[1] * PIECE
    return hue_index(hue, 23 - (bx + by) * 8 // (2 * PIECE))


def darker(index):
    if index < GRAYS:
        return max(0, index - 4)
    base = (index - GRAYS) // HUE_SHADES
    return hue_index(base, (index - GRAYS) % HUE_SHADES - 10)


def pixel(x, y):
    lx, ly = x - LOOSE_SHIFT[0], y - LOOSE_SHIFT[1]
    if piece_at(lx, ly) == LOOSE:
        return piece_index(LOOSE, lx, ly, lambda u, v: piece_at(u, v) == LOOSE)
    cell = piece_at(x, y)
    if on_board(cell):
        index = piece_index(cell, x, y, lambda u, v: piece_at(u, v) == cell)
    else:
        index = grid_index(x, y)
    sx, sy = lx - SHADOW_SHIFT, ly - SHADOW_SHIFT
    if piece_at(sx, sy) == LOOSE:
        index = darker(index)
    return index


def bmp(pixels, colours):
    """An uncompressed 8-bit BMP: file header, info header, palette, rows bottom up."""
    assert len(colours) == 256 and SIZE % 4 == 0  # rows need no padding
    table = b"".join(struct.pack("<BBBx", b, g, r) for r, g, b in colours)
    image = b"".join(bytes(pixels[y]) for y in reversed(range(SIZE)))
    offset = 14 + 40 + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    pixels_per_metre = 3780  # 96 dpi
    info_header = struct.pack(
        "<IiiHHIIiiII", 40, SIZE, SIZE, 1, 8, 0, len(image),
        pixels_per_metre, pixels_per_metre, 256, 0,
    )
    return file_header + info_header + table + image


def main():
    pixels = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    sys.stdout.buffer.write(bmp(pixels, palette()))


if __name__ == "__main__":
    main()
