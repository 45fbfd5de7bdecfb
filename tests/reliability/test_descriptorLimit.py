#!/usr/bin/env python3
"""The real program out of file descriptors (the limit lowered to what it has open, as
`prlimit --nofile` does to a running copy): Save tells the user "Too many open files." in
a box that shows and goes away, and the program goes on.

Runs on the shared end-to-end driver (tests/e2e/vantor_driver.py)."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import vantor_driver as driver  # noqa: E402
from vantor_driver import profile  # noqa: E402

RUNTIME_BOX = "vantor"
OLD_PROFILE = profile(b"ann", b"", (12, 3, 0, 1, 2, 7))


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def limit_descriptors(pid, limit):
    subprocess.run(["prlimit", f"--pid={pid}", f"--nofile={limit}:{limit}"], check=True)


class OutOfDescriptors(driver.ProgramTestCase):
    # The undefined-behaviour sanitizer reads the process's memory map to check dynamic
    # types, and without a free descriptor reports its own check as a failure.
    @unittest.skipIf(os.environ.get("VANTOR_SANITIZED") == "1",
                     "a sanitized program needs descriptors of its own")
    def test_save_reports_too_many_open_files_and_the_program_goes_on(self):
        program = self.launch(OLD_PROFILE)
        limit_descriptors(program.pid, open_descriptors(program.pid))
        program.click_component("btnSave")
        box = program.window_titled(RUNTIME_BOX)
        driver.wait_until(lambda: driver.painted(program.server.screenshot(box)),
                          "the box is painted")
        program.key("Return")
        program.wait_gone(RUNTIME_BOX)
        self.assertEqual(self.profile_path.read_bytes(), OLD_PROFILE)
        program.click_component("btnExit")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    driver.main()
