#!/usr/bin/env python3
"""The interaction counters through real X input: pointer motion over the small ellipse,
button presses on the large one, drags with each button, and Backspace and Delete in the
password field, with the server's own key repeat; and Clear."""

import os

import vantor_driver as driver
from vantor_driver import INFO, MAIN, profile

SMALL = MAIN.rect("SmallShape")
LARGE = MAIN.rect("Shape")
PICTURE = MAIN.rect("Image")
MIDDLE_Y = SMALL.centre()[1]


def inside(points):
    """How many of the points lie in the small ellipse's square."""
    return sum(SMALL.contains(x, y) for x, y in points)


def across_small(y=MIDDLE_Y, step=3, reach=12):
    """A horizontal path through the small ellipse's square, starting and ending outside it
    but inside the large one's."""
    return [(x, y) for x in range(SMALL.left - reach, SMALL.right + reach, step)]


def program_centre(component):
    return MAIN.rect(component).centre()


def large_only_point():
    """A point of the large ellipse's rectangle outside the small square."""
    return ((LARGE.left + SMALL.left) // 2, LARGE.centre()[1])


class WrapAround(driver.ProgramTestCase):
    def test_a_counter_at_the_highest_32_bit_value_wraps_to_the_lowest(self):
        top, bottom = 2**31 - 1, -2**31
        # (counter, the action that adds one)
        cases = [
            ("MouseMove", lambda program: program.move(*SMALL.centre())),
            ("MouseDown", lambda program: program.click(*large_only_point())),
            ("Keyboard", lambda program: (program.click_component("edPass"), program.key("BackSpace"))),
        ]
        for counter, add_one in cases:
            with self.case(counter):
                figures = [0] * 6
                figures[driver.FIGURES.index(counter)] = top
                program = self.launch(profile(figures=figures))
                add_one(program)
                self.assertEqual(program.saved().figure(counter), bottom)


class PointerMoves(driver.ProgramTestCase):
    def test_each_movement_report_over_the_small_square_counts(self):
        mid_x = SMALL.centre()[0]
        corner = [(SMALL.left - 10 + i, SMALL.top - 10 + i) for i in range(22)]
        edges = [(SMALL.left - 1, MIDDLE_Y), (SMALL.left, MIDDLE_Y), (SMALL.right - 1, MIDDLE_Y),
                 (SMALL.right, MIDDLE_Y), (mid_x, SMALL.top - 1), (mid_x, SMALL.top),
                 (mid_x, SMALL.bottom - 1), (mid_x, SMALL.bottom)]
        paths = [
            ("across the middle", across_small()),
            ("one pixel at a time", across_small(step=1)),
            ("through a corner outside the circle", corner),
            ("onto and off each edge", edges),
            ("around the square, never in it", [(SMALL.left - 2, y) for y in range(SMALL.top, SMALL.bottom)]
             + [(x, SMALL.bottom + 1) for x in range(SMALL.left, SMALL.right)]),
        ]
        for description, path in paths:
            with self.case(description):
                program = self.launch(profile())
                program.sweep(path)
                saved = program.saved()
                self.assertEqual(saved.figure("MouseMove"), inside(path))
                self.assertEqual(saved.figure("MouseDown"), 0)

    def test_a_fast_burst_inside_the_square_counts_every_report(self):
        # Far more reports than the program can handle one by one as they come, so that
        # merging queued moves would show.
        width = SMALL.width - 4
        burst = [(SMALL.left + 2 + i % width, SMALL.top + 2 + 2 * (i // width)) for i in range(600)]
        self.assertTrue(all(SMALL.contains(x, y) for x, y in burst))
        program = self.launch(profile())
        program.sweep(burst)
        self.assertEqual(program.saved().figure("MouseMove"), len(burst))

    def test_drags(self):
        label = MAIN.rect("Label3")
        # (description, where the button goes down, button, path while held,
        #  moves counted, presses counted)
        path = across_small()
        cases = [
            ("left button down on the large ellipse", large_only_point(), 1, path, 0, 1),
            ("right button down on the large ellipse", large_only_point(), 3, path, inside(path), 1),
            ("middle button down on the large ellipse", large_only_point(), 2, path, inside(path), 1),
            ("left button down on the picture", (PICTURE.left + 4, PICTURE.bottom - 4), 1, path, 0, 0),
            ("left button down on a label", (label.left + 2, label.top + 2), 1, path, 0, 0),
            ("left button down on the background", driver.empty_point(), 1, path, 0, 0),
            ("left button down in an edit", program_centre("edName"), 1, path, 0, 0),
            ("left button down on a button", program_centre("btnClear"), 1, path, 0, 0),
        ]
        for description, start, button, held_path, moves, presses in cases:
            with self.case(description):
                program = self.launch(profile())
                program.move(*start)
                with program.held(button):
                    program.sweep(held_path)
                saved = program.saved()
                self.assertEqual(saved.figure("MouseMove"), moves)
                self.assertEqual(saved.figure("MouseDown"), presses)

    def test_a_left_drag_from_the_small_square_counts_outside_the_window_until_released(self):
        program = self.launch(profile())
        width = MAIN.outer.width
        program.move(*SMALL.centre())  # one move in the square
        out = ([(x, MIDDLE_Y) for x in range(SMALL.right, width + 40, 7)]
               + [(width + 40, y) for y in range(MIDDLE_Y, -60, -9)]
               + [(x, -60) for x in range(width + 40, width - 200, -11)])
        with program.held(1):
            program.sweep(out)
        after = [(x, -60) for x in range(width - 200, width - 400, -11)] + across_small(step=5)
        program.sweep(after)
        saved = program.saved()
        self.assertEqual(saved.figure("MouseMove"), 1 + len(out) + inside(after))
        self.assertEqual(saved.figure("MouseDown"), 0)
        self.assertTrue(any(x >= width or y < -program.menu_bar_height() for x, y in out),
                        "the drag left the window")


class ButtonPresses(driver.ProgramTestCase):
    def test_presses_on_the_large_ellipse(self):
        large_x, large_y = large_only_point()
        low_x = SMALL.centre()[0]
        # (description, point, button, clicks, presses counted)
        cases = [
            ("left click", (large_x, large_y), 1, 1, 1),
            ("right click", (large_x, large_y), 3, 1, 1),
            ("middle click", (large_x, large_y), 2, 1, 1),
            ("double-click", (large_x, large_y), 1, 2, 2),
            ("click on the small ellipse", SMALL.centre(), 1, 1, 0),
            ("right click on the small ellipse", SMALL.centre(), 3, 1, 0),
            ("corner of the rectangle outside the ellipse", (LARGE.left, LARGE.top), 1, 1, 1),
            ("last column of the rectangle", (LARGE.right - 1, large_y), 1, 1, 1),
            ("first column right of it", (LARGE.right, large_y), 1, 1, 0),
            ("last row of the rectangle", (low_x, LARGE.bottom - 1), 1, 1, 1),
            ("first row below it", (low_x, LARGE.bottom), 1, 1, 0),
            ("wheel turned up", (large_x, large_y), 4, 1, 0),
            ("wheel turned down", (large_x, large_y), 5, 1, 0),
            ("a further button", (large_x, large_y), 8, 1, 0),
        ]
        for description, point, button, clicks, presses in cases:
            with self.case(description):
                program = self.launch(profile())
                program.click(*point, button=button, repeat=clicks)
                saved = program.saved()
                self.assertEqual(saved.figure("MouseDown"), presses)
                self.assertEqual(saved.figure("MouseMove"), inside([point]), "the move there")

    def test_a_left_release_over_a_dialog_ends_the_capture(self):
        # Help opens while the left button holds the capture for the small square; the
        # release goes to the dialog, never to the main window.
        program = self.launch(profile())
        program.move(*SMALL.centre())
        with program.held(1):
            program.move(*large_only_point())
            program.key("F1")
            program.dialog(INFO)
        program.close_dialog(INFO, "Escape")
        self.server.xdotool("click", "--repeat", 2, "--delay", 60, 3)
        self.assertEqual(program.saved().figure("MouseDown"), 2)


class Keys(driver.ProgramTestCase):
    def test_held_keys_count_each_repeat(self):
        for key in ("BackSpace", "Delete"):
            with self.case(key):
                program = self.launch(profile())
                program.click_component("edPass")
                program.type("abcdef")
                program.key("Home")
                sent = driver.KeyLog(self.server, program.window)
                try:
                    program.hold_key(key, 1.0)
                    saved = program.saved()
                    presses = sent.presses(key)
                finally:
                    sent.close()
                self.assertGreater(presses, 2, "the server repeated the held key")
                self.assertEqual(saved.figure("Keyboard"), presses)

    def test_single_presses(self):
        # (description, field, keys, presses counted)
        cases = [
            ("Backspace in an empty password field", "edPass", ["BackSpace"], 1),
            ("Delete at the end of the text", "edPass", ["a", "Delete"], 1),
            ("with Shift and with Control", "edPass", ["shift+BackSpace", "ctrl+Delete", "ctrl+BackSpace"], 3),
            ("other keys", "edPass", ["a", "Left", "Right", "Return", "Tab"], 0),
            ("Backspace and Delete in the name field", "edName", ["BackSpace", "Delete"], 0),
            ("Backspace and Delete in a figure field", "edKeyboard", ["BackSpace", "Delete"], 0),
        ]
        for description, field, keys, presses in cases:
            with self.case(description):
                program = self.launch(profile())
                program.click_component(field)
                program.key(*keys)
                self.assertEqual(program.saved().figure("Keyboard"), presses)

    def test_the_figure_shows_at_the_next_refresh_only(self):
        program = self.launch(profile())
        field = MAIN.rect("edKeyboard")
        program.click_component("edPass")
        before = program.client_shot().part(field)
        program.key("BackSpace", "BackSpace", "Delete")
        self.assertEqual(program.saved().figure("Keyboard"), 3)
        self.assertEqual(program.client_shot().part(field), before, "the figure is not refreshed")
        program.key("Tab")
        driver.wait_until(lambda: program.client_shot().part(field) != before,
                          "the figure is redrawn when the focus leaves the password field")
        self.assertEqual(program.read_field("edKeyboard"), "3")


class Clear(driver.ProgramTestCase):
    FIGURES = (12, 3, 5, 1, 2, 7)

    def test_clear_zeroes_the_figures_and_writes_nothing(self):
        data = profile(b"ann", b"", self.FIGURES)
        program = self.launch(data)
        before = os.stat(self.profile_path)
        program.click_component("btnClear")
        for field in driver.FIGURE_FIELDS:
            self.assertEqual(program.read_field(field), "0", field)
        after = os.stat(self.profile_path)
        self.assertEqual(self.profile_path.read_bytes(), data)
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
        saved = program.saved()
        self.assertEqual(saved.figures, (0,) * 6)
        self.assertEqual(saved.name, b"ann")

    def test_load_after_clear_brings_the_saved_figures_back(self):
        data = profile(b"ann", b"", self.FIGURES)
        program = self.launch(data)
        program.click_component("btnClear")
        self.assertEqual(program.read_field("edMeanTime"), "0")
        program.click_component("btnLoad")
        self.assertEqual(program.read_field("edMeanTime"), str(self.FIGURES[-1]))
        self.assertEqual(program.save("menu"), data)


if __name__ == "__main__":
    driver.main()
