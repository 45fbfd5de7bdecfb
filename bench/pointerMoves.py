#!/usr/bin/env python3
"""Cost of counting pointer moves: Vantor against a bare Qt widget that only counts its
moves (bench/bareCounter), both fed the same stream of real pointer motions through the X
server (XTest) under one Xvfb.

usage: bench/pointerMoves.py [--build DIR] [--moves N] [--interval-us U]
                             [--callgrind-moves N] [--callgrind-interval-us U]
                             [--keep-callgrind DIR] [--style NAME]

Two passes, each over both programs:
- native: CPU time per move, from the scheduler's clock of all the program's threads
  (/proc/PID/task/*/schedstat; utime+stime in clock ticks is printed too);
- callgrind: instructions per move (valgrind --tool=callgrind --instr-atstart=no;
  instrumentation switched on and the counters zeroed while the program is idle before
  the stream, dumped once it is idle after it). --keep-callgrind keeps the dumps, as
  DIR/vantor and DIR/bare, for callgrind_annotate. --style runs both programs with
  another Qt style (QT_STYLE_OVERRIDE), to see what the style's drawing costs.
A stream walks SmallShape's square (found on the running window by `xpointer layout`),
one pixel per motion, paced, starting with the pointer outside every window. Vantor
starts from a profile with zero figures; after the stream its Save button is clicked and
line 3 of Users.txt (MouseMove) must equal the motions sent; the bare widget's own count
must equal them too. Prints per-move figures and the ratios Vantor/bare; the goal is at
most 2x the instructions, with every motion counted. Measures only: the exit status says
whether every motion was counted, not whether the goal was met.
"""
import argparse
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchSupport as bs  # noqa: E402

GOAL = 2.0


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


def run_bare(tools, env, stream, callgrind_dir=None):
    with tempfile.TemporaryDirectory() as folder:
        program = bs.Program(tools, env, folder, tools.bare_counter, bs.BARE_TITLE, callgrind_dir)
        cost = feed(program, stream)
        cost.counted = int(program.close().get("moves", -1))
    return cost


def run_pass(tools, env, stream, save_button, callgrind_dir=None):
    """Both programs, natively or, given a folder for the dumps, under callgrind."""
    dumps = {}
    for name in ("vantor", "bare"):
        if callgrind_dir:
            dumps[name] = Path(callgrind_dir) / name
            dumps[name].mkdir(parents=True, exist_ok=True)
        else:
            dumps[name] = None
    return {
        "vantor": run_vantor(tools, env, stream, save_button, dumps["vantor"]),
        "bare": run_bare(tools, env, stream, dumps["bare"]),
    }


def report_pass(title, stream, costs, per_move, show_lag):
    print(f"{title}: {stream.moves} motions, one every {stream.interval_us} us")
    for name, cost in costs.items():
        verdict = "all counted" if cost.counted == stream.moves else "MISSED MOVES"
        # Under valgrind the program stays busy a while after any burst, so there the
        # figure says nothing about falling behind.
        lag = f"busy {cost.lag_ms:.0f} ms after the last motion; " if show_lag else ""
        print(f"  {name:<7} {per_move(cost, stream.moves)} per move; {lag}"
              f"counted {cost.counted} ({verdict})")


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
        native = Stream(square, args.moves, args.interval_us)
        cpu = run_pass(tools, env, native, save_button)
        traced = Stream(square, args.callgrind_moves, args.callgrind_interval_us)
        instr = run_pass(tools, env, traced, save_button, args.keep_callgrind or scratch)

    report_pass("native", native, cpu,
                lambda c, n: f"{c.cpu_ns / n / 1000:7.1f} us CPU ({c.cpu_ticks} ticks in all)",
                show_lag=True)
    report_pass("callgrind", traced, instr, lambda c, n: f"{c.instructions / n:9,.0f} instr",
                show_lag=False)
    cpu_ratio = cpu["vantor"].cpu_ns / cpu["bare"].cpu_ns
    instr_ratio = instr["vantor"].instructions / instr["bare"].instructions
    print(f"ratio vantor/bare, CPU time per move: {cpu_ratio:.2f}")
    print(f"ratio vantor/bare, instructions per move: {instr_ratio:.2f} "
          f"(goal <= {GOAL}: {'met' if instr_ratio <= GOAL else 'missed'})")
    all_counted = all(c.counted == s.moves for costs, s in ((cpu, native), (instr, traced))
                      for c in costs.values())
    print(f"every motion counted: {'yes' if all_counted else 'NO'}")
    return 0 if all_counted else 1


if __name__ == "__main__":
    sys.exit(main())
