#!/usr/bin/env python3
"""The program on a Wayland compositor (weston) through Qt's Wayland platform: a click on
the main window leaves an open dialog visible above it and in charge of the keys; once the
dialog has closed, keys alone reach the main window again; and the program prints no
warnings."""

import shutil
import tempfile
import unittest
from pathlib import Path

import vantor_driver as driver
from vantor_driver import INFO, MAIN, profile

DIALOG_GRAY = (0x80, 0x80, 0x80)  # the dialogs' background
POINTER_SPRITE = (12, 16)  # room for the arrow below and right of its tip


def gray_pixels(shot, rect=None):
    """How many of every third pixel show the dialogs' gray, over the whole screen or a
    rectangle of it; a dialog shows thousands."""
    rgb = (shot.part(rect) if rect else shot).rgb
    target = bytes(DIALOG_GRAY)
    return sum(1 for i in range(0, len(rgb), 3 * 3) if rgb[i:i + 3] == target)


def components_on_screen(origin):
    """The rectangle the main window's components fill, on the screen: inside its client
    area whatever the size of the compositor's frame."""
    rects = MAIN.components.values()
    right, bottom = max(r.right for r in rects), max(r.bottom for r in rects)
    return driver.Rect(origin[0], origin[1], right, bottom)


def background_points(shot, origin):
    """Screen points of the main window's background that no dialog covers, on the grid
    of driver.empty_point, the same distance from every component."""
    margin = 8
    keep_off = [driver.Rect(r.left - margin, r.top - margin, r.width + 2 * margin,
                            r.height + 2 * margin) for r in MAIN.components.values()]
    for y in range(margin, MAIN.outer.height - 60, 4):
        for x in range(margin, MAIN.outer.width - margin, 4):
            point = (origin[0] + x, origin[1] + y)
            if not any(r.contains(x, y) for r in keep_off) and shot.pixel(*point) != DIALOG_GRAY:
                yield point


def sprite_area(shot, point):
    """The pixels where the arrow shows when the pointer is at point."""
    return shot.part(driver.Rect(point[0], point[1], *POINTER_SPRITE)).rgb


class OnWeston(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._scratch = tempfile.mkdtemp(prefix="vantor-e2e-")
        cls.session = driver.WestonSession(cls._scratch)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        shutil.rmtree(cls._scratch, ignore_errors=True)

    def setUp(self):
        self.workdir = Path(tempfile.mkdtemp(dir=self._scratch)) / "work"
        self.workdir.mkdir()
        (self.workdir / driver.PROFILE).write_bytes(profile())
        self.program = driver.Program(self.session, self.workdir)
        self.addCleanup(self.program.kill)

    def main_window_origin(self):
        """The client area's corner on the screen, found from the picture it shows, the
        same on two screenshots in a row (the window may still be settling)."""
        seen = []

        def settled():
            self.program.alive()
            seen.append(driver.client_origin_on_screen(self.session.screenshot()))
            return seen[-1] if len(seen) > 1 and seen[-1] and seen[-1] == seen[-2] else None
        return driver.wait_until(settled, "the main window shows its picture", 30)

    def assert_quiet(self):
        self.program.alive()
        log = self.program.log_path.read_text(errors="replace")
        self.assertEqual(log.strip(), "", "the program prints nothing, no warnings")

    def screenshot_where(self, condition, what):
        """The first screenshot of the screen for which condition holds."""
        return driver.wait_until(
            lambda: (lambda shot: condition(shot) and shot)(self.session.screenshot()), what)

    def click_handled(self, point, before):
        """Clicks at a point of the main window and returns a screenshot taken once weston
        has handled the click. Weston handles input in order: the arrow shows at the point
        once it has moved the pointer there, and is gone again once it has moved it on,
        after the click."""
        def arrow_shown(shot):
            return sprite_area(shot, point) != sprite_area(before, point)

        # Weston's pointer may start out of step with the X server's, its arrow and its
        # clicks some way off where xdotool puts them, until it has been pushed into a
        # corner of the screen.
        self.session.xdotool("mousemove", 0, 0, "mousemove", *point)
        self.screenshot_where(arrow_shown, "weston moves the pointer onto the main window")
        self.session.xdotool("click", "1", "mousemove", *driver.POINTER_HOME)
        return self.screenshot_where(lambda shot: not arrow_shown(shot),
                                     "weston moves the pointer on after the click")

    def test_a_click_on_the_main_window_leaves_the_dialog_in_charge(self):
        origin = self.main_window_origin()
        enough = INFO.client_size[0] * INFO.client_size[1] // 9 // 2
        self.assertLess(gray_pixels(self.session.screenshot()), enough)
        self.program.key("F1")  # the focus starts in the name field
        shot = self.screenshot_where(lambda shot: gray_pixels(shot) > enough, "the info dialog shows")
        # The fault shows only where the dialog lies over the main window: a main window
        # raised above it would hide that part.
        covered = components_on_screen(origin)
        over_main = gray_pixels(shot, covered)
        self.assertGreater(over_main, enough // 4, "the dialog lies over the main window")
        # Clicked where the main window shows, outside the dialog.
        shot = self.click_handled(next(background_points(shot, origin)), shot)
        driver.keep_screenshot(shot, "wayland-dialog-after-click")
        self.assertGreater(gray_pixels(shot, covered), over_main * 9 // 10,
                           "the dialog stays above the main window")
        self.program.key("Escape")
        driver.wait_until(lambda: gray_pixels(self.session.screenshot()) < enough,
                          "Escape, typed after the click, closes the dialog")
        self.assert_quiet()

    def test_keys_reach_the_main_window_once_a_dialog_has_closed(self):
        self.main_window_origin()
        enough = INFO.client_size[0] * INFO.client_size[1] // 9 // 2
        self.program.key("F1")  # the focus starts in the name field
        self.screenshot_where(lambda shot: gray_pixels(shot) > enough, "the info dialog shows")
        self.program.key("Escape")
        self.screenshot_where(lambda shot: gray_pixels(shot) < enough, "Escape closes the dialog")
        # From the name field, Tab, Tab and Return press Save, with the viewing counted.
        unsaved = (self.workdir / driver.PROFILE).read_bytes()
        self.program.key("Tab", "Tab", "Return")
        saved = driver.wait_until(lambda: (lambda data: data != unsaved and data)(
            (self.workdir / driver.PROFILE).read_bytes()), "Save, pressed with keys alone")
        self.assertEqual(driver.parse_profile(saved).figure("Help"), 1)
        self.assert_quiet()


if __name__ == "__main__":
    driver.main()
