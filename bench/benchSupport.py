"""What the benchmark scripts share: an X server of their own, profiles in temporary
folders, the built tools, and the statistics they print."""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MAIN_TITLE = "This is a Test Project for Simple User Modelling"
BARE_TITLE = "bareCounter"


class Tools:
    """The executables of one build folder."""

    def __init__(self, build_dir):
        build = Path(build_dir).resolve()
        self.vantor = build / "app" / "vantor"
        bench = build / "bench"
        self.reference = bench / "vantor_reference"
        self.first_frame = bench / "firstFrame"
        self.xpointer = bench / "xpointer"
        self.plain_read = bench / "plainRead"
        self.bare_counter = bench / "bareCounter"
        self.long_text_steps = bench / "longTextSteps"
        missing = [p for p in vars(self).values() if not p.exists()]
        if missing:
            raise SystemExit(f"not built: {', '.join(map(str, missing))}\n"
                             f"build with: cmake -S . -B {build} -DVANTOR_BENCHMARKS=ON && "
                             f"cmake --build {build} -j8")


class Xvfb:
    """An Xvfb of our own at 96 dpi, so the windows have their designed size. -noreset
    keeps the pointer and settings when the last client disconnects."""

    def __enter__(self):
        # A terminated script still stops its server, through __exit__.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-dpi", "96",
             "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            number = ready.readline().strip()
        if not number:
            raise SystemExit("Xvfb did not start")
        self.display = f":{number}"
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()

    def environment(self, runtime_dir):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8",
                   XDG_RUNTIME_DIR=str(runtime_dir))
        return env


def profile_bytes(name=b"ann", password=b"", figures=(12, 3, 0, 1, 2, 7)):
    lines = [name, password] + [str(f).encode() for f in figures]
    return b"".join(line + b"\r\n" for line in lines)


def profile_folder(content):
    """A temporary folder holding Users.txt with the given bytes."""
    folder = tempfile.TemporaryDirectory(prefix="vantor-bench-")
    (Path(folder.name) / "Users.txt").write_bytes(content)
    return folder


def fields(line):
    """Parses the tools' `key=value key=value` lines."""
    return dict(part.split("=", 1) for part in line.split())


def run_tool(args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise SystemExit(f"{args[0]} failed ({done.returncode}): {done.stderr.strip()}")
    return fields(done.stdout.strip().splitlines()[-1]) if done.stdout.strip() else {}


def first_frame(tools, program, folder, env, settle_ms=300, timeout_ms=120000):
    """Start-up to the first frame with the picture (ms) and peak RSS (KiB) of one run."""
    result = run_tool([tools.first_frame, "--settle-ms", settle_ms, "--timeout-ms", timeout_ms,
                       "--", program], cwd=folder, env=env)
    return float(result["first_frame_ms"]), int(result["max_rss_kib"])


def median(values):
    return statistics.median(values)


def spread(values):
    """The middle half of the values, as 'low-high'."""
    if len(values) < 4:
        return f"{min(values):.1f}-{max(values):.1f}"
    q = statistics.quantiles(values, n=4)
    return f"{q[0]:.1f}-{q[2]:.1f}"


def cpu_ns(pid):
    """CPU time of all the process's threads so far, in nanoseconds (scheduler clock)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        total += int((task / "schedstat").read_text().split()[0])
    return total


def cpu_ticks(pid):
    """utime + stime of the process, in clock ticks."""
    stat = Path(f"/proc/{pid}/stat").read_text()
    after_name = stat[stat.rindex(")") + 2:].split()
    return int(after_name[11]) + int(after_name[12])


def wait_idle(pid, quiet_s, timeout_s=900, poll_s=0.01, allowance_ns=200_000):
    """Waits until the process has been idle for quiet_s seconds (using less than
    allowance_ns of CPU in each poll); returns the monotonic time it was last seen busy."""
    deadline = time.monotonic() + timeout_s
    last_cpu, last_busy = cpu_ns(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(poll_s)
        now_cpu = cpu_ns(pid)
        if now_cpu - last_cpu > allowance_ns:
            last_busy = time.monotonic()
        last_cpu = now_cpu
        if time.monotonic() - last_busy >= quiet_s:
            return last_busy
    raise SystemExit(f"process {pid} never became idle")


OUTSIDE_EVERY_WINDOW = (5, 5)


class Program:
    """One running program, natively or under callgrind (counting nothing until told to),
    started with the pointer outside every window, and the XTest pointer that drives it."""

    def __init__(self, tools, env, folder, executable, title, callgrind_dir=None,
                 caret_away=None):
        self.tools, self.env, self.title = tools, env, title
        self.callgrind_dir = callgrind_dir
        # The executable, or a list of it and its arguments.
        command = [str(part) for part in (executable if isinstance(executable, list) else [executable])]
        if callgrind_dir:
            command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                       f"--callgrind-out-file={callgrind_dir}/callgrind.out"] + command
        self.xpointer("move", *OUTSIDE_EVERY_WINDOW)
        self.process = subprocess.Popen(command, cwd=folder, env=env, text=True,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.xpointer("wait", title)
        if caret_away:
            # The caret blinking in the focused edit repaints it twice a second: under
            # valgrind that keeps the program from ever looking idle, and it would be
            # counted as the moves' cost. A click on a button (caret_away) takes the focus
            # there; the pointer then goes back outside every window.
            self.xpointer("click", *caret_away)
            self.xpointer("move", *OUTSIDE_EVERY_WINDOW)
        self.settle()

    @property
    def pid(self):
        return self.process.pid

    def xpointer(self, *args):
        return run_tool([self.tools.xpointer, *args], env=self.env)

    def settle(self):
        """Waits until the program is idle; the time it was last busy."""
        return wait_idle(self.pid, 1.0 if self.callgrind_dir else 0.3)

    def callgrind_control(self, option):
        done = subprocess.run(["callgrind_control", option, str(self.pid)], env=self.env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"callgrind_control {option} failed: {done.stderr.strip()}")

    def dumped_instructions(self):
        """Dumps callgrind's counters and switches it off; the instructions dumped."""
        self.callgrind_control("--dump")
        self.callgrind_control("--instr=off")
        dumps = sorted(Path(self.callgrind_dir).glob("callgrind.out*"),
                       key=lambda p: p.stat().st_mtime_ns)
        for line in dumps[-1].read_text().splitlines():
            if line.startswith("summary:"):
                return int(line.split()[1])
        raise SystemExit(f"no summary in {dumps[-1]}")

    def click_save(self, save_button, profile):
        """Clicks the Save button and waits until the profile is written."""
        before = profile.stat().st_mtime_ns
        self.xpointer("click", *save_button)
        deadline = time.monotonic() + 600
        while profile.stat().st_mtime_ns == before:
            if time.monotonic() > deadline:
                raise SystemExit("Save did not write Users.txt")
            time.sleep(0.05)
        self.settle()

    def close(self):
        """Closes the window; the program's last line of output, parsed."""
        self.xpointer("close", self.title)
        out, _ = self.process.communicate(timeout=600)
        lines = out.strip().splitlines()
        return fields(lines[-1]) if lines else {}


def main_window_targets(xpointer_layout):
    """SmallShape's square (x, y, w, h) and the Save button's centre on the screen, from
    the fields `xpointer layout` printed."""
    square = tuple(int(v) for v in xpointer_layout["SmallShape"].split(","))
    bx, by, bw, bh = (int(v) for v in xpointer_layout["btnSave"].split(","))
    return square, (bx + bw // 2, by + bh // 2)
