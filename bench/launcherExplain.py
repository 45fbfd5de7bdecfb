"""The launcher's explanation of a damaged profile: its time on profiles whose name line is
30 to 300 MiB with a bad figure after it, which the launcher must read through once, each
of its processes held to 64 MiB of address space. A stand-in for the program reports the
invalid figure, so only the launcher is measured. (Peak RSS is not measured: a child
forked from this script starts with the script's own.)

Goals: time linear in the size (the largest profile at most 1.5 times its share of the
smallest one's time); every size explained within the address-space limit."""

import argparse
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from launcherCopy import copy_launcher, explain  # noqa: E402 (found through the path above)

ADDRESS_SPACE = 64 << 20


def timed_explanation(launcher, profile):
    """Runs LAUNCHER over PROFILE: the seconds it takes."""
    started = time.monotonic()
    said = explain(launcher, profile, ["prlimit", f"--as={ADDRESS_SPACE}", "--"])
    seconds = time.monotonic() - started
    if b'holds, at line 4, "abc"' not in said:
        raise SystemExit(f"the launcher did not name the bad figure within {ADDRESS_SPACE >> 20} MiB "
                         f"of address space: {said[:300]!r}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="build folder (default build-bench)")
    parser.add_argument("--launcher", help="another launcher to measure (a before/after table)")
    parser.add_argument("--sizes", default="30,100,300", help="name lines in MiB (default 30,100,300)")
    args = parser.parse_args()
    source = Path(args.launcher or Path(args.build) / "app" / "vantor-launcher").resolve()
    sizes = [int(size) for size in args.sizes.split(",")]
    with tempfile.TemporaryDirectory() as scratch:
        launcher, profile = copy_launcher(source, scratch)
        times = {}
        print(f"{'name MiB':>9} {'seconds':>8}")
        for size in sizes:
            with profile.open("wb") as out:
                block = b"n" * (1 << 20)
                for _ in range(size):
                    out.write(block)
                out.write(b"\r\npw\r\n1\r\nabc\r\n")
            times[size] = timed_explanation(launcher, profile)
            print(f"{size:>9} {times[size]:>8.2f}")
        smallest, largest = min(sizes), max(sizes)
        ratio = times[largest] / (times[smallest] * largest / smallest)
        print(f"time per MiB, largest against smallest: {ratio:.2f} (goal at most 1.5); "
              f"every size explained within {ADDRESS_SPACE >> 20} MiB of address space")


if __name__ == "__main__":
    main()
