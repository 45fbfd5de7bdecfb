#!/usr/bin/env python3
"""Long names: how Vantor loads, shows and saves a profile whose name line is 1, 4, 16
and 64 MiB, against a plain read of the file and the file's size.

usage: bench/longTexts.py [--build DIR] [--sizes 1,4,16,64] [--runs N] [--no-steps]

For every size, under one Xvfb:
- plain read: bench/plainRead, the median time to read the whole file into memory;
- load + show: bench/firstFrame's start-up to the first frame with the picture, median of
  --runs, less the same for a profile with a short name; and the peak resident size, less
  the short profile's;
- idle: the program is started on the profile and its window activated (the focus is in
  edName, whose cursor blinks); its CPU use over a few seconds of doing nothing;
- save: then its Save button is clicked, and the file written must equal the one it
  loaded, byte for byte;
- steps (unless --no-steps): bench/longTextSteps, where the time and memory go.
The goals are load + show within 3x the plain read, memory within 4x the file's size, and
linear growth from 1 MiB up; saving back whole is a must. Measures and reports; the exit
status says only whether every save wrote the profile back whole.
"""
import argparse
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchSupport as bs  # noqa: E402

MIB = 1024 * 1024
TIME_GOAL, MEMORY_GOAL = 3.0, 4.0
IDLE_WINDOW_S = 4
# A readable name that is valid UTF-8 with a two-byte character in it, so the check
# covers the decoding and encoding on the way.
NAME_PATTERN = "Vantor user name Ω 0123456789 ".encode()


def long_profile(mib):
    """A profile whose name is exactly mib MiB: whole patterns, topped up with ASCII."""
    size = mib * MIB
    repeats = size // len(NAME_PATTERN)
    name = NAME_PATTERN * repeats + b"x" * (size - repeats * len(NAME_PATTERN))
    return bs.profile_bytes(name=name)


def start_up(tools, env, folder, runs):
    times, peaks = [], []
    for _ in range(runs):
        ms, rss = bs.first_frame(tools, tools.vantor, folder, env, settle_ms=100,
                                 timeout_ms=900000)
        times.append(ms)
        peaks.append(rss / 1024)
    return bs.median(times), bs.median(peaks)


def idle_cpu_percent(program, seconds=IDLE_WINDOW_S):
    before = bs.cpu_ns(program.pid)
    time.sleep(seconds)
    return (bs.cpu_ns(program.pid) - before) / (seconds * 1e7)


def idle_then_save(tools, env, folder, content):
    """The CPU the active window uses doing nothing; whether Save wrote the file back
    whole."""
    profile = Path(folder) / "Users.txt"
    program = bs.Program(tools, env, folder, tools.vantor, bs.MAIN_TITLE)
    _, save_button = bs.main_window_targets(program.xpointer("layout", bs.MAIN_TITLE))
    program.xpointer("focus", bs.MAIN_TITLE)
    time.sleep(1)
    idle = idle_cpu_percent(program)
    program.click_save(save_button, profile)
    program.close()
    saved = profile.read_bytes()
    profile.write_bytes(content)
    return idle, saved == content


def steps(tools, env, folder):
    done = subprocess.run([str(tools.long_text_steps)], cwd=folder, env=env,
                             capture_output=True, text=True)
    lines = [bs.fields(line) for line in done.stdout.splitlines()]
    return [line for line in lines if "step" in line], lines[-1] if lines else {}


def measure_size(tools, env, mib, runs, base, with_steps):
    content = long_profile(mib)
    with bs.profile_folder(content) as folder:
        read_ms = float(bs.run_tool([tools.plain_read, Path(folder) / "Users.txt", 15])["read_ms"])
        frame_ms, peak_mib = start_up(tools, env, folder, runs)
        idle, whole = idle_then_save(tools, env, folder, content)
        breakdown = steps(tools, env, folder) if with_steps else None
    return {"mib": mib, "bytes": len(content), "read_ms": read_ms,
            "show_ms": frame_ms - base[0], "extra_mib": peak_mib - base[1],
            "peak_mib": peak_mib, "idle": idle, "whole": whole, "steps": breakdown}


def report(base, results):
    print(f"short profile: first frame {base[0]:.1f} ms, peak RSS {base[1]:.1f} MiB "
          "(subtracted below)")
    print(f"{'name':>7} {'plain read':>11} {'load+show':>10} {'x read':>8} {'ms/MiB':>7} "
          f"{'extra RSS':>10} {'x size':>7} {'idle CPU':>9} {'saved whole':>12}")
    for r in results:
        size_mib = r["bytes"] / MIB
        print(f"{r['mib']:>4} MiB {r['read_ms']:>8.2f} ms {r['show_ms']:>7.0f} ms "
              f"{r['show_ms'] / r['read_ms']:>8.0f} {r['show_ms'] / size_mib:>7.0f} "
              f"{r['extra_mib']:>6.0f} MiB {r['extra_mib'] / size_mib:>7.1f} "
              f"{r['idle']:>8.0f}% {'yes' if r['whole'] else 'NO':>12}")
    worst_time = max(r["show_ms"] / r["read_ms"] for r in results)
    worst_memory = max(r["extra_mib"] / (r["bytes"] / MIB) for r in results)
    print(f"goal load+show <= {TIME_GOAL}x plain read: "
          f"{'met' if worst_time <= TIME_GOAL else 'missed'} (worst {worst_time:.0f}x)")
    print(f"goal memory <= {MEMORY_GOAL}x file size: "
          f"{'met' if worst_memory <= MEMORY_GOAL else 'missed'} (worst {worst_memory:.1f}x)")
    with_steps = [r for r in results if r["steps"]]
    if with_steps:
        print("where it goes (bench/longTextSteps): ms / resident MiB after each step")
        print(f"{'step':<30}" + "".join(f"{str(r['mib']) + ' MiB':>16}" for r in with_steps))
        for i, first in enumerate(with_steps[0]["steps"][0]):
            cells = []
            for r in with_steps:
                step = r["steps"][0][i]
                cells.append(f"{float(step['ms']):>8.0f} /{float(step['rss_mib']):>6.0f}")
            print(f"{first['step']:<30}" + "".join(f"{c:>16}" for c in cells))
        print(f"{'peak resident MiB':<30}" + "".join(
            f"{r['steps'][1].get('peak_rss_mib', '?'):>16}" for r in with_steps))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=Path(__file__).resolve().parent.parent / "build-bench")
    parser.add_argument("--sizes", default="1,4,16,64", help="name lengths in MiB")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-steps", action="store_true")
    args = parser.parse_args()
    tools = bs.Tools(args.build)
    results = []
    with bs.Xvfb() as x, tempfile.TemporaryDirectory() as runtime:
        env = x.environment(runtime)
        with bs.profile_folder(bs.profile_bytes()) as folder:
            bs.first_frame(tools, tools.vantor, folder, env)  # warm-up
            base = start_up(tools, env, folder, max(args.runs, 5))
        for mib in (int(s) for s in args.sizes.split(",")):
            results.append(measure_size(tools, env, mib, args.runs, base, not args.no_steps))
            print(f"... {mib} MiB done", file=sys.stderr)
    report(base, results)
    return 0 if all(r["whole"] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
