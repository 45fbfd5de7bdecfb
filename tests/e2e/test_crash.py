#!/usr/bin/env python3
"""The profile survives the program being killed: SIGKILL at a random moment of a stream
of saves, each with different figures, always leaves one whole profile behind."""

import os
import random
import subprocess
import time

import vantor_driver as driver
from vantor_driver import MAIN, profile

SMALL = MAIN.rect("SmallShape")
ROUNDS = 12
SAVES_PER_ROUND = 400
# A name of a few kilobytes, so that a profile written in pieces would show it.
NAME = b"ann " + b"0123456789" * 800


class KilledWhileSaving(driver.ProgramTestCase):
    def test_a_kill_during_saves_leaves_one_whole_profile(self):
        seed = random.randrange(2**32)
        chance = random.Random(seed)
        self.write_profile(profile(NAME, b"", (0,) * 6))
        moves = 0
        for round_number in range(ROUNDS):
            with self.subTest(round=round_number, seed=seed):
                program = self.launch()
                # The Save button takes the focus, so that Space presses it; every move over
                # the small ellipse in between changes what the next save writes.
                program.click_component("btnSave")
                stream = []
                for i in range(SAVES_PER_ROUND):
                    stream += ["mousemove", *program.at(SMALL.left + 10 + i % 2, SMALL.centre()[1]),
                               "key", "--delay", "1", "space"]
                presser = self.server.popen("xdotool", *map(str, stream), stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
                try:
                    driver.wait_until(lambda: program.alive() and self.saved_moves() > moves,
                                      "the stream's saves land")
                    time.sleep(chance.uniform(0, 0.3))  # a random moment of the stream
                    program.kill()
                finally:
                    presser.kill()
                    presser.wait(10)
                    # Killed between a press and its release, it would leave Space held
                    # down, repeating into the next round's window.
                    self.server.xdotool("keyup", "space")
                saved = driver.parse_profile(self.profile_path.read_bytes())
                self.assertEqual((saved.name, saved.password), (NAME, b""))
                self.assertEqual(saved.figures[1:], (0,) * 5)
                self.assertGreater(saved.figure("MouseMove"), moves)
                moves = saved.figure("MouseMove")
        program = self.launch()
        self.assertEqual(program.saved("button").figure("MouseMove"), moves)
        self.assertEqual(os.listdir(self.workdir), [driver.PROFILE],
                         "a save cleans up what a killed one left")

    def saved_moves(self):
        """The moves in the profile as it is now; a profile that is not whole fails."""
        return driver.parse_profile(self.profile_path.read_bytes()).figure("MouseMove")


if __name__ == "__main__":
    driver.main()
