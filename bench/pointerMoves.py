#!/usr/bin/env python3
"""Cost of counting pointer moves: Vantor against two yardsticks, all fed the same stream
of real pointer motions through the X server (XTest) under one Xvfb: a bare Qt widget that
only counts its moves (bench/bareCounter), and the same widget refreshing eight stock line
edits the naive way, all eight texts set on every move (bareCounter --naive-fields).

usage: bench/pointerMoves.py [--build DIR] [--moves N] [--interval-us U]
                             [--callgrind-moves N] [--callgrind-interval-us U]
                             [--keep-callgrind DIR] [--style NAME]

Three passes, each over the three programs:
- paced: CPU time per move with one motion every --interval-us (1 kHz, a fast mouse), from
  the scheduler's clock of all the program's threads (/proc/PID/task/*/schedstat;
  utime+stime in clock ticks is printed too);
- drained: the same with the motions sent back to back, as fast as the X server takes
  them, so the program handles a backlog;
- callgrind: instructions per move (valgrind --tool=callgrind --instr-atstart=no;
  instrumentation switched on and the counters zeroed while the program is idle before
  the stream, dumped once it is idle after it). --keep-callgrind keeps the dumps, as
  DIR/vantor, DIR/bare and DIR/naive, for callgrind_annotate. --style runs both programs with
  another Qt style (QT_STYLE_OVERRIDE), to see what the style's drawing costs.
A stream walks SmallShape's square (found on the running window by `xpointer layout`),
one pixel per motion, paced, starting with the pointer outside every window. Vantor
starts from a profile with zero figures; after the stream its Save button is clicked and
line 3 of Users.txt (MouseMove) must equal the motions sent; the yardsticks' own counts
must equal them too. Before the stream a click on Save takes the focus from the name
field, whose blinking caret would otherwise be counted as the moves' cost. Prints
per-move figures and the ratios to the bare counter; the goals are at most 2x its
instructions and 1.5x its CPU time, with every motion counted. Measures only: the exit
status says whether every motion was counted, not whether the goals were met.
"""
import argparse
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchSupport as bs  # noqa: E402

INSTRUCTIONS_GOAL = 2.0
CPU_GOAL = 1.5
YARDSTICKS = ("bare", "naive")


@dataclass
class Stream:
    square: tuple
    moves: int
    interval_us: int


@dataclass
class Cost:
    cpu_ns: int
    cpu_ticks: int
    instructions: int | None
    lag_ms: float  # busy after the last motion was sent: the program fell behind
    counted: int = -1


def feed(program, stream):
    """Sends the stream once the program is idle; what the moves cost it."""
    if program.callgrind_dir:
        program.callgrind_control("--instr=on")
        program.settle()
        program.callgrind_control("--zero")
    ns, ticks = bs.cpu_ns(program.pid), bs.cpu_ticks(program.pid)
    program.xpointer("motions", *stream.square, stream.moves, stream.interval_us)
    sent = time.monotonic()
    lag_ms = max(0.0, program.settle() - sent) * 1000
    ns, ticks = bs.cpu_ns(program.pid) - ns, bs.cpu_ticks(program.pid) - ticks
    instructions = program.dumped_instructions() if program.callgrind_dir else None
    return Cost(ns, ticks, instructions, lag_ms)


def zero_profile():
    return bs.profile_folder(bs.profile_bytes(figures=(0,) * 6))


def find_targets(tools, env):
    """SmallShape's square and the Save button's centre on the screen, read from the
    running window."""
    with zero_profile() as folder:
        probe = bs.Program(tools, env, folder, tools.vantor, bs.MAIN_TITLE)
        found = probe.xpointer("layout", bs.MAIN_TITLE)
        probe.close()
    return (found["client"], *bs.main_window_targets(found))


def run_vantor(tools, env, stream, save_button, callgrind_dir=None):
    with zero_profile() as folder:
        program = bs.Program(tools, env, folder, tools.vantor, bs.MAIN_TITLE, callgrind_dir,
                             caret_away=save_button)
        cost = feed(program, stream)
        profile = Path(folder) / "Users.txt"
        program.click_save(save_button, profile)
        cost.counted = int(profile.read_bytes().split(b"\r\n")[2])
        program.close()
    return cost


def run_yardstick(tools, env, stream, name, callgrind_dir=None):
    arguments = ["--naive-fields"] if name == "naive" else []
    with tempfile.TemporaryDirectory() as folder:
        program = bs.Program(tools, env, folder, [tools.bare_counter, *arguments], bs.BARE_TITLE,
                             callgrind_dir)
        cost = feed(program, stream)
        cost.counted = int(program.close().get("moves", -1))
    return cost


def run_pass(tools, env, stream, save_button, callgrind_dir=None):
    """The program and its yardsticks, natively or, given a folder for the dumps, under
    callgrind."""
    dumps = {}
    for name in ("vantor", *YARDSTICKS):
        if callgrind_dir:
            dumps[name] = Path(callgrind_dir) / name
            dumps[name].mkdir(parents=True, exist_ok=True)
        else:
            dumps[name] = None
    costs = {"vantor": run_vantor(tools, env, stream, save_button, dumps["vantor"])}
    for name in YARDSTICKS:
        costs[name] = run_yardstick(tools, env, stream, name, dumps[name])
    return costs


def report_pass(title, stream, costs, per_move, show_lag):
    pace = f"one every {stream.interval_us} us" if stream.interval_us else "back to back"
    print(f"{title}: {stream.moves} motions, {pace}")
    for name, cost in costs.items():
        verdict = "all counted" if cost.counted == stream.moves else "MISSED MOVES"
        # Under valgrind the program stays busy a while after any burst, so there the
        # figure says nothing about falling behind.
        lag = f"busy {cost.lag_ms:.0f} ms after the last motion; " if show_lag else ""
        ratio = per_move(cost, 1) / per_move(costs["bare"], 1)
        print(f"  {name:<7} {per_move(cost, stream.moves) :>9,.1f} per move ({ratio:.2f}x bare); "
              f"{lag}counted {cost.counted} ({verdict})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=Path(__file__).resolve().parent.parent / "build-bench")
    # A fast mouse reports at 1 kHz. Under callgrind the program runs some 50 times
    # slower, so the stream slows down too: each move is still handled, and painted, on
    # its own before the next one comes, as natively.
    parser.add_argument("--moves", type=int, default=5000)
    parser.add_argument("--interval-us", type=int, default=1000)
    parser.add_argument("--callgrind-moves", type=int, default=1000)
    parser.add_argument("--callgrind-interval-us", type=int, default=10000)
    parser.add_argument("--keep-callgrind", metavar="DIR")
    parser.add_argument("--style", help="a Qt style for both programs, e.g. Windows")
    args = parser.parse_args()
    tools = bs.Tools(args.build)
    with bs.Xvfb() as x, tempfile.TemporaryDirectory() as runtime, \
            tempfile.TemporaryDirectory() as scratch:
        env = x.environment(runtime)
        if args.style:
            env["QT_STYLE_OVERRIDE"] = args.style
        client, square, save_button = find_targets(tools, env)
        print(f"client area at {client} on the screen; SmallShape's square at "
              f"{','.join(map(str, square))}")
        paced = Stream(square, args.moves, args.interval_us)
        cpu_paced = run_pass(tools, env, paced, save_button)
        drained = Stream(square, args.moves, 0)
        cpu_drained = run_pass(tools, env, drained, save_button)
        traced = Stream(square, args.callgrind_moves, args.callgrind_interval_us)
        instr = run_pass(tools, env, traced, save_button, args.keep_callgrind or scratch)

    cpu_us = lambda c, n: c.cpu_ns / n / 1000  # noqa: E731
    report_pass("paced, us CPU", paced, cpu_paced, cpu_us, show_lag=True)
    report_pass("drained, us CPU", drained, cpu_drained, cpu_us, show_lag=True)
    report_pass("callgrind, instructions", traced, instr, lambda c, n: c.instructions / n,
                show_lag=False)

    def verdict(ratio, goal):
        return f"{ratio:.2f} (goal <= {goal}: {'met' if ratio <= goal else 'missed'})"

    print("ratio vantor/bare:")
    print(f"  CPU time per move, paced:   {verdict(cpu_us(cpu_paced['vantor'], 1) / cpu_us(cpu_paced['bare'], 1), CPU_GOAL)}")
    print(f"  CPU time per move, drained: {verdict(cpu_us(cpu_drained['vantor'], 1) / cpu_us(cpu_drained['bare'], 1), CPU_GOAL)}")
    print(f"  instructions per move:      {verdict(instr['vantor'].instructions / instr['bare'].instructions, INSTRUCTIONS_GOAL)}")
    print(f"  naive refresh, instructions per move: "
          f"{instr['naive'].instructions / instr['bare'].instructions:.2f}")
    all_counted = all(c.counted == s.moves
                      for costs, s in ((cpu_paced, paced), (cpu_drained, drained), (instr, traced))
                      for c in costs.values())
    print(f"every motion counted: {'yes' if all_counted else 'NO'}")
    return 0 if all_counted else 1


if __name__ == "__main__":
    sys.exit(main())
