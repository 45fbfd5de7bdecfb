#!/usr/bin/env python3
"""The program on a Wayland compositor (weston) through Qt's Wayland platform: a click on
the main window leaves an open dialog visible above it and in charge of the keys, and the
program prints no warnings."""

import shutil
import tempfile
import unittest
from pathlib import Path

import vantor_driver as driver
from vantor_driver import INFO, MAIN, profile

DIALOG_GRAY = (0x80, 0x80, 0x80)  # the dialogs' background


def gray_pixels(shot):
    """How many of every third pixel show the dialogs' gray; a dialog shows thousands."""
    target = bytes(DIALOG_GRAY)
    return sum(1 for i in range(0, len(shot.rgb), 3 * 3) if shot.rgb[i:i + 3] == target)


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

    def test_a_click_on_the_main_window_leaves_the_dialog_in_charge(self):
        origin = self.main_window_origin()
        enough = INFO.client_size[0] * INFO.client_size[1] // 9 // 2
        self.assertLess(gray_pixels(self.session.screenshot()), enough)
        self.program.key("F1")  # the focus starts in the name field
        driver.wait_until(lambda: gray_pixels(self.session.screenshot()) > enough,
                          "the info dialog shows")
        x, y = driver.empty_point()
        self.session.xdotool("mousemove", origin[0] + x, origin[1] + y, "click", 1)
        # The click has been handled once the pointer's press is over; the dialog is still
        # to be seen after it.
        shot = self.session.screenshot()
        driver.keep_screenshot(shot, "wayland-dialog-after-click")
        self.assertGreater(gray_pixels(shot), enough, "the dialog stays visible")
        self.program.key("Escape")
        driver.wait_until(lambda: gray_pixels(self.session.screenshot()) < enough,
                          "Escape, typed after the click, closes the dialog")
        self.program.alive()
        log = self.program.log_path.read_text(errors="replace")
        self.assertEqual(log.strip(), "", "the program prints nothing, no warnings")


if __name__ == "__main__":
    driver.main()
