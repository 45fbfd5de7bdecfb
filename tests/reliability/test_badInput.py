#!/usr/bin/env python3
"""The real program fed profiles it cannot use, at start-up and at Load: it shows its error
box or loads, and never crashes or hangs. Cases the end-to-end tests already hold (no
profile, a folder at start-up, a figure that is no number or beyond 32 bits at start-up,
a missing profile and a bad figure at Load) are not repeated here.

Runs on the shared end-to-end driver (tests/e2e/vantor_driver.py)."""

import os
import random
import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import vantor_driver as driver  # noqa: E402
from vantor_driver import MAIN, profile  # noqa: E402

STARTUP_BOX = "Application Error"
# Run-time error boxes carry the application's name.
RUNTIME_BOX = "vantor"
LOADS, BOX, EITHER = "loads", "shows its error box", "loads or shows its error box"
# Big enough to take the program's text handling far past anything typed; a load and show
# of it takes seconds, more in a sanitized build.
HUGE_NAME = 16 << 20
HUGE_PATIENCE = 240.0
PATIENCE = 30.0
RANDOM_SEED = 8


def random_bytes(size, seed, without=b""):
    chance = random.Random(seed)
    data = bytes(chance.randrange(256) for _ in range(size))
    return data.translate(None, without)


def make_fifo(path):
    os.mkfifo(path)


def link_to(target):
    return lambda path: os.symlink(target, path)


def link_cycle(path):
    os.symlink("loop", path)
    os.symlink(path.name, path.parent / "loop")


def contents(data):
    return lambda path: path.write_bytes(data)


def huge_name(path):
    with open(path, "wb") as out:
        out.write(b"n" * HUGE_NAME)
        out.write(b"\r\npw\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n")


# (what stands in the profile's place, how to make it, what the program is to do)
FORMS = [
    ("a FIFO, which must not block the program", make_fifo, BOX),
    ("a link to /dev/zero, which never ends", link_to("/dev/zero"), BOX),
    ("a link cycle", link_cycle, BOX),
    ("a huge name line", huge_name, LOADS),
    # A Ctrl-Z ends the data, and random bytes soon hold one; without it the figures are
    # reached; without line ends too, the name is 64 KiB the display cannot decode.
    ("random bytes", contents(random_bytes(64 << 10, RANDOM_SEED)), EITHER),
    ("random bytes without Ctrl-Z", contents(random_bytes(64 << 10, RANDOM_SEED, b"\x1a")), EITHER),
    ("random bytes on one line", contents(random_bytes(64 << 10, RANDOM_SEED, b"\n\x1a")), LOADS),
    ("an empty file", contents(b""), LOADS),
]
# At start-up the end-to-end tests already cover these two.
LOAD_ONLY_FORMS = [
    ("a folder", lambda path: path.mkdir(), BOX),
    ("a figure beyond 32 bits", contents(profile(b"ann", b"", (2147483648, 0, 0, 0, 0, 0))), BOX),
]


def patience(make):
    return HUGE_PATIENCE if make is huge_name else PATIENCE


def first_window(program, titles, timeout):
    """The first of these titles to show a window of the program, and that window."""
    def shown():
        program.alive()
        for title in titles:
            windows = [w for w in program.server.windows(program.pid, title)
                       if not program.server.is_popup(w)]
            if windows:
                return title, windows[0]
        return None
    return driver.wait_until(shown, "a window of " + " or ".join(titles), timeout)


def wait_painted(program, window, timeout):
    """As the driver's wait_main_window, with room for a slow first paint."""
    program.window = window

    def painted():
        program.alive()
        offset = driver.client_offset(program.server.screenshot(window))
        return offset and (offset,)
    (offset,) = driver.wait_until(painted, "the main window shows its picture", timeout)
    where = program.server.geometry(window)
    program.origin = (where.left + offset[0], where.top + offset[1])


def dismiss(program, title):
    program.key("Return")
    program.wait_gone(title)


class BadProfileAtStartup(driver.ProgramTestCase):
    def test_the_program_loads_or_shows_its_box_and_ends_with_1(self):
        for description, make, expected in FORMS:
            with self.case(description):
                make(self.profile_path)
                program = self.start()
                wait = patience(make)
                title, window = first_window(program, [STARTUP_BOX, MAIN.caption], wait)
                if expected == EITHER:
                    print(f"{description} at start-up: {title}", file=sys.stderr)
                else:
                    self.assertEqual(title, STARTUP_BOX if expected == BOX else MAIN.caption,
                                     f"the program {expected}")
                if title == STARTUP_BOX:
                    dismiss(program, STARTUP_BOX)
                    self.assertEqual(program.wait_exit(wait), 1)
                    continue
                wait_painted(program, window, wait)
                program.click_component("btnExit")
                self.assertEqual(program.wait_exit(wait), 0)


class BadProfileAtLoad(driver.ProgramTestCase):
    """Load, then Save at once: a failed load's box is modal and swallows the Save, a
    load that went through is written back, so a new profile in the file tells that the
    load is done."""

    def test_the_program_loads_or_shows_its_box_and_goes_on(self):
        for description, make, expected in FORMS + LOAD_ONLY_FORMS:
            with self.case(description):
                program = self.launch(profile(b"ann", b"", (12, 3, 0, 1, 2, 7)))
                self.profile_path.unlink()
                make(self.profile_path)
                form = os.lstat(self.profile_path).st_ino
                wait = patience(make)
                program.click_component("btnLoad")
                program.click_component("btnSave")
                outcome = driver.wait_until(
                    lambda: self.box_or_saved(program, form), "the load's outcome", wait)
                if expected == EITHER:
                    print(f"{description} at Load: the program {outcome}", file=sys.stderr)
                else:
                    self.assertEqual(outcome, expected, f"the program {expected}")
                if outcome == BOX:
                    dismiss(program, RUNTIME_BOX)
                elif make is huge_name:
                    saved = driver.parse_profile(self.profile_path.read_bytes())
                    self.assertEqual((len(saved.name), saved.figures), (HUGE_NAME, (1, 2, 3, 4, 5, 6)))
                else:
                    driver.parse_profile(self.profile_path.read_bytes())
                program.click_component("btnExit")
                self.assertEqual(program.wait_exit(wait), 0)

    def box_or_saved(self, program, form):
        program.alive()
        if program.server.windows(program.pid, RUNTIME_BOX):
            return BOX
        try:
            status = os.lstat(self.profile_path)
        except FileNotFoundError:
            return None
        return LOADS if status.st_ino != form and stat.S_ISREG(status.st_mode) else None


if __name__ == "__main__":
    driver.main()
