#!/usr/bin/env python3
"""The frame the dialogs draw themselves where Qt would draw one with a maximise box,
against Qt's own frame, under each compositor where Qt draws the frames (the table in
vantor_driver.COMPOSITORS). A bare dialog of the info dialog's client size and caption is
shown in each frame (framedDialog.cpp), and the same random gesture, a press, a few moves
and a release, or a double click, over its title bar, borders and boxes must end the same
way in both: how far the dialog moved, the frame's size around the client area, where the
caption sits, and whether the dialog closed or was minimised.

Left out of the gestures: Qt's maximise box, which the drawn frame leaves out on purpose,
and a right press on the title bar, where Qt's frame asks GNOME for its window menu, which
the drawn frame does not (GNOME's Alt+Space shows it for either).
A press on the edges of Qt's frame starts a resize, which leaves a fixed-size dialog as it
is, but weston moves it when the resize starts at the top or the left edge; the drawn
frame's edges do nothing, so there it must end as Qt's would if weston left the dialog
alone.

Clicks close by the boxes' edges, inside and out, which random gestures seldom reach, are
compared in rounds on one dialog: the same clicks must close or minimise the dialog at the
same click in both frames.

The seeds are fixed; VANTOR_FRAME_SEEDS=7,8,9 runs other gestures, and a failure names the
seed that replays it."""

import argparse
import dataclasses
import os
import random
import subprocess
import sys
import threading
import time
import unittest

import vantor_driver as driver
from test_wayland_windows import dialog_client

# Filled in from the command line: the built framedDialog.
framed_dialog = None

CLIENT = (501, 215)
CAPTION = "Vantor Info"
# Qt's frame (vantor_driver.QT_FRAME_BORDER and the rest), in its own coordinates.
BORDER, TITLE = driver.QT_FRAME_BORDER, driver.QT_FRAME_TITLE
OUTER = driver.qt_frame_around(driver.Rect(BORDER, TITLE, *CLIENT))
CLOSE_BOX, MAXIMISE_BOX, MINIMISE_BOX = (driver.qt_frame_box(OUTER, box) for box in driver.QT_FRAME_BOXES)
# Qt's frame starts a resize from its top and left 4 px.
RESIZE_FROM_TOP_LEFT = 4
FIXED_SEEDS = range(1, 17)
# Rounds of clicks round the boxes' edges, and how many clicks one dialog takes at most.
EDGE_SEEDS = range(101, 107)
CLICKS_A_ROUND = 6
# Where presses go, in the frame's coordinates: the boxes with a few pixels round them, so
# that their edges are tried too, as often as the rest, the title bar and the borders.
BOX_AREAS = [driver.Rect(box.left - 3, box.top - 3, box.width + 6, box.height + 6)
             for box in (CLOSE_BOX, MINIMISE_BOX)]
PRESS_AREAS = [
    *BOX_AREAS, *BOX_AREAS,
    driver.Rect(0, 0, OUTER.width, TITLE),
    driver.Rect(0, 0, OUTER.width, 6),  # the top border and below it
    driver.Rect(0, TITLE, BORDER, CLIENT[1] + BORDER),
    driver.Rect(OUTER.width - BORDER, TITLE, BORDER, CLIENT[1] + BORDER),
    driver.Rect(0, OUTER.height - BORDER, OUTER.width, BORDER),
]
SETTLE = 0.8  # s after a gesture, for the compositor to move, close or hide the window
# How far a gesture takes the pointer from its press at most, across and down: the dialog,
# in the middle of the screen, stays whole on it.
TRAVEL = 100


def within_travel(press, point):
    return abs(point[0] - press[0]) <= TRAVEL and abs(point[1] - press[1]) <= TRAVEL


def settings_seeds():
    chosen = os.environ.get("VANTOR_FRAME_SEEDS")
    return [int(seed) for seed in chosen.split(",")] if chosen else list(FIXED_SEEDS)


def press_point(rng, areas=PRESS_AREAS):
    """A random point of the areas in the frame that is not on Qt's maximise box; in a
    box's area, as often as not within 3 px of one of the box's edges."""
    while True:
        area = rng.choice(areas)
        x, y = rng.randrange(area.left, area.right), rng.randrange(area.top, area.bottom)
        if area in BOX_AREAS and rng.random() < 0.5:
            x, y = near_an_edge(rng, area, x, y)
        if not MAXIMISE_BOX.contains(x, y) and OUTER.contains(x, y):
            return x, y


def near_an_edge(rng, area, x, y):
    """The point moved across or down to within 3 px of an edge of the box in the area."""
    if rng.random() < 0.5:
        edge = rng.choice((area.left + 3, area.right - 3))
        return rng.randrange(edge - 3, edge + 3), y
    edge = rng.choice((area.top + 3, area.bottom - 3))
    return x, rng.randrange(edge - 3, edge + 3)


def click_by_a_box_edge(rng):
    """A point within 3 px of an edge of the close or the minimise box, inside or out."""
    box = rng.choice((CLOSE_BOX, MINIMISE_BOX))
    if rng.random() < 0.5:
        edge = rng.choice((box.left, box.right))
        return rng.randrange(edge - 3, edge + 3), rng.randrange(box.top, box.bottom)
    edge = rng.choice((box.top, box.bottom))
    return rng.randrange(box.left, box.right), rng.randrange(edge - 3, edge + 3)


@dataclasses.dataclass(frozen=True)
class Gesture:
    """Pointer steps in the frame's coordinates where it first stood."""
    seed: int
    press: tuple
    button: int
    moves: tuple  # points the pointer goes through, button down
    double_click: bool

    @classmethod
    def random(cls, seed):
        rng = random.Random(seed)
        press = press_point(rng)
        button = rng.choice((1, 1, 1, 1, 1, 1, 2, 3))
        if button == 3 and press[1] < TITLE:
            button = 2
        if rng.random() < 0.15:
            return cls(seed, press, button, (), True)
        moves, last = [], press
        for _ in range(rng.choice((0, 0, 1, 2, 3))):
            hop = press_point(rng, BOX_AREAS)  # onto a box, or off one
            if rng.random() < 0.3 and within_travel(press, hop):
                last = hop
            else:
                step = (rng.randint(-TRAVEL // 3, TRAVEL // 3), rng.randint(-TRAVEL // 3, TRAVEL // 3))
                last = (last[0] + step[0], last[1] + step[1])
            moves.append(last)
        return cls(seed, press, button, tuple(moves), False)

    def resizes_from_top_left(self):
        """Whether the press, on Qt's frame, starts a resize from the top or left edge."""
        return min(self.press) < RESIZE_FROM_TOP_LEFT and self.button == 1

    def xdotool_steps(self, frame_origin):
        def at(point):
            return ["mousemove", frame_origin[0] + point[0], frame_origin[1] + point[1]]
        if self.double_click:
            return at(self.press) + ["click", "--repeat", 2, "--delay", 80, self.button]
        steps = at(self.press) + ["mousedown", self.button, "sleep", 0.1]
        for point in self.moves:
            steps += at(point) + ["sleep", 0.1]
        return steps + ["mouseup", self.button]


@dataclasses.dataclass(frozen=True)
class Outcome:
    closed: bool
    minimised: bool
    moved_by: tuple  # of the client area, None when it is no longer shown
    frame: tuple  # the frame's margins round the client area, left, top, right, bottom
    caption: tuple  # the caption's ink, left, top, right, bottom, from the client's corner


def run_of(shot, x, y, step):
    """How many pixels from (x, y) on, going by step, show the frame's colour."""
    count = 0
    while 0 <= x < shot.width and 0 <= y < shot.height and shot.pixel(x, y) == driver.WINDOW_GRAY:
        count += 1
        x, y = x + step[0], y + step[1]
    return count


def frame_around(shot, client):
    """The frame's margins round a client area, along lines clear of the icon, the caption
    and the boxes."""
    middle, column = client.top + client.height // 2, client.left + 40
    return (run_of(shot, client.left - 1, middle, (-1, 0)), run_of(shot, column, client.top - 1, (0, -1)),
            run_of(shot, client.right, middle, (1, 0)), run_of(shot, column, client.bottom, (0, 1)))


def caption_ink(shot, client):
    """The rectangle the caption's ink covers in the title bar, from the client's corner:
    right of the icon and left of the boxes."""
    inked = [(x, y) for y in range(client.top - TITLE + 1, client.top)
             for x in range(client.left + 40, client.right - 80) if shot.pixel(x, y) != driver.WINDOW_GRAY]
    if not inked:
        return None
    return (min(x for x, _ in inked) - client.left, min(y for _, y in inked) - client.top,
            max(x for x, _ in inked) - client.left, max(y for _, y in inked) - client.top)


class Dialog:
    """The bare dialog in one of its frames, and what it reports."""

    def __init__(self, session, frame):
        self.lines = []
        self.process = session.popen(framed_dialog, frame, str(CLIENT[0]), str(CLIENT[1]), CAPTION,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def alive(self):
        if self.process.poll() is not None and "closed" not in self.lines:
            raise AssertionError(f"framedDialog ended with status {self.process.returncode}: {self.lines}")
        return True

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self._reader.join()
        self.process.stdout.close()


class OnACompositor(driver.OnWaylandSession):
    """The comparisons, run under each compositor where Qt draws the frames by a test class
    of its own (below)."""

    def shown_dialog(self, frame):
        """Starts the dialog in the frame and returns it with its client area, once it
        stands still in the middle of the screen, where it has room for any gesture. The
        compositor places a new window where it likes; its title bar takes it there."""
        dialog, client = self.started_dialog(frame)
        middle = ((driver.SCREEN_SIZE[0] - OUTER.width) // 2 + BORDER,
                  (driver.SCREEN_SIZE[1] - OUTER.height) // 2 + TITLE)
        grip = (client.left + 100, client.top - TITLE // 2)
        self.session.xdotool(*self.session.pointer_in_step(), "mousemove", *grip, "mousedown", 1,
                             "sleep", 0.1, "mousemove", grip[0] + 5, grip[1] + 5, "sleep", 0.1,
                             "mousemove", grip[0] + middle[0] - client.left, grip[1] + middle[1] - client.top,
                             "sleep", 0.1, "mouseup", 1, "mousemove", *driver.POINTER_HOME)
        return dialog, self.settled(dialog, f"the dialog in the {frame} frame moves to the middle",
                                    lambda client: (client.left, client.top) == middle)

    def settled(self, dialog, what, wanted=lambda client: True):
        """The dialog's client area once it is the same on two screenshots in a row."""
        seen = []

        def still():
            dialog.alive()
            seen.append(dialog_client(self.session.screenshot()))
            return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2] and wanted(seen[-1]) and seen[-1]
        return driver.wait_until(still, what, 30)

    def started_dialog(self, frame):
        driver.wait_until(lambda: dialog_client(self.session.screenshot()) is None,
                          "the screen shows no dialog")
        dialog = Dialog(self.session, frame)
        self.addCleanup(dialog.end)
        return dialog, self.settled(dialog, f"the dialog shows in the {frame} frame")

    def outcome(self, frame, gesture):
        """How the gesture ends on the dialog in the frame, and the frame and caption as
        they were before it."""
        dialog, client = self.shown_dialog(frame)
        shot = self.session.screenshot()
        before = (frame_around(shot, client), caption_ink(shot, client))
        origin = (client.left - BORDER, client.top - TITLE)
        self.session.xdotool(*self.session.pointer_in_step(), *gesture.xdotool_steps(origin),
                             "mousemove", *driver.POINTER_HOME)
        time.sleep(SETTLE)
        shot = self.session.screenshot()
        after = dialog_client(shot)
        closed = "closed" in dialog.lines
        if not closed:
            dialog.alive()
        dialog.end()
        if after is None:
            return Outcome(closed, not closed, None, *before), before
        # Where the dialog still shows, its frame and caption as they are now.
        return Outcome(closed, False, (after.left - client.left, after.top - client.top),
                       frame_around(shot, after), caption_ink(shot, after)), before

    def test_random_gestures_end_as_on_qts_frame(self):
        for seed in settings_seeds():
            gesture = Gesture.random(seed)
            with self.subTest(seed=seed):
                stock, before = self.outcome("stock", gesture)
                if self.compositor.resizing_moves_fixed_windows and gesture.resizes_from_top_left():
                    stock = Outcome(False, False, (0, 0), *before)
                drawn, _ = self.outcome("drawn", gesture)
                self.assertEqual(drawn, stock, f"{gesture}; replay with VANTOR_FRAME_SEEDS={seed}")

    def clicks_until_one_acts(self, frame, clicks):
        """Clicks the dialog in the frame at the points, one after the other, until one
        closes or minimises it: how many it took and what happened, or None."""
        dialog, client = self.started_dialog(frame)
        origin = (client.left - BORDER, client.top - TITLE)
        for number, point in enumerate(clicks, 1):
            self.session.xdotool(*self.session.pointer_in_step(), "mousemove", origin[0] + point[0],
                                 origin[1] + point[1], "click", 1, "mousemove", *driver.POINTER_HOME)
            time.sleep(SETTLE)
            if "closed" in dialog.lines:
                return number, "closed"
            if dialog_client(self.session.screenshot()) is None:
                return number, "minimised"
        dialog.alive()
        dialog.end()
        return None

    def test_clicks_by_the_boxes_edges_end_as_on_qts_frame(self):
        for seed in EDGE_SEEDS:
            rng = random.Random(seed)
            clicks = [click_by_a_box_edge(rng) for _ in range(CLICKS_A_ROUND)]
            with self.subTest(seed=seed):
                self.assertEqual(self.clicks_until_one_acts("drawn", clicks),
                                 self.clicks_until_one_acts("stock", clicks), f"clicks at {clicks}")

    def test_a_press_on_the_edges_leaves_the_dialog_where_it_is(self):
        # A drag from each edge of the drawn frame, the topmost row included.
        for press in ((OUTER.width // 2, 0), (OUTER.width // 2, 2), (1, OUTER.height // 2),
                      (OUTER.width - 1, OUTER.height // 2), (OUTER.width // 2, OUTER.height - 1)):
            with self.subTest(press=press):
                gesture = Gesture(0, press, 1, ((press[0] - 40, press[1] - 30),), False)
                outcome, _ = self.outcome("drawn", gesture)
                self.assertEqual((outcome.closed, outcome.minimised, outcome.moved_by),
                                 (False, False, (0, 0)))


for compositor in driver.COMPOSITORS.values():
    if compositor.qt_draws_frames:
        name = "On" + compositor.name.title().replace("-", "")
        globals()[name] = type(name, (OnACompositor, unittest.TestCase), {"compositor": compositor})
del compositor, name


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--framed-dialog", required=True, help="the built framedDialog")
    arguments, sys.argv[1:] = parser.parse_known_args()
    framed_dialog = arguments.framed_dialog
    driver.main()
