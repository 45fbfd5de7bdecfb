"""test_figureScan.py LAUNCHER FIGURE_LINE_OF: the line the launcher names for a profile
the program refused as "Invalid numeric input" is the line of the first figure the
program's own reader refuses (figureLineOf), over random profiles made of the pieces its
rules turn on: signs, prefixes, digits near the 32-bit limits, blanks and control bytes
that cross lines, lone CRs, Ctrl-Z, bytes above 127 and tokens longer than 32 bytes. A
stand-in program beside a copy of the launcher reports the code (launcherCopy.py)."""

import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

from launcherCopy import copy_launcher, named_figure

GOOD = [b"0", b"7", b"-1", b"+12", b"2147483647", b"-2147483648", b"0002147483647", b"$7fffffff",
        b"$ffffffff", b"x1F", b"X0", b"0X00000000ff", b"-$80000000", b"+" + b"0" * 31 + b"9"]
BAD = [b"-", b"+", b"2147483648", b"-2147483649", b"$100000000", b"0x", b"$", b"12abc", b"abc",
       b"1e3", b"0x1g", b"\x9b2J", b"\xc2\x9b", b"\x7f", b"1" * 33, b"9" * 40]
SEPARATORS = [b" ", b"\t", b"\x00", b"\x01", b"\x1f", b"\r", b"\r\n", b"\n", b"\x0b"]


def token(rng):
    # Mostly numbers, so that a bad figure falls on every one of the six figure lines.
    return rng.choice(BAD if rng.random() < 0.12 else GOOD)


def random_profile(rng):
    lines = [bytes(rng.choice(b"ab \t\r\x80\xff") for _ in range(rng.randrange(6))) for _ in range(2)]
    body = b"\r\n".join(lines) + b"\r\n"
    for _ in range(rng.randrange(1, 9)):
        body += b"".join(rng.choice(SEPARATORS) for _ in range(rng.choice([0, 0, 1, 2, 4])))
        body += token(rng)
        if rng.random() < 0.3:
            body += rng.choice([b" ", b"\t"]) + token(rng)
        if rng.random() < 0.03:
            body += b"\x1a"
        body += rng.choice([b"\r\n", b"\r\n", b"\n", b"\r\r\n"])
    return body


def main():
    launcher_source, figure_line_of = Path(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(os.environ.get("FIGURE_SCAN_SEED", "20270101")))
    with tempfile.TemporaryDirectory() as scratch:
        launcher, profile = copy_launcher(launcher_source, scratch)
        lines = set()
        for case in range(400):
            contents = random_profile(rng)
            profile.write_bytes(contents)
            expected = subprocess.run([figure_line_of, str(profile)], capture_output=True, text=True,
                                      check=True).stdout.strip()
            figure = named_figure(launcher, profile)
            named = str(figure[0]) if figure else "none"
            if named != expected:
                sys.exit(f"case {case}: the launcher names line {named}, the program's reader "
                         f"refuses line {expected}: {contents!r}")
            lines.add(expected)
        # A bad figure on each figure line, with and without blank lines before, and none.
        if not {"none", "3", "4", "5", "6", "7", "8", "9"} <= lines:
            sys.exit(f"the profiles miss lines the launcher must name: only {sorted(lines)}")
        print(f"400 profiles: the launcher names the reader's line, among {sorted(lines)}")


if __name__ == "__main__":
    main()
