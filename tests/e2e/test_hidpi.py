#!/usr/bin/env python3
"""The program on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2 under Xvfb): the eye
picture is drawn sharp from device pixels, not enlarged from logical ones, and real XTest
motions at single device pixels meet the small circle's square by its edge rule, half
pixels included: a pixel's left and top halves lie inside it when the pixel does."""

import shutil
import tempfile

import vantor_driver as driver
from vantor_driver import INFO, MAIN, Rect, profile, wait_until

RATIO = 2
# The window is twice its designed size in device pixels: the screen must hold it.
SCREEN = (1920, 1200)


def device(rect):
    return Rect(*(RATIO * value for value in (rect.left, rect.top, rect.width, rect.height)))


def doubled_share(picture):
    """Among the aligned 2 x 2 pixel blocks where the picture changes (the block differs
    from the next one to its right), the share whose four pixels are all the same: near 1
    for a picture enlarged from half the resolution, far less for one drawn sharp."""
    changing = doubled = 0
    for y in range(0, picture.height - 1, 2):
        for x in range(0, picture.width - 3, 2):
            corner = picture.pixel(x, y)
            if picture.pixel(x + 2, y) == corner:
                continue
            changing += 1
            doubled += (picture.pixel(x + 1, y) == corner and picture.pixel(x, y + 1) == corner
                        and picture.pixel(x + 1, y + 1) == corner)
    return doubled / changing if changing else 1.0


class HidpiTestCase(driver.ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls._scratch = tempfile.mkdtemp(prefix="vantor-e2e-")
        cls.server = driver.XServer(cls._scratch, screen_size=SCREEN)
        cls.server.env["QT_SCALE_FACTOR"] = str(RATIO)

    def launch_scaled(self, data):
        """Starts the program and finds its client area's origin in device pixels, from
        the picture at its device size."""
        program = self.start(data)
        program.window = program.window_titled(MAIN.caption)
        picture = device(MAIN.rect("Image"))

        def painted():
            program.alive()
            offset = driver.client_offset(self.server.screenshot(program.window), picture)
            return offset and (offset,)
        (offset,) = wait_until(painted, "the main window shows its picture at device size")
        where = self.server.geometry(program.window)
        program.origin = (where.left + offset[0], where.top + offset[1])
        return program

    def sweep_device(self, program, points):
        """One XTest motion to each client point given in device pixels."""
        arguments = []
        for x, y in points:
            arguments += ["mousemove", program.origin[0] + x, program.origin[1] + y]
        self.server.xdotool(*arguments)


class SharpPicture(HidpiTestCase):
    def test_the_eye_picture_is_drawn_from_device_pixels(self):
        program = self.launch_scaled(profile())
        shot = program.shot("hidpi-main-window")
        where = self.server.geometry(program.window)
        picture = device(MAIN.rect("Image"))
        inside = shot.part(Rect(program.origin[0] - where.left + picture.left,
                                program.origin[1] - where.top + picture.top,
                                picture.width, picture.height))
        share = doubled_share(inside)
        self.assertLess(share, 0.5, f"{share:.0%} of the changing 2 x 2 blocks are doubled pixels")


class Dialogs(HidpiTestCase):
    def test_the_info_dialog_keeps_its_design_in_device_independent_pixels(self):
        program = self.launch_scaled(profile())
        name = device(MAIN.rect("edName")).centre()
        self.sweep_device(program, [name])
        self.server.xdotool("click", 1)
        program.key("F1")
        window, _ = program.dialog(INFO)
        where = self.server.geometry(window)
        self.assertEqual((where.width, where.height), tuple(RATIO * side for side in INFO.client_size))
        picture = device(INFO.rect("Image1"))

        def shown():
            part = self.server.screenshot(window).part(picture)
            return driver.painted(part) and (part,)
        (part,) = wait_until(shown, "the info dialog shows its picture")
        share = doubled_share(part)
        self.assertLess(share, 0.5, f"{share:.0%} of the changing 2 x 2 blocks are doubled pixels")
        program.close_dialog(INFO, "Escape")


class HalfPixelEdges(HidpiTestCase):
    def test_motions_at_device_pixels_meet_the_small_square_by_its_edge_rule(self):
        small = device(MAIN.rect("SmallShape"))
        middle_x, middle_y = small.centre()
        # Points of the large ellipse outside the small square, where each path starts.
        left_of, below = (small.left - 30, middle_y), (middle_x, small.bottom + 30)
        # (description, path in device pixels, moves counted). The square covers device
        # columns small.left to small.right - 1 and rows small.top to small.bottom - 1.
        cases = [
            ("half a pixel left of the left edge, then on the right edge",
             [left_of, (small.left - 1, middle_y), (small.right, middle_y)], 0),
            ("on the left edge, then the right half of the last column",
             [left_of, (small.right - 1, middle_y), (small.left, middle_y)], 2),
            ("half a pixel above the top edge, then on the bottom edge",
             [below, (middle_x, small.top - 1), (middle_x, small.bottom)], 0),
            ("on the top edge, then the bottom half of the last row",
             [below, (middle_x, small.bottom - 1), (middle_x, small.top)], 2),
        ]
        program = self.launch_scaled(profile())
        counted = 0
        for description, path, added in cases:
            with self.subTest(description):
                self.sweep_device(program, path)
                now = program.saved().figure("MouseMove")
                self.assertEqual(now - counted, added)
                counted = now


if __name__ == "__main__":
    driver.main()
