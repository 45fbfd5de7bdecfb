"""The shared driver of the end-to-end tests.

It runs the built program as a user would, under a private X server, in a fresh working
directory holding a prepared "Users.txt", and drives it with real pointer and key events
(xdotool, through the XTest extension). The program is seen only from outside: its windows
and their titles, what it puts on the clipboard when asked to copy a field, its exit
status, and the bytes of "Users.txt" after a save.

Positions, captions and the tab order are the design's, kept here (MAIN, INFO, ADVICE) and
never read from the program's sources; test_layout.py checks the running program against
them. The driver offsets client-area rectangles by the client area's origin, found on the
real window: the window's position, plus the top-left corner of the picture control
located on a screenshot, less that control's position in the design.

Every wait polls a condition up to a deadline; the few fixed waits are the ones where
time itself is what is measured (a help viewing held open, a key held down).
"""

import argparse
import contextlib
import dataclasses
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
PROFILE = "Users.txt"
SCREEN_SIZE = (1280, 1024)
# Where the pointer rests between actions: on the bare screen, away from every window.
POINTER_HOME = (5, 5)
DEFAULT_TIMEOUT = 15.0
POLL_INTERVAL = 0.02

# Filled in by main() from the command line.
settings = argparse.Namespace(vantor=None, screenshots=None)


def wait_until(condition, what, timeout=DEFAULT_TIMEOUT):
    """Polls condition() until it returns something true and returns that; fails the
    test, naming what did not happen, once the deadline has passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout:g} s")
        time.sleep(POLL_INTERVAL)


@dataclasses.dataclass(frozen=True)
class Rect:
    left: int
    top: int
    width: int
    height: int

    @property
    def right(self):
        """The first column outside, as the program hit-tests."""
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    def contains(self, x, y):
        return self.left <= x < self.right and self.top <= y < self.bottom

    def centre(self):
        return (self.left + self.width // 2, self.top + self.height // 2)


@dataclasses.dataclass(frozen=True)
class Menu:
    name: str
    caption: str
    items: tuple  # item names, top to bottom


@dataclasses.dataclass(frozen=True)
class Component:
    """One component as the design places it and as a user and a screen reader meet it."""
    rect: Rect    # client-area pixels; a label sizes itself to its caption from its top left
    role: str     # label, picture, button, text, password or memo
    spoken: str   # its caption, the caption of the label naming it, or its spoken name;
                  # None: made at run time
    tab: int = None  # its place in the tab order; None: takes no focus


def label(left, top, width, height, caption):
    return Component(Rect(left, top, width, height), "label", caption)


def picture(left, top, width, height, spoken):
    return Component(Rect(left, top, width, height), "picture", spoken)


def button(left, top, width, height, caption, tab):
    return Component(Rect(left, top, width, height), "button", caption, tab)


def field(left, top, width, height, label_caption, tab, role="text"):
    return Component(Rect(left, top, width, height), role, label_caption, tab)


class Layout:
    """A window's design, kept here as the design states it, not read from the program's
    sources, so that a changed row of a layout table in the program is seen on the screen."""

    def __init__(self, caption, components):
        self.caption = caption
        self.designed = components
        self.components = {name: c.rect for name, c in components.items()}
        self.tab_order = [name for _, name in sorted(
            (c.tab, name) for name, c in components.items() if c.tab is not None)]

    def rect(self, name):
        return self.components[name]


class MainLayout(Layout):
    def __init__(self, caption, outer, components, menus):
        super().__init__(caption, components)
        self.outer = outer
        self.menus = menus

    def menu_of(self, item):
        """The menu holding an item and the item's place in it."""
        for menu in self.menus:
            if item in menu.items:
                return menu, menu.items.index(item)
        raise KeyError(item)


class DialogLayout(Layout):
    def __init__(self, caption, client_size, components):
        super().__init__(caption, components)
        self.client_size = client_size
        self.controls = self.components


MAIN = MainLayout(
    "This is a Test Project for Simple User Modelling",
    Rect(194, 107, 653, 405),
    {
        "Label1": label(8, 31, 28, 13, "Name"),
        "Label2": label(8, 61, 46, 13, "Password"),
        "Label3": label(8, 112, 62, 13, "Mouse Move"),
        "Label4": label(8, 167, 111, 13, "BackSpace and Delete"),
        "Label5": label(8, 194, 92, 13, "Advise Form Visited"),
        "Label6": label(8, 222, 50, 13, "Used Help"),
        "Label7": label(8, 250, 108, 13, "Mean Time Using Help"),
        "Image": picture(312, 8, 321, 241, "Eye picture"),
        "Shape": picture(376, 32, 185, 137, "Large ellipse"),
        "SmallShape": picture(416, 40, 73, 73, "Small circle"),
        "Label8": label(8, 139, 63, 13, "Mouse Down"),
        "btnSave": button(392, 324, 75, 25, "Save", 2),
        "btnExit": button(560, 324, 75, 25, "Exit", 4),
        "edName": field(60, 28, 121, 21, "Name", 0),
        "edPass": field(60, 58, 121, 21, "Password", 1, role="password"),
        "btnLoad": button(476, 324, 75, 25, "Load", 3),
        "edMouseMove": field(140, 106, 121, 21, "Mouse Move", 5),
        "edKeyboard": field(140, 162, 121, 21, "BackSpace and Delete", 6),
        "edAdvise": field(140, 190, 121, 21, "Advise Form Visited", 7),
        "edHelp": field(140, 218, 121, 21, "Used Help", 8),
        "edMeanTime": field(140, 246, 121, 21, "Mean Time Using Help", 9),
        "btnClear": button(140, 276, 75, 25, "Clear", 10),
        "edMouseDown": field(140, 134, 121, 21, "Mouse Down", 11),
        "btnAdvice": button(312, 324, 75, 25, "Advice", 12),
    },
    [
        Menu("miFile", "File", ("miSave", "miLoad", "miExit")),
        Menu("miGeneral", "General", ()),
        Menu("miOther", "Other", ("Advice1",)),
        Menu("miHelp", "Help", ("miAbout",)),
    ])

PROJECT_LINE = "This project is a try to make an example of user modelling. "

INFO = DialogLayout("Vantor Info", (501, 215), {
    "Label13": Component(Rect(112, 4, 385, 45), "label", PROJECT_LINE),
    "Label1": Component(Rect(8, 176, 145, 33), "label", None),  # the credit line
    "Image1": picture(8, 8, 97, 161, "Puzzle picture"),
    "btOK": button(412, 180, 75, 25, "OK", 0),
})

ADVICE = DialogLayout("Vantor Advice", (355, 324), {
    "Label13": Component(Rect(8, 4, 385, 45), "label", PROJECT_LINE),
    "btOK": button(268, 292, 75, 25, "OK", 0),
    "Memo": Component(Rect(24, 40, 305, 233), "memo", "Advice text", 1),
})


def empty_point(layout=MAIN, margin=8):
    """A client point of the main window's background, at least margin pixels away from
    every component, found on a grid over the layout."""
    for y in range(margin, layout.outer.height - 60, 4):
        for x in range(margin, layout.outer.width - margin, 4):
            if all(not Rect(r.left - margin, r.top - margin, r.width + 2 * margin,
                            r.height + 2 * margin).contains(x, y)
                   for r in layout.components.values()):
                return (x, y)
    raise RuntimeError("the layout leaves no background")


def profile(name=b"ann", password=b"", figures=(0, 0, 0, 0, 0, 0)):
    """The bytes of a profile: name, password and the six figures, each line ended by
    CR LF."""
    lines = [name, password] + [str(figure).encode() for figure in figures]
    return b"".join(line + b"\r\n" for line in lines)


FIGURES = ("MouseMove", "MouseDown", "Keyboard", "Advise", "Help", "MeanTime")
FIGURE_FIELDS = tuple("ed" + figure for figure in FIGURES)
DECIMAL = re.compile(rb"-?(0|[1-9][0-9]*)")


@dataclasses.dataclass(frozen=True)
class Profile:
    name: bytes
    password: bytes
    figures: tuple

    def figure(self, name):
        return self.figures[FIGURES.index(name)]


def parse_profile(data):
    """Reads a saved profile strictly: exactly eight lines, each ended by CR LF, nothing
    after the last, the figures in plain decimal. Fails the test otherwise."""
    if not data.endswith(b"\r\n"):
        raise AssertionError(f"a saved profile ends with CR LF: {data[-40:]!r}")
    lines = data[:-2].split(b"\r\n")
    if len(lines) != 8:
        raise AssertionError(f"a saved profile has eight lines, not {len(lines)}: {data[:200]!r}")
    for line in lines[2:]:
        if not DECIMAL.fullmatch(line):
            raise AssertionError(f"a saved figure is plain decimal: {line!r}")
    return Profile(lines[0], lines[1], tuple(int(line) for line in lines[2:]))


# Written by libsodium's crypto_pwhash_str for Argon2id: parameters, salt and hash in
# unpadded base64.
ARGON2ID_HASH = re.compile(
    rb"\$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=[0-9]+\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}")


@dataclasses.dataclass
class Picture:
    width: int
    height: int
    rgb: bytes  # rows top to bottom, three bytes a pixel

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])

    def part(self, rect):
        rows = []
        for y in range(rect.top, rect.bottom):
            at = 3 * (y * self.width + rect.left)
            rows.append(self.rgb[at:at + 3 * rect.width])
        return Picture(rect.width, rect.height, b"".join(rows))

    def save_png(self, path):
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        stride = 3 * self.width
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"\x89PNG\r\n\x1a\n"
                         + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                         + chunk(b"IDAT", zlib.compress(raw, 9))
                         + chunk(b"IEND", b""))


def painted(picture, colours=8):
    """The picture if it shows more than a few colours: a window not yet drawn shows one."""
    seen = {picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3 * 5)}
    return picture if len(seen) > colours else None


def keep_screenshot(picture, name):
    """Keeps a screenshot of the run in the screenshots folder."""
    picture.save_png(Path(settings.screenshots) / f"{name}.png")


def parse_ppm(data):
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match or match.group(3) != b"255":
        raise RuntimeError(f"not an 8-bit PPM picture: {data[:20]!r}")
    width, height = int(match.group(1)), int(match.group(2))
    rgb = data[match.end():match.end() + 3 * width * height]
    if len(rgb) != 3 * width * height:
        raise RuntimeError("a truncated PPM picture")
    return Picture(width, height, rgb)


def most_common(values):
    counts = {}
    for value in values:
        counts[value] = counts.get(value, 0) + 1
    return max(counts, key=counts.get)


def standout_mask(shot, background, tolerance=24):
    """One byte a pixel: 1 where some channel differs from the background's by more than
    the tolerance, else 0."""
    size = shot.width * shot.height
    combined = 0
    for channel, level in enumerate(background):
        table = bytes(int(abs(value - level) > tolerance) for value in range(256))
        combined |= int.from_bytes(shot.rgb[channel::3].translate(table), "big")
    return combined.to_bytes(size, "big")


def solid_span(counts, length, share=0.9, thickness=4):
    """(first, last) index of the lines (rows or columns of pixels) that stand out from the
    background almost wholly, given how many of each line's length pixels stand out.
    Only runs of a few such lines count, so a lone rule (the menu bar's edge) is no edge.
    None when there are none."""
    runs, start = [], None
    for i, count in enumerate(list(counts) + [0]):
        if count >= share * length and start is None:
            start = i
        elif count < share * length and start is not None:
            if i - start >= thickness:
                runs.append((start, i - 1))
            start = None
    return (runs[0][0], runs[-1][1]) if runs else None


def client_offset(shot, picture=MAIN.rect("Image")):
    """Where the client area starts within the window's picture, found from the picture
    control: the first and last rows and columns that it covers almost wholly, across a
    band narrower than itself. None while the window does not show a picture of that size
    yet."""
    width = shot.width
    background = most_common(shot.pixel(x, y) for y in range(0, shot.height, 7)
                             for x in range(0, width, 7))
    mask = standout_mask(shot, background)
    inset = picture.width // 8
    left, right = picture.left + inset, min(width, picture.right - inset)
    rows = solid_span((mask[y * width + left:y * width + right].count(1)
                       for y in range(shot.height)), right - left)
    if not rows or rows[1] - rows[0] + 1 != picture.height:
        return None
    top, bottom = rows[0] + picture.height // 8, rows[1] - picture.height // 8
    columns = solid_span((mask[top * width + x:bottom * width:width].count(1)
                          for x in range(width)), bottom - top)
    if not columns or columns[1] - columns[0] + 1 != picture.width:
        return None
    return (columns[0] - picture.left, rows[0] - picture.top)


def client_origin_on_screen(shot, picture=MAIN.rect("Image"), background=None):
    """Where the main window's client area starts on a screenshot of the whole screen,
    found from the picture control: its top and bottom rows stand out from the background
    as one run of exactly its width, starting at the same column, and the rows just
    outside it do not. (Rows inside may not: parts of the picture are near the gray.)
    None while no such picture shows. The background is the screen's most common colour
    unless given."""
    width = shot.width
    background = background or most_common(shot.pixel(x, y) for y in range(0, shot.height, 7)
                                           for x in range(0, width, 7))
    mask = standout_mask(shot, background)
    run = re.compile(b"(?<!\x01)\x01{%d}(?!\x01)" % picture.width)
    rows_at = {}  # column -> rows holding a run of the picture's width there
    for y in range(shot.height):
        for found in run.finditer(mask, y * width, (y + 1) * width):
            rows_at.setdefault(found.start() - y * width, set()).add(y)
    for left, rows in rows_at.items():
        for top in sorted(rows):
            bottom = top + picture.height - 1
            if bottom in rows and top - 1 not in rows and bottom + 1 not in rows:
                return (left - picture.left, top - picture.top)
    return None


def ink_columns(shot, rows):
    """Runs of columns holding dark pixels (text) within the given rows: (start, end)."""
    dark = [any(sum(shot.pixel(x, y)) < 3 * 110 for y in rows) for x in range(shot.width)]
    runs, start, gap = [], None, 0
    for x, ink in enumerate(dark + [False] * 8):
        if ink:
            if start is None:
                start = x
            gap, end = 0, x
        elif start is not None:
            gap += 1
            if gap > 6:
                runs.append((start, end + 1))
                start = None
    return runs


def start_session_bus(env):
    """A private D-Bus session bus: its daemon's process id and its address."""
    found = subprocess.run(["dbus-launch", "--sh-syntax"], env=env, capture_output=True,
                           text=True, check=True, timeout=30).stdout
    address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", found).group(1)
    return int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", found).group(1)), address


def openbox_maximising_the_main_window(home):
    """openbox's own configuration with one rule more: it maximises the main window as
    it maps it, before the program learns of its frame."""
    rule = (f'<applications><application title="{MAIN.caption}">'
            "<maximized>yes</maximized></application></applications>")
    config = Path(home) / "rc.xml"
    config.write_text(re.sub(r"<applications>.*?</applications>", rule,
                             Path("/etc/xdg/openbox/rc.xml").read_text(), flags=re.S))
    return ("--config-file", str(config))


def i3_default_configuration(home):
    """Debian's default configuration, as a new user's first start of i3 leaves it."""
    folder = Path(home) / ".config" / "i3"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy("/etc/i3/config", folder / "config")
    return ()


@dataclasses.dataclass(frozen=True)
class WindowManager:
    """An X11 window manager the tests run the program under: how it is started, and
    what it gives the program's windows."""
    name: str
    command: tuple
    # What becomes of the main window: "designed", its frame where the design puts it;
    # "maximised", maximised by the window manager when it first maps it; "tiled", the
    # size of the tile the window manager gives it, wherever it puts it.
    main_window: str = "designed"
    frame_extents: bool = True  # it tells its frames' size (_NET_FRAME_EXTENTS)
    minimises: bool = True      # it can minimise (iconify) a window
    minimises_dialogs: bool = True  # a dialog asked to minimise itself, not only a main window
    # A click on the main window leaves its open dialog the active window (kwin activates
    # the main window, under the dialog, which keeps the keys all the same).
    dialog_keeps_focus: bool = True
    # Writes its configuration into the session's home; returns the arguments naming it.
    configure: object = None
    floats_with: str = None  # the keys that float the tiled window under the pointer


WINDOW_MANAGERS = {manager.name: manager for manager in (
    WindowManager("openbox", ("openbox", "--sm-disable")),
    WindowManager("openbox_maximising", ("openbox", "--sm-disable"), main_window="maximised",
                  configure=openbox_maximising_the_main_window),
    WindowManager("mutter", ("mutter", "--x11", "--replace", "--sm-disable"), minimises_dialogs=False),
    # Without its Breeze decoration kwin draws no frames at all.
    WindowManager("kwin", ("kwin_x11", "--replace"), dialog_keeps_focus=False),
    # A dialog xfwm4 minimises on its own request is now and then mapped again at once
    # (7 in 100); minimising the main window takes the dialog along every time.
    WindowManager("xfwm4", ("xfwm4", "--replace", "--compositor=off"), minimises_dialogs=False),
    WindowManager("i3", ("i3",), main_window="tiled", frame_extents=False, minimises=False,
                  configure=i3_default_configuration, floats_with="alt+shift+space"),
)}


class XServer:
    """A private Xvfb on a display number it picks itself, so that tests can run side by
    side. -noreset keeps the pointer and the keyboard settings when the last client
    leaves."""

    def __init__(self, log_dir, screen_size=SCREEN_SIZE, window_manager=None):
        """window_manager: the name of a row of WINDOW_MANAGERS to start on the display,
        or None for a bare X server."""
        self.log_path = Path(log_dir) / "xvfb.log"
        self.window_manager = None
        self.session_bus = None
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", f"{screen_size[0]}x{screen_size[1]}x24", "-dpi", "96"],
                pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL)
        os.close(write_end)
        try:
            self.display = ":" + self._display_number(read_end)
            self.env = {key: value for key, value in os.environ.items()
                        if key not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
            self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
            runtime = Path(log_dir) / "runtime"
            runtime.mkdir(mode=0o700, exist_ok=True)
            self.env["XDG_RUNTIME_DIR"] = str(runtime)
            # Real key repeat: the first repeat 200 ms after the press, then 25 a second.
            self.run("xset", "r", "on")
            self.run("xset", "r", "rate", "200", "25")
            # Letters the keymap lacks are typed by xdotool through a keycode it remaps
            # for the moment; a program that sees the new map late types another letter.
            # The ones the tests type get keys of their own before any program starts.
            self.run("xmodmap", "-e", "keycode 248 = eacute Eacute")
            if window_manager:
                self._start_window_manager(WINDOW_MANAGERS[window_manager], Path(log_dir))
        except BaseException:
            self.close()
            raise

    def _start_window_manager(self, manager, log_dir):
        """Starts a window manager as a desktop session would: a home and a session bus
        of its own, shared with the programs started on the display. It is ready once it
        names itself on the root window."""
        home = log_dir / "home"
        home.mkdir(exist_ok=True)
        self.env["HOME"] = str(home)
        self.session_bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.env)
        arguments = manager.configure(home) if manager.configure else ()
        with open(log_dir / f"{manager.name}.log", "wb") as log:
            self.window_manager = self.popen(*manager.command, *arguments, stdout=log,
                                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

        def running():
            if self.window_manager.poll() is not None:
                raise RuntimeError(f"{manager.name} ended with status {self.window_manager.returncode}: "
                                   + (log_dir / f"{manager.name}.log").read_text(errors="replace")[-2000:])
            return b"window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                            check=False).stdout
        wait_until(running, f"{manager.name} is running", 30)

    def _display_number(self, read_end):
        """The number Xvfb writes once it is ready to take clients."""
        number = b""
        deadline = time.monotonic() + 30
        try:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.process.poll() is not None:
                    raise RuntimeError("Xvfb did not start: " + self.log_path.read_text())
                if select.select([read_end], [], [], remaining)[0]:
                    piece = os.read(read_end, 16)
                    if not piece:
                        raise RuntimeError("Xvfb did not start: " + self.log_path.read_text())
                    number += piece
        finally:
            os.close(read_end)
        return number.decode().strip()

    def close(self):
        if self.session_bus is not None:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.session_bus, signal.SIGTERM)
        for process in (self.window_manager, self.process):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def run(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command[:3])}... failed: {result.stderr.decode()}")
        return result

    def xdotool(self, *arguments):
        self.run("xdotool", *map(str, arguments))

    def popen(self, *command, **options):
        return subprocess.Popen(command, env=self.env, **options)

    # Windows

    def windows(self, pid, title):
        """The visible windows of a process with exactly this title."""
        found = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                         "--name", "^" + re.escape(title) + "$", check=False)
        return [int(w) for w in found.stdout.split()
                if self.window_name(int(w)) == title]

    def window_name(self, window):
        found = self.run("xdotool", "getwindowname", str(window), check=False)
        return found.stdout.decode("utf-8", "replace").rstrip("\n") if found.returncode == 0 else None

    def is_popup(self, window):
        """Whether a window is a pop-up (a menu): one placed by its client alone, with the
        window manager's redirection overridden. Its type property is not reliable."""
        found = self.run("xwininfo", "-id", str(window), check=False)
        return "Override Redirect State: yes" in found.stdout.decode()

    def geometry(self, window):
        """The client area's place on the screen. (xdotool's own figure counts a window
        manager's frame twice.)"""
        found = self.run("xwininfo", "-id", str(window)).stdout.decode()

        def value(label):
            return int(re.search(label + r":\s+(-?\d+)", found).group(1))
        return Rect(value("Absolute upper-left X"), value("Absolute upper-left Y"),
                    value("Width"), value("Height"))

    def property_text(self, window, name):
        found = self.run("xprop", "-id", str(window), name, check=False)
        return found.stdout.decode("utf-8", "replace")

    def frame_extents(self, window):
        """The window manager's frame around a window: left, right, top, bottom; None
        while it has not said."""
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                          self.property_text(window, "_NET_FRAME_EXTENTS"))
        return tuple(map(int, match.groups())) if match else None

    def frame(self, window):
        """The rectangle of the window's frame on the screen: the client area and the
        extents the window manager states, or, where it states none, the window manager's
        own window that holds the client window."""
        extents = self.frame_extents(window)
        if extents is None:
            return self.geometry(self.outermost(window))
        left, right, top, bottom = extents
        client = self.geometry(window)
        return Rect(client.left - left, client.top - top,
                    client.width + left + right, client.height + top + bottom)

    def parent(self, window):
        """The window's parent, None for the root window."""
        found = self.run("xwininfo", "-id", str(window), "-tree").stdout.decode()
        match = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", found)
        return None if match.group(2) else int(match.group(1), 16)

    def outermost(self, window):
        """The child of the root window that holds a window: the window manager's frame
        around a client window it has reparented, else the window itself."""
        while (parent := self.parent(window)) is not None:
            window = parent
        return window

    def transient_for(self, window):
        match = re.search(r"window id # (0x[0-9a-f]+)", self.property_text(window, "WM_TRANSIENT_FOR"))
        return int(match.group(1), 16) if match else None

    def stacking(self):
        """The managed windows, bottom to top."""
        found = self.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", found.stdout.decode())]

    def active_window(self):
        found = self.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"window id # (0x[0-9a-f]+)", found.stdout.decode())
        return int(match.group(1), 16) if match else None

    def window_state(self, window):
        """ICCCM's state of a managed window: "Normal" or "Iconic"."""
        match = re.search(r"window state: (\w+)", self.property_text(window, "WM_STATE"))
        return match.group(1) if match else None

    def screenshot(self, window):
        found = self.run("import", "-window", str(window), "-depth", "8", "ppm:-")
        return parse_ppm(found.stdout)

    def close_box(self, window):
        """Asks a window to close as a window manager's close box does."""
        self.run(sys.executable, str(SOURCE_DIR / "tests" / "desktop" / "close_window.py"),
                 str(window))

    # Input

    def pointer_home(self):
        self.xdotool("mousemove", *POINTER_HOME)

    def clipboard(self):
        found = self.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                         check=False)
        return found.stdout.decode("utf-8", "replace") if found.returncode == 0 else None

    def own_clipboard(self, text):
        """Puts text on the clipboard from a helper that serves it until someone else
        takes the clipboard over."""
        helper = self.popen("xclip", "-quiet", "-i", "-selection", "clipboard",
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
        helper.stdin.write(text.encode())
        helper.stdin.close()
        wait_until(lambda: self.clipboard() == text, "the clipboard takes the marker", 5)
        return helper


@dataclasses.dataclass(frozen=True)
class Compositor:
    """A Wayland compositor that runs in a window filling a private X server's screen, how
    to start it and what it gives its clients."""
    name: str
    command: tuple  # {socket}, {display}, {config} and {width}, {height} filled in
    environment: tuple = ()  # (name, value) pairs for the compositor
    config: str = None  # the text of its configuration file, {config} in the command
    # Wants a system bus too (gnome-shell's login manager): a second session bus stands in.
    system_bus: bool = False
    starts_in_overview: bool = False  # gnome-shell's Activities, left with a click and Escape
    qt_draws_frames: bool = True  # no server-side decorations: Qt draws the frames
    # Places a dialog over the window it belongs to, centred across it.
    dialogs_over_parent: bool = False
    # Sends a new window no pointer motion until the first click into it.
    motion_after_first_click: bool = False
    # Its pointer is out of step with the X server's, and its moves some way off where
    # xdotool puts them, until xdotool has pushed the pointer into this corner.
    pointer_corner: tuple = None
    # A copy of the binary runs: Debian's carries a file capability a container may refuse.
    plain_copy: str = None
    # Resizing a window that cannot change size from its top or left edge moves it, by as
    # much as the edge was to move.
    resizing_moves_fixed_windows: bool = False


# Qt 6.4's own frame, where it draws one (its "bradient" decoration), as measured on its
# screenshots: 3 px borders and a 30 px title bar; boxes of 19 px, 6 px below the frame's
# top, 23 px from one to the next, the close box's left edge 26 px in from the frame's
# right edge. The dialogs' own frame has the same size and boxes.
QT_FRAME_BORDER, QT_FRAME_TITLE = 3, 30
QT_FRAME_BOXES = ("close", "maximise", "minimise")  # from the right


def qt_frame_around(client):
    """The Rect of Qt's frame around the Rect of a client area."""
    return Rect(client.left - QT_FRAME_BORDER, client.top - QT_FRAME_TITLE,
                client.width + 2 * QT_FRAME_BORDER, client.height + QT_FRAME_TITLE + QT_FRAME_BORDER)


def qt_frame_box(frame, box):
    """Where Qt's frame, the Rect frame, shows the box named box."""
    return Rect(frame.right - 26 - 23 * QT_FRAME_BOXES.index(box), frame.top + 6, 19, 19)


# A plain dark desktop, which the windows' gray stands out from as on the other desktops, and
# no panel. No fade-out on closing: weston gives the keyboard back to the window below only
# once a closed window has faded out, some 1 s later, and drops the keys typed meanwhile.
WESTON_CONFIG = "[shell]\nbackground-color=0xff203040\npanel-position=none\nclose-animation=none\n"

COMPOSITORS = {
    compositor.name: compositor for compositor in (
        # weston's headless backend has no input devices at all, so xdotool cannot reach it.
        Compositor("weston", ("weston", "--config={config}", "--backend=x11-backend.so",
                              "--socket={socket}", "--width={width}", "--height={height}",
                              "--idle-time=0"), config=WESTON_CONFIG, pointer_corner=(0, 0),
                   resizing_moves_fixed_windows=True),
        # GNOME's compositor: no server-side decorations; a dialog said to be modal
        # (gtk_shell1) goes a third of the way down its parent.
        Compositor("mutter", ("mutter", "--nested", "--wayland", "--no-x11",
                              "--wayland-display={socket}"),
                   environment=(("MUTTER_DEBUG_DUMMY_MODE_SPECS", "{width}x{height}"),),
                   dialogs_over_parent=True, motion_after_first_click=True),
        # KDE's: Breeze frames drawn server-side, a title bar Qt is not told about.
        Compositor("kwin", ("{plain_copy}", "--x11-display", "{display}", "--socket", "{socket}",
                            "--width", "{width}", "--height", "{height}", "--no-lockscreen"),
                   qt_draws_frames=False, dialogs_over_parent=True,
                   plain_copy="kwin_wayland"),
        # GNOME itself, mutter with GNOME's shell: it attaches a modal dialog to the top of
        # its parent, and its top bar moves windows down.
        Compositor("gnome-shell", ("gnome-shell", "--nested", "--wayland", "--no-x11",
                                   "--wayland-display={socket}"),
                   environment=(("MUTTER_DEBUG_DUMMY_MODE_SPECS", "{width}x{height}"),
                                ("XDG_CURRENT_DESKTOP", "GNOME"), ("XDG_SESSION_TYPE", "wayland")),
                   system_bus=True, starts_in_overview=True, dialogs_over_parent=True),
    )
}

# The main window's background, which the windows' controls stand out from.
WINDOW_GRAY = (0xef, 0xef, 0xef)


class WaylandSession:
    """A Wayland compositor in a window filling a private X server's screen: the program
    runs on it natively, and xdotool on the X display drives the compositor's pointer and
    keyboard, at the same coordinates. The compositor has its own HOME, a 0700 runtime
    folder and a D-Bus session of its own. Programs started through
    it run on the Qt Wayland platform."""

    SOCKET = "vantor-e2e"

    def __init__(self, log_dir, compositor):
        self.compositor = compositor
        self.x = XServer(log_dir)
        self.process = None
        self.bus_pids = []
        try:
            log_dir = Path(log_dir)
            runtime = log_dir / "wayland-runtime"
            runtime.mkdir(mode=0o700)
            home = log_dir / "home"
            home.mkdir()
            environment = dict(self.x.env, XDG_RUNTIME_DIR=str(runtime), HOME=str(home))
            # Also for the programs: one without a session bus would have D-Bus start one
            # for the X display, which outlives the session.
            environment.update(self._session_bus(environment))
            if compositor.system_bus:
                environment["DBUS_SYSTEM_BUS_ADDRESS"] = self._stand_in_system_bus(environment)
            self.env = dict(environment, WAYLAND_DISPLAY=self.SOCKET, QT_QPA_PLATFORM="wayland")
            config = log_dir / f"{compositor.name}.ini"
            if compositor.config:
                config.write_text(compositor.config)
            fields = dict(socket=self.SOCKET, display=self.x.display, width=SCREEN_SIZE[0],
                          height=SCREEN_SIZE[1], config=config, plain_copy=self._plain_copy(log_dir))
            environment.update((name, value.format(**fields)) for name, value in compositor.environment)
            with open(log_dir / f"{compositor.name}.log", "wb") as log:
                self.process = subprocess.Popen(
                    [str(part).format(**fields) for part in compositor.command], env=environment,
                    stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            wait_until(lambda: self._running() and (runtime / self.SOCKET).exists()
                       and self._output_shown(), f"{compositor.name} shows its output", 30)
            if compositor.starts_in_overview:
                self._leave_overview()
        except BaseException:
            self.close()
            raise

    def _session_bus(self, environment):
        found = subprocess.run(["dbus-launch", "--sh-syntax"], env=environment,
                               capture_output=True, text=True, timeout=30, check=True).stdout
        values = dict(re.findall(r"(DBUS_SESSION_BUS_\w+)='?([^';]*)'?;", found))
        self.bus_pids.append(int(values.pop("DBUS_SESSION_BUS_PID")))
        return values

    def _stand_in_system_bus(self, environment):
        address, pid = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            env=environment, capture_output=True, text=True, timeout=30, check=True).stdout.split()
        self.bus_pids.append(int(pid))
        return address

    def _leave_overview(self):
        """Leaves gnome-shell's Activities overview, which it starts in. The overview shows
        one backdrop at the top and the bottom of the screen, right of the clock; the
        desktop shows the top bar above the wallpaper there."""
        def left():
            self._running()
            self.x.xdotool("mousemove", SCREEN_SIZE[0] // 2, SCREEN_SIZE[1] // 2, "click", 1,
                           "sleep", "0.3", "key", "Escape", "sleep", "0.5")
            shot = self.screenshot()
            x = SCREEN_SIZE[0] * 2 // 3
            return shot.pixel(x, 5) != shot.pixel(x, SCREEN_SIZE[1] - 10)
        wait_until(left, "gnome-shell leaves its overview", 30)
        self.pointer_home()

    def _plain_copy(self, log_dir):
        """A copy of the compositor's binary without its file capabilities; its name kept,
        which the binary checks."""
        name = self.compositor.plain_copy
        if not name:
            return None
        copy = log_dir / "bin" / name
        copy.parent.mkdir()
        shutil.copy(shutil.which(name), copy)
        return copy

    def _running(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.compositor.name} ended with status {self.process.returncode}")
        return True

    def _output_shown(self):
        found = self.x.run("xwininfo", "-root", "-children", check=False).stdout.decode()
        return re.search(r"0x[0-9a-f]+ .*\b%dx%d\+0\+0" % SCREEN_SIZE, found)

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for pid in self.bus_pids:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
        self.x.close()

    def screenshot(self):
        """The whole screen. Taking one holds the X server for a moment, and the compositor
        needs it to draw: screenshots in a row leave it a pause first."""
        time.sleep(0.2)
        return self.x.screenshot("root")

    def popen(self, *command, **options):
        return subprocess.Popen(command, env=self.env, **options)

    def xdotool(self, *arguments):
        self.x.xdotool(*arguments)

    def pointer_in_step(self):
        """The xdotool steps that bring the compositor's pointer in step with the X
        server's, to go before pointer input; none where it always is."""
        corner = self.compositor.pointer_corner
        return ["mousemove", *corner] if corner else []

    def pointer_home(self):
        self.x.pointer_home()


class OnWaylandSession:
    """A mixin for test classes that share one WaylandSession of the class's compositor,
    with a scratch folder it keeps its logs in."""

    compositor = None  # a row of COMPOSITORS

    @classmethod
    def setUpClass(cls):
        cls._scratch = tempfile.mkdtemp(prefix="vantor-e2e-")
        cls.session = WaylandSession(cls._scratch, cls.compositor)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        shutil.rmtree(cls._scratch, ignore_errors=True)


class EventLog:
    """Watches what the X server reports to another client: xev on a window, its output
    read line by line in the background."""

    def __init__(self, server, *arguments):
        self.process = server.popen("xev", *arguments, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.lines = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self._lock:
                self.lines.append(line.decode("utf-8", "replace"))

    def text(self):
        with self._lock:
            return "".join(self.lines)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(10)
        self._reader.join(10)
        self.process.stdout.close()


class MapLog(EventLog):
    """Every window mapped on the screen, and its title looked up when it was mapped."""

    def __init__(self, server):
        self.server = server
        self.mapped = []  # (window, title or None)
        super().__init__(server, "-root", "-event", "substructure")

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace")
            with self._lock:
                self.lines.append(line)
            # "MapNotify event, ..." then "    event 0x..., window 0x..., override NO"
            match = re.search(r"event 0x[0-9a-f]+, window (0x[0-9a-f]+), override", line)
            if match and len(self.lines) > 1 and self.lines[-2].startswith("MapNotify"):
                window = int(match.group(1), 16)
                self.mapped.append((window, self.server.window_name(window)))

    def started(self):
        """Waits until xev watches the screen: it reports a window of its own, mapped
        anew until one is seen, since one mapped too early goes unseen."""
        def probe_seen():
            probe = self.server.popen("xev", "-geometry", "10x10+0+0", "-name", "map-probe",
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                deadline = time.monotonic() + 0.5
                while time.monotonic() < deadline:
                    if any(title == "map-probe" for _, title in self.mapped):
                        return True
                    time.sleep(POLL_INTERVAL)
                return False
            finally:
                probe.terminate()
                probe.wait(10)
        wait_until(probe_seen, "the map log sees a window mapped", 10)
        with self._lock:
            self.mapped.clear()


class KeyLog(EventLog):
    """Key presses the X server delivers to a window (more than one client may listen to
    a window's keys): the count the program should have seen."""

    def __init__(self, server, window):
        self.server = server
        super().__init__(server, "-id", str(window), "-event", "keyboard")

        # A Shift press reaches the focused window and changes nothing in it: once one
        # shows in the log, the log is listening.
        def heard():
            server.xdotool("key", "shift")
            return "Shift_L" in self.text()
        wait_until(heard, "the key log listens to the window (which needs the focus)", 10)

    def presses(self, keysym):
        """How many presses of the key (repeats included) the window was sent."""
        pattern = re.compile(r"keysym 0x[0-9a-f]+, " + re.escape(keysym) + r"\)")
        return sum(1 for event in self.text().split("\n\n")
                   if event.strip().startswith("KeyPress") and pattern.search(event))


def application_title():
    """The title of the program's run-time boxes: its executable's name up to the first
    dot, all but the first character in lower case."""
    name = Path(settings.vantor).name.split(".")[0]
    return name[:1] + name[1:].lower()


class Program:
    """One run of the program in a working directory."""

    def __init__(self, server, workdir):
        self.server = server
        self.workdir = Path(workdir)
        self.profile_path = self.workdir / PROFILE
        self.log_path = self.workdir.parent / (self.workdir.name + ".log")
        server.pointer_home()
        with open(self.log_path, "wb") as log:
            self.process = server.popen(settings.vantor, cwd=self.workdir, stdout=log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.window = None
        self.origin = None  # the client area's top-left corner on the screen

    # Life

    def running(self):
        return self.process.poll() is None

    def log(self):
        try:
            return self.log_path.read_text(errors="replace")[-2000:]
        except OSError:
            return ""

    def alive(self):
        if not self.running():
            raise AssertionError(
                f"the program ended with status {self.process.returncode}\n{self.log()}")
        return True

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:g} s") from None

    def kill(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
        self.process.wait(10)

    # Windows

    def window_titled(self, title, timeout=DEFAULT_TIMEOUT):
        def found():
            self.alive()
            windows = [w for w in self.server.windows(self.pid, title)
                       if not self.server.is_popup(w)]
            return windows[0] if windows else None
        return wait_until(found, f'a window titled "{title}" shows', timeout)

    def wait_gone(self, title, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not self.running() or not self.server.windows(self.pid, title),
                   f'the window "{title}" closes', timeout)

    def wait_main_window(self):
        self.window = self.window_titled(MAIN.caption)

        def painted():
            self.alive()
            offset = client_offset(self.server.screenshot(self.window))
            return offset and (offset,)
        (offset,) = wait_until(painted, "the main window shows its picture")
        where = self.server.geometry(self.window)
        self.origin = (where.left + offset[0], where.top + offset[1])
        return self

    def menu_bar_height(self):
        return self.origin[1] - self.server.geometry(self.window).top

    def shot(self, name=None):
        """A screenshot of the main window; kept in the screenshots folder when named."""
        picture = self.server.screenshot(self.window)
        if name:
            keep_screenshot(picture, name)
        return picture

    def client_shot(self):
        """A screenshot of the main window's client area alone."""
        picture = self.shot()
        where = self.server.geometry(self.window)
        dx, dy = self.origin[0] - where.left, self.origin[1] - where.top
        return picture.part(Rect(dx, dy, picture.width - dx, picture.height - dy))

    # Pointer

    def at(self, x, y):
        """The screen point of a client point."""
        return (self.origin[0] + x, self.origin[1] + y)

    def centre_of(self, component):
        return MAIN.rect(component).centre()

    def move(self, x, y):
        self.server.xdotool("mousemove", *self.at(x, y))

    def sweep(self, points):
        """One movement report for each client point, in one burst."""
        arguments = []
        for x, y in points:
            arguments += ["mousemove", *self.at(x, y)]
        if arguments:
            self.server.xdotool(*arguments)

    @contextlib.contextmanager
    def held(self, button=1):
        """Holds a mouse button down for the body of a with block, released however the
        block ends."""
        self.server.xdotool("mousedown", button)
        try:
            yield
        finally:
            self.server.xdotool("mouseup", button)

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.server.xdotool("click", "--repeat", repeat, "--delay", 60, button)

    def click_component(self, component, button=1):
        self.click(*self.centre_of(component), button=button)

    # Keys

    def key(self, *keys):
        self.server.xdotool("key", "--delay", 20, *keys)

    def type(self, text):
        self.server.xdotool("type", "--delay", 20, text)

    def hold_key(self, key, seconds):
        """Holds a key down for a measured time, so that the server repeats it."""
        self.server.xdotool("keydown", key)
        try:
            time.sleep(seconds)
        finally:
            self.server.xdotool("keyup", key)

    def replace_text(self, field, text):
        """Clicks into an edit, selects all it holds and types text over it."""
        self.click_component(field)
        self.key("ctrl+a")
        self.type(text)

    # Menus

    def menu_titles(self):
        """Where each menu's title lies on the menu bar: the runs of text on the window's
        top strip, one for each menu, left to right."""
        picture = self.shot()
        where = self.server.geometry(self.window)
        strip = range(0, self.origin[1] - where.top)
        runs = ink_columns(picture, strip)
        if len(runs) != len(MAIN.menus):
            raise AssertionError(f"{len(MAIN.menus)} menu titles on the menu bar, seen {runs}")
        middle = (strip.start + strip.stop) // 2
        return {menu.name: (where.left + (start + end) // 2, where.top + middle)
                for menu, (start, end) in zip(MAIN.menus, runs)}

    def choose(self, item):
        """Chooses a menu item: a click on its menu's title, then Down to it and Return."""
        menu, index = MAIN.menu_of(item)
        self.server.xdotool("mousemove", *self.menu_titles()[menu.name], "click", 1)
        popup = self.popup()
        self.key(*["Down"] * (index + 1), "Return")
        wait_until(lambda: not self.running() or popup not in self.popups(),
                   f"the {menu.caption} menu closes")

    def popups(self):
        found = self.server.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.pid), "--name", ".*", check=False)
        return [int(w) for w in found.stdout.split() if self.server.is_popup(int(w))]

    def popup(self):
        def shown():
            self.alive()
            found = self.popups()
            return found[0] if found else None
        return wait_until(shown, "a menu opens")

    # Observing the record

    def save(self, route="button"):
        """Saves through the Save button or File > Save and returns the saved profile's
        bytes. The old file is removed first, so the one that appears is the new save."""
        self.profile_path.unlink(missing_ok=True)
        if route == "button":
            self.click_component("btnSave")
        else:
            self.choose("miSave")
        wait_until(lambda: self.alive() and self.profile_path.exists(), "the save writes the profile")
        return self.profile_path.read_bytes()

    def saved(self, route="menu"):
        """The record as the next save writes it; by default through the menu, which
        leaves the keyboard focus where it is."""
        return parse_profile(self.save(route))

    def read_field(self, field):
        """The text an edit of the main window shows. Clicking the edit moves the focus to
        it."""
        return self.copy_text_at(*self.at(*self.centre_of(field)))

    def copy_text_at(self, x, y):
        """The text of the edit at a screen point, selected and copied to the clipboard
        through the keyboard."""
        return self.copy_focused_text(lambda: self.server.xdotool("mousemove", x, y, "click", 1))

    def copy_focused_text(self, before=None):
        """The text of the edit that has the focus, selected and copied to the clipboard
        through the keyboard."""
        marker = f"<marker {time.monotonic_ns()}>"
        helper = self.server.own_clipboard(marker)
        try:
            if before:
                before()
            self.key("ctrl+a", "ctrl+c")

            def copied():
                self.alive()
                text = self.server.clipboard()
                return (text,) if text is not None and text != marker else None
            return wait_until(copied, "the text is copied")[0]
        finally:
            if helper.poll() is None:
                helper.terminate()
            helper.wait(10)

    # Dialogs

    def dialog(self, layout):
        """The open dialog's window and its client origin (no frame without a window
        manager)."""
        window = self.window_titled(layout.caption)
        where = self.server.geometry(window)
        return window, (where.left, where.top)

    def close_dialog(self, layout, how):
        """Closes an open dialog: "Return", "Escape", "OK" (its button) or "close box"."""
        window, (left, top) = self.dialog(layout)
        if how == "OK":
            x, y = layout.rect("btOK").centre()
            self.server.xdotool("mousemove", left + x, top + y, "click", 1)
        elif how == "close box":
            self.server.close_box(window)
        else:
            self.key(how)
        self.wait_gone(layout.caption)


class ProgramTestCase(unittest.TestCase):
    """Each test class has an X server of its own, managed by the window manager the class
    names; each test a scratch folder whose "work" folder is the program's working
    directory."""

    window_manager = None  # the name of a row of WINDOW_MANAGERS

    @classmethod
    def setUpClass(cls):
        cls._scratch = tempfile.mkdtemp(prefix="vantor-e2e-")
        cls.server = XServer(cls._scratch, window_manager=cls.window_manager)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls._scratch, ignore_errors=True)

    def setUp(self):
        self.programs = []
        self.addCleanup(self.end_programs)
        self.new_workdir()

    def new_workdir(self):
        self.workdir = Path(tempfile.mkdtemp(dir=self._scratch)) / "work"
        self.workdir.mkdir()
        self.profile_path = self.workdir / PROFILE

    def end_programs(self):
        for program in self.programs:
            program.kill()
        self.programs.clear()
        self.server.pointer_home()

    @contextlib.contextmanager
    def case(self, description, **parameters):
        """One row of a table of cases: a subtest with a program and a folder of its own."""
        with self.subTest(description, **parameters):
            self.end_programs()
            self.new_workdir()
            yield

    def write_profile(self, data):
        (self.workdir / PROFILE).write_bytes(data)

    def start(self, data=None):
        """Starts the program, over a profile with these bytes if given, without waiting
        for its window."""
        if data is not None:
            self.write_profile(data)
        program = Program(self.server, self.workdir)
        self.programs.append(program)
        return program

    def launch(self, data=None):
        """Starts the program and waits until its main window is up and painted."""
        return self.start(data).wait_main_window()


def main():
    parser = argparse.ArgumentParser(description="End-to-end tests of the vantor program")
    parser.add_argument("--vantor", required=True, help="the built executable")
    parser.add_argument("--screenshots", required=True, help="folder for the screenshots")
    arguments, rest = parser.parse_known_args()
    settings.vantor = str(Path(arguments.vantor).resolve())
    settings.screenshots = arguments.screenshots
    Path(settings.screenshots).mkdir(parents=True, exist_ok=True)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
