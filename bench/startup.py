#!/usr/bin/env python3
"""Start-up and footprint of Vantor against a reference Qt program with the same stock
widgets and picture (bench/reference), side by side under one Xvfb.

usage: bench/startup.py [--build DIR] [--runs N]

Each run starts a program in a folder holding a valid Users.txt and measures, with
bench/firstFrame, the time from its start to the first frame of its window that shows the
picture, and its peak resident set size. The two programs take turns, in alternating
order, after one unmeasured warm-up each. Prints the medians and the ratios
Vantor/reference; the goal is at most 1.00 for both: no slower and no larger than the
same window built from stock widgets. Measures only: the exit status says
whether the runs worked, not whether the goal was met.
"""
import argparse
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchSupport as bs  # noqa: E402

GOAL = 1.00


def measure(tools, runs):
    programs = {"vantor": tools.vantor, "reference": tools.reference}
    samples = {name: ([], []) for name in programs}
    with bs.Xvfb() as x, tempfile.TemporaryDirectory() as runtime, \
            bs.profile_folder(bs.profile_bytes()) as folder:
        env = x.environment(runtime)
        for program in programs.values():
            bs.first_frame(tools, program, folder, env)  # warm-up: caches, fonts
        for run in range(runs):
            order = list(programs) if run % 2 == 0 else list(reversed(programs))
            for name in order:
                ms, rss = bs.first_frame(tools, programs[name], folder, env)
                samples[name][0].append(ms)
                samples[name][1].append(rss / 1024)
    return samples


def report(samples, runs):
    print(f"start-up to first frame with the picture, and peak RSS; {runs} runs each")
    print(f"{'program':<10} {'median ms':>10} {'middle half':>14} {'median MiB':>11} "
          f"{'middle half':>14}")
    for name, (times, rss) in samples.items():
        print(f"{name:<10} {bs.median(times):>10.1f} {bs.spread(times):>14} "
              f"{bs.median(rss):>11.1f} {bs.spread(rss):>14}")
    for index, what in ((0, "start-up"), (1, "peak RSS")):
        ratio = bs.median(samples["vantor"][index]) / bs.median(samples["reference"][index])
        verdict = "met" if ratio <= GOAL else "missed"
        print(f"ratio vantor/reference, {what}: {ratio:.3f} (goal <= {GOAL}: {verdict})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=Path(__file__).resolve().parent.parent / "build-bench")
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    tools = bs.Tools(args.build)
    report(measure(tools, args.runs), args.runs)


if __name__ == "__main__":
    main()
