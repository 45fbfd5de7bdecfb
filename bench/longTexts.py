#!/usr/bin/env python3
"""Long names: what a profile whose name line is 64 KiB to 64 MiB costs Vantor, in ASCII
and in Windows-1252, against the floors of reading and of safely writing the file.

usage: bench/longTexts.py [--build DIR] [--program VANTOR] [--sizes 64K,1M,16M,64M]
                          [--encodings ascii,cp1252] [--runs N] [--steps] [--accessibility]

--program measures another build's vantor (an older one, for a before/after table) with
this build's tools. --accessibility runs every session as a screen reader's user does: a
private session bus, Qt's AT-SPI bridge on, and bench/screenReader.py hearing every caret
move and text change (Debian's python3, which has pyatspi).

For every size and encoding, under one Xvfb:
- floors: bench/plainRead, the median time to read the whole file into memory, and to
  write it beside itself with write + fsync + rename;
- first frame: bench/firstFrame's start-up to the first frame with the picture, median of
  --runs, less the same for a short profile;
- then one session of the program with its window activated and the focus in edName:
  idle CPU over 10 s (the cursor blinks); Home and End, taking turns, and one keystroke
  ('x') at the end of the name and at its start, each until the program is idle again
  and in the program's CPU time over that span (with a screen reader the first also
  holds the reader's own replies), medians of 5; with --accessibility also the caret
  moved through the accessible text interface to a third and two thirds of the text,
  taking turns, and a keystroke where it ends; Save until the program answers again,
  with the file checked byte for byte (the name must be the old one plus the typed x's,
  accented letters included); Load until it answers again; the session's peak resident
  size less the short profile's;
- steps (with --steps): bench/longTextSteps, where the time and memory go (it builds a
  stock QLineEdit too: slow and large from 16 MiB up).
Goals at 64 MiB: first frame <= 3x (plain read + short start-up); extra RSS <= 2x the
size; idle CPU <= 1%; Save <= 2x the write floor; Home, End and a keystroke <= 20 ms of
the program's CPU wherever the caret is; nothing lost. The exit status says only whether
every save wrote exactly what it should.
"""
import argparse
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchSupport as bs  # noqa: E402

KIB, MIB = 1024, 1024 * 1024
IDLE_WINDOW_S = 10
KEYSTROKES = 5
ANSWER_TIMEOUT_S = 120
PATTERNS = {
    # Valid UTF-8 with a two-byte character, so decoding is on the way.
    "ascii": "Vantor user name Ω 0123456789 ".encode(),
    # Not UTF-8: shown as Windows-1252; an edit must keep the accented letters.
    "cp1252": "Jörg Müller Ærøskøbing 0123456789 ".encode("cp1252"),
}
CODECS = {"ascii": "utf-8", "cp1252": "cp1252"}
# The caret and keystroke figures of a session, as the second table heads them.
CARET_FIGURES = {"end_ms": "End", "home_ms": "Home", "key_ms": "x at end",
                 "key_start_ms": "x at start", "jump_ms": "AT jump", "key_jump_ms": "x at jump"}
KEY_GOALS = ("end_ms", "home_ms", "key_ms", "key_start_ms", "key_jump_ms")


def parse_size(text):
    unit = {"K": KIB, "M": MIB}[text[-1].upper()]
    return int(text[:-1]) * unit


def size_label(size):
    return f"{size // MIB} MiB" if size >= MIB else f"{size // KIB} KiB"


def long_name(size, encoding):
    pattern = PATTERNS[encoding]
    repeats = size // len(pattern)
    return pattern * repeats + b"x" * (size - repeats * len(pattern))


def start_up(tools, env, folder, runs):
    times, peaks = [], []
    for _ in range(runs):
        ms, rss = bs.first_frame(tools, tools.vantor, folder, env, settle_ms=100,
                                 timeout_ms=900000)
        times.append(ms)
        peaks.append(rss / 1024)
    return bs.median(times), bs.median(peaks)


def answered_after(pid, since, quiet_s=0.3, poll_s=0.002, allowance_ns=200_000):
    """Seconds from `since` until the program last worked before a quiet spell; None if
    it never fell quiet (a cursor blink that outlasts its period)."""
    deadline = time.monotonic() + ANSWER_TIMEOUT_S
    last_cpu, last_busy = bs.cpu_ns(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(poll_s)
        now_cpu = bs.cpu_ns(pid)
        if now_cpu - last_cpu > allowance_ns:
            last_busy = time.monotonic()
        last_cpu = now_cpu
        if time.monotonic() - last_busy >= quiet_s:
            return max(last_busy - since, 0.0)
    return None


def peak_rss_mib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return float("nan")


class ScreenReader:
    """A private session bus with the accessibility bus started on it, and
    bench/screenReader.py listening there; the programs' environment to use it, and the
    accessible text of a running program's name field."""

    def __enter__(self):
        found = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True,
                               check=True, timeout=30).stdout
        self.bus = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", found).group(1)
        self.bus_pid = int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", found).group(1))
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        import warnings
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        warnings.simplefilter("ignore", ImportWarning)
        import pyatspi  # talks to the bus named in the environment
        self.atspi = pyatspi
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus
        self.listener = subprocess.Popen(
            [sys.executable, str(Path(__file__).resolve().parent / "screenReader.py")],
            stdout=subprocess.PIPE, text=True)
        if self.listener.stdout.readline().strip() != "listening":
            raise SystemExit("bench/screenReader.py did not start")
        return self

    def __exit__(self, *exc):
        self.listener.terminate()
        self.listener.wait()
        os.kill(self.bus_pid, signal.SIGTERM)

    def environment(self, env):
        return dict(env, DBUS_SESSION_BUS_ADDRESS=self.bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def name_text(self, pid):
        deadline = time.monotonic() + ANSWER_TIMEOUT_S
        while time.monotonic() < deadline:
            for app in self.atspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    found = self.atspi.findDescendant(
                        app, lambda a: a.name == "Name" and a.getRole() == self.atspi.ROLE_TEXT)
                    if found is not None:
                        return found.queryText()
            time.sleep(0.1)
        raise SystemExit("the name field is not in the accessible tree")


def answer_ms(program, act):
    """Milliseconds from the end of act() until the program falls quiet again, and the
    program's CPU time over the same span (which leaves out the time it waits for a
    screen reader's questions)."""
    cpu_before = bs.cpu_ns(program.pid)
    act()
    answered = answered_after(program.pid, time.monotonic())
    if answered is None:
        return None
    return answered * 1000, (bs.cpu_ns(program.pid) - cpu_before) / 1e6


def median_ms(figures):
    """The median wall and CPU milliseconds of answer_ms() figures; None if the program
    never fell quiet after one of them."""
    if not figures or None in figures:
        return None
    return bs.median([wall for wall, _ in figures]), bs.median([cpu for _, cpu in figures])


def session(tools, env, folder, name, codec, reader):
    """Idle CPU, Home, End, keystrokes, accessible caret jumps, Save and Load of one
    running program."""
    profile = Path(folder) / "Users.txt"
    program = bs.Program(tools, env, folder, tools.vantor, bs.MAIN_TITLE)
    layout = program.xpointer("layout", bs.MAIN_TITLE)
    _, save_button = bs.main_window_targets(layout)
    lx, ly, lw, lh = (int(v) for v in layout["btnLoad"].split(","))
    load_button = (lx + lw // 2, ly + lh // 2)
    program.xpointer("focus", bs.MAIN_TITLE)
    answered_after(program.pid, time.monotonic())
    before = bs.cpu_ns(program.pid)
    time.sleep(IDLE_WINDOW_S)
    idle = (bs.cpu_ns(program.pid) - before) / (IDLE_WINDOW_S * 1e7)

    def key(keysym):
        return lambda: program.xpointer("key", keysym)

    answer_ms(program, key("End"))
    home, end = [], []
    for _ in range(KEYSTROKES):
        home.append(answer_ms(program, key("Home")))
        end.append(answer_ms(program, key("End")))
    at_end = [answer_ms(program, key("x")) for _ in range(KEYSTROKES)]
    answer_ms(program, key("Home"))
    at_start = [answer_ms(program, key("x")) for _ in range(KEYSTROKES)]
    text = "x" * KEYSTROKES + name.decode(codec) + "x" * KEYSTROKES
    jumps, at_jump = [], []
    if reader:
        field = reader.name_text(program.pid)
        thirds = [len(text) // 3, 2 * len(text) // 3]
        targets = [thirds[i % 2] for i in range(KEYSTROKES)]
        for target in targets:
            jumps.append(answer_ms(program, lambda: field.setCaretOffset(target)))
        at_jump = [answer_ms(program, key("x")) for _ in range(KEYSTROKES)]
        text = text[:targets[-1]] + "x" * KEYSTROKES + text[targets[-1]:]

    written = profile.stat().st_mtime_ns
    clicked = time.monotonic()
    program.xpointer("click", *save_button)
    save_s = answered_after(program.pid, clicked)
    while profile.stat().st_mtime_ns == written and time.monotonic() - clicked < ANSWER_TIMEOUT_S:
        time.sleep(0.01)
    whole = profile.read_bytes() == bs.profile_bytes(name=text.encode(codec))

    clicked = time.monotonic()
    program.xpointer("click", *load_button)
    load_s = answered_after(program.pid, clicked)
    peak = peak_rss_mib(program.pid)
    program.close()
    return {"idle": idle, "home_ms": median_ms(home), "end_ms": median_ms(end),
            "key_ms": median_ms(at_end), "key_start_ms": median_ms(at_start),
            "jump_ms": median_ms(jumps), "key_jump_ms": median_ms(at_jump),
            "save_s": save_s, "load_s": load_s, "whole": whole, "session_peak_mib": peak}


def steps(tools, env, folder):
    done = subprocess.run([str(tools.long_text_steps)], cwd=folder, env=env,
                          capture_output=True, text=True)
    lines = [bs.fields(line) for line in done.stdout.splitlines()]
    return [line for line in lines if "step" in line], lines[-1] if lines else {}


def measure(tools, env, size, encoding, runs, base, with_steps, reader):
    name = long_name(size, encoding)
    content = bs.profile_bytes(name=name)
    with bs.profile_folder(content) as folder:
        floors = bs.run_tool([tools.plain_read, Path(folder) / "Users.txt", 15])
        frame_ms, peak_mib = start_up(tools, env, folder, runs)
        result = session(tools, reader.environment(env) if reader else env, folder, name,
                         CODECS[encoding], reader)
        (Path(folder) / "Users.txt").write_bytes(content)
        breakdown = steps(tools, env, folder) if with_steps else None
    result.update(size=size, encoding=encoding, bytes=len(content),
                  read_ms=float(floors["read_ms"]), write_ms=float(floors["write_ms"]),
                  frame_ms=frame_ms, start_extra_mib=peak_mib - base[1], steps=breakdown,
                  accessibility=reader is not None)
    return result


def cell(value, fmt, missing="never idle"):
    return missing if value is None else format(value, fmt)


def report(base, results):
    print(f"short profile: first frame {base[0]:.1f} ms, peak RSS {base[1]:.1f} MiB "
          "(RSS below is what a long name adds to it, at start-up and over the whole session)")
    header = (f"{'name':>8} {'enc':>6} {'read':>8} {'write':>8} {'1st frame':>10} "
              f"{'x floor':>8} {'RSS/size':>9} {'session':>8} {'idle CPU':>9} "
              f"{'Save s':>7} {'x floor':>8} {'Load s':>7} {'saved':>6}")
    print(header)
    for r in results:
        mib = r["bytes"] / MIB
        frame_floor = r["read_ms"] + base[0]
        session = r["session_peak_mib"] - base[1]
        save_ratio = None if r["save_s"] is None else r["save_s"] * 1000 / r["write_ms"]
        print(f"{size_label(r['size']):>8} {r['encoding']:>6} {r['read_ms']:>6.1f}ms "
              f"{r['write_ms']:>6.0f}ms {r['frame_ms']:>8.0f}ms {r['frame_ms'] / frame_floor:>8.2f} "
              f"{r['start_extra_mib'] / mib:>9.2f} {session / mib:>8.2f} {r['idle']:>8.1f}% "
              f"{cell(r['save_s'], '.3f'):>7} {cell(save_ratio, '.2f', '-'):>8} "
              f"{cell(r['load_s'], '.3f'):>7} {'yes' if r['whole'] else 'NO':>6}")
    shown = [k for k in CARET_FIGURES if any(r[k] is not None for r in results)]
    print("until the program is idle again, ms / the program's CPU ms (medians)" +
          (", with a screen reader" if any(r["accessibility"] for r in results) else ""))
    print(f"{'name':>8} {'enc':>6} " + " ".join(f"{CARET_FIGURES[k]:>13}" for k in shown))
    for r in results:
        print(f"{size_label(r['size']):>8} {r['encoding']:>6} " +
              " ".join(f"{'never idle' if r[k] is None else f'{r[k][0]:.1f} /{r[k][1]:5.1f}':>13}"
                       for k in shown))
    largest = [r for r in results if r["size"] == max(x["size"] for x in results)]
    for r in largest:
        mib = r["bytes"] / MIB
        session = r["session_peak_mib"] - base[1]
        goals = [
            ("first frame <= 3x (read + short start-up)", r["frame_ms"] <= 3 * (r["read_ms"] + base[0])),
            ("extra RSS at start-up <= 2x size", r["start_extra_mib"] <= 2 * mib),
            ("extra RSS over the session (Save, Load) <= 2x size", session <= 2 * mib),
            ("idle CPU <= 1%", r["idle"] <= 1.0),
            ("Save <= 2x write floor", r["save_s"] is not None and r["save_s"] * 1000 <= 2 * r["write_ms"]),
            ("Home, End and keystrokes <= 20 ms of CPU", all(
                r[k] is not None and r[k][1] <= 20 for k in KEY_GOALS if k != "key_jump_ms" or r["accessibility"])),
            ("nothing lost", r["whole"]),
        ]
        print(f"goals at {size_label(r['size'])} {r['encoding']}: " +
              "; ".join(f"{goal} {'met' if ok else 'MISSED'}" for goal, ok in goals))
    with_steps = [r for r in results if r["steps"]]
    if with_steps:
        print("where it goes (bench/longTextSteps): ms / resident MiB after each step")
        print(f"{'step':<30}" + "".join(f"{size_label(r['size']) + ' ' + r['encoding']:>20}"
                                        for r in with_steps))
        for i, first in enumerate(with_steps[0]["steps"][0]):
            cells = [f"{float(r['steps'][0][i]['ms']):>8.0f} /{float(r['steps'][0][i]['rss_mib']):>6.0f}"
                     for r in with_steps]
            print(f"{first['step']:<30}" + "".join(f"{c:>20}" for c in cells))


def main():
    global ANSWER_TIMEOUT_S
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=Path(__file__).resolve().parent.parent / "build-bench")
    parser.add_argument("--program", type=Path, help="the vantor to measure")
    parser.add_argument("--sizes", default="64K,1M,16M,64M", help="name lengths, K or M")
    parser.add_argument("--encodings", default="ascii,cp1252")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--steps", action="store_true")
    parser.add_argument("--accessibility", action="store_true",
                        help="every session with a screen reader listening")
    parser.add_argument("--answer-timeout", type=float, default=ANSWER_TIMEOUT_S,
                        help="seconds to wait for the program to fall quiet")
    args = parser.parse_args()
    ANSWER_TIMEOUT_S = args.answer_timeout
    tools = bs.Tools(args.build)
    if args.program:
        tools.vantor = args.program.resolve()
    results = []
    with bs.Xvfb() as x, tempfile.TemporaryDirectory() as runtime, \
            (ScreenReader() if args.accessibility else contextlib.nullcontext()) as reader:
        env = x.environment(runtime)
        with bs.profile_folder(bs.profile_bytes()) as folder:
            bs.first_frame(tools, tools.vantor, folder, env)  # warm-up
            base = start_up(tools, env, folder, max(args.runs, 5))
        for size in (parse_size(s) for s in args.sizes.split(",")):
            for encoding in args.encodings.split(","):
                results.append(measure(tools, env, size, encoding, args.runs, base, args.steps, reader))
                print(f"... {size_label(size)} {encoding} done", file=sys.stderr)
    report(base, results)
    return 0 if all(r["whole"] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
