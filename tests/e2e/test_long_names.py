#!/usr/bin/env python3
"""A name of several MiB from an older profile, in the Windows code page, edited with real
keys at both ends of the whole text and saved: every other byte comes back unchanged and
the accented letters stay single Windows-1252 bytes."""

import vantor_driver as driver
from vantor_driver import profile

WORD = "Jörg Müller Ærøskøbing ".encode("cp1252")
NAME = WORD * (4 * 1024 * 1024 // len(WORD))


class LongNames(driver.ProgramTestCase):
    def test_typing_at_both_ends_of_a_long_legacy_name(self):
        program = self.launch(profile(NAME, b""))
        program.click_component("edName")
        program.key("End")
        program.type("xyz")
        program.key("Home")
        program.type("é")
        saved = program.save("menu")
        expected = profile("é".encode("cp1252") + NAME + b"xyz", b"")
        if saved != expected:
            first = next(i for i, (a, b) in enumerate(zip(saved, expected)) if a != b) \
                if len(saved) == len(expected) else min(len(saved), len(expected))
            self.fail(f"saved {len(saved)} bytes, expected {len(expected)}; first difference at "
                      f"{first}: {saved[max(first - 8, 0):first + 8]!r} instead of {expected[max(first - 8, 0):first + 8]!r}")


if __name__ == "__main__":
    driver.main()
