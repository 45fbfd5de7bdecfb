#!/usr/bin/env python3
"""The program on Wayland compositors (weston, GNOME's mutter and gnome-shell, KDE's kwin;
the table in vantor_driver.COMPOSITORS says how each is started and what it gives a client)
through Qt's Wayland platform: a click on the main window beside an open dialog leaves the
dialog in charge of the keys; nothing is counted while a dialog is open; once it has
closed, keys reach the name field again; moves over the small ellipse are counted exactly,
the one that enters the window included; dialogs open where the compositor lets the
program say; the window is as wide as designed, frame or client area as the compositor
allows; the dialogs' controls sit where designed in their client area; where Qt would
draw their frames, the dialogs show no maximise box and cannot be maximised, and their
minimise box takes the main window along; and the program prints no warnings."""

import tempfile
import unittest
from pathlib import Path

import vantor_driver as driver
from vantor_driver import INFO, MAIN, QT_FRAME_BORDER, QT_FRAME_TITLE, profile

DIALOG_GRAY = (0x80, 0x80, 0x80)  # the dialogs' background
ENOUGH_GRAY = INFO.client_size[0] * INFO.client_size[1] // 9 // 2  # of every third pixel
MAIN_MENU_BAR = 21  # about, with the fonts of these machines
BARE_ROW = 312  # a row of the main window's client area that crosses no component


def gray_pixels(shot, rect=None):
    """How many of every third pixel show the dialogs' gray, over the whole screen or a
    rectangle of it; a dialog shows thousands."""
    rgb = (shot.part(rect) if rect else shot).rgb
    target = bytes(DIALOG_GRAY)
    return sum(1 for i in range(0, len(rgb), 3 * 3) if rgb[i:i + 3] == target)


def dialog_client(shot):
    """The rectangle the open dialog's client area fills on the screen: the rows that
    show much of its gray, and the columns where most of them start and end."""
    target = bytes(DIALOG_GRAY)
    stride = 3 * shot.width
    rows, lefts, rights = [], [], []
    for y in range(shot.height):
        row = shot.rgb[y * stride:(y + 1) * stride]
        if row.count(target) < 100:
            continue
        rows.append(y)
        lefts.append(pixel_found(row, target, row.find, lambda at: (at + 1,)))
        rights.append(pixel_found(row, target, row.rfind, lambda at: (0, at + 2)))
    if not rows:
        return None
    left, right = driver.most_common(lefts), driver.most_common(rights)
    return driver.Rect(left, rows[0], right - left + 1, rows[-1] - rows[0] + 1)


def pixel_found(row, target, find, beyond):
    """The pixel of a row of RGB bytes where find (the row's find or rfind) first sees
    the target colour, looking on beyond a match that starts inside a pixel."""
    at = find(target)
    while at > 0 and at % 3:
        at = find(target, *beyond(at))
    return at // 3


def boxes_in_title_bar(shot, dialog):
    """How many boxes the title bar of Qt's frame, or one of its size, shows above a
    dialog's client area: the runs of columns that show ink at its right end, right of the
    caption."""
    top, right = dialog.top - QT_FRAME_TITLE, dialog.right + QT_FRAME_BORDER
    inked = [any(shot.pixel(x, y) != driver.WINDOW_GRAY for y in range(top + 4, dialog.top - 4))
             for x in range(right - 80, right - 4)]
    return sum(1 for i, ink in enumerate(inked) if ink and not (i and inked[i - 1]))


def drawn_over_gray(shot, client, rect, margin=5):
    """The rectangle, from the client area's corner, that a control meant to fill rect of
    the client area covers: how far its pixels other than the dialog's gray reach along the
    rectangle's middle row and column, looked for a few pixels beyond it."""
    middle_x, middle_y = client.left + rect.centre()[0], client.top + rect.centre()[1]
    across = [x for x in range(client.left + rect.left - margin, client.left + rect.right + margin)
              if shot.pixel(x, middle_y) != DIALOG_GRAY]
    down = [y for y in range(client.top + rect.top - margin, client.top + rect.bottom + margin)
            if shot.pixel(middle_x, y) != DIALOG_GRAY]
    return driver.Rect(across[0] - client.left, down[0] - client.top, across[-1] - across[0] + 1,
                       down[-1] - down[0] + 1)


def components_on_screen(origin):
    """The rectangle the main window's components fill, on the screen: inside its client
    area whatever the size of the compositor's frame."""
    rects = MAIN.components.values()
    right, bottom = max(r.right for r in rects), max(r.bottom for r in rects)
    return driver.Rect(origin[0], origin[1], right, bottom)


def uncovered(shot, origin, rect, margin=0):
    """Screen points of a client rectangle of the main window, on a grid, that no dialog
    covers."""
    for y in range(rect.top + margin, rect.bottom - margin, 4):
        for x in range(rect.left + margin, rect.right - margin, 4):
            point = (origin[0] + x, origin[1] + y)
            if shot.pixel(*point) != DIALOG_GRAY:
                yield point


def background_points(shot, origin):
    """Screen points of the main window's background that no dialog covers, on the grid
    of driver.empty_point, the same distance from every component."""
    margin = 8
    keep_off = [driver.Rect(r.left - margin, r.top - margin, r.width + 2 * margin,
                            r.height + 2 * margin) for r in MAIN.components.values()]
    background = driver.Rect(0, 0, MAIN.outer.width, MAIN.outer.height - 60)
    for point in uncovered(shot, origin, background, margin):
        x, y = point[0] - origin[0], point[1] - origin[1]
        if not any(r.contains(x, y) for r in keep_off):
            yield point


class OnACompositor(driver.OnWaylandSession):
    """The checks, run under each compositor of driver.COMPOSITORS by a test class of its
    own (below)."""

    def setUp(self):
        self.workdir = Path(tempfile.mkdtemp(dir=self._scratch)) / "work"
        self.workdir.mkdir()
        (self.workdir / driver.PROFILE).write_bytes(profile())
        self.program = driver.Program(self.session, self.workdir)
        self.addCleanup(self.program.kill)
        self.origin = self.main_window_origin()
        self.program.origin = self.origin

    def main_window_origin(self):
        """The client area's corner on the screen, found from the picture it shows, the
        same on two screenshots in a row (the window may still be settling)."""
        seen = []

        def settled():
            self.program.alive()
            seen.append(driver.client_origin_on_screen(self.session.screenshot(),
                                                       background=driver.WINDOW_GRAY))
            return seen[-1] if len(seen) > 1 and seen[-1] and seen[-1] == seen[-2] else None
        return driver.wait_until(settled, "the main window shows its picture", 30)

    def assert_quiet(self):
        self.program.alive()
        log = self.program.log_path.read_text(errors="replace")
        self.assertEqual(log.strip(), "", "the program prints nothing, no warnings")

    def screenshot_where(self, condition, what):
        """The first screenshot of the screen for which condition holds."""
        return driver.wait_until(
            lambda: (lambda shot: condition(shot) and shot)(self.session.screenshot()), what)

    def click_at(self, point):
        self.session.xdotool(*self.session.pointer_in_step(), "mousemove", *point, "click", "1",
                             "mousemove", *driver.POINTER_HOME)

    def let_moves_through(self):
        """Where the compositor sends a new window no motion before a click into it, a
        click on the bare background of the main window."""
        if self.compositor.motion_after_first_click:
            self.click_at(driver.wait_until(
                lambda: next(background_points(self.session.screenshot(), self.origin), None),
                "the main window shows its background"))

    def open_info(self):
        self.assertLess(gray_pixels(self.session.screenshot()), ENOUGH_GRAY)
        self.program.key("F1")  # the focus starts in the name field
        return self.screenshot_where(lambda shot: gray_pixels(shot) > ENOUGH_GRAY,
                                     "the info dialog shows")

    def close_with_escape(self, what):
        self.program.key("Escape")
        driver.wait_until(lambda: gray_pixels(self.session.screenshot()) < ENOUGH_GRAY, what)

    def saved_by_button(self):
        """The record as the Save button, clicked, writes it."""
        unsaved = (self.workdir / driver.PROFILE).read_bytes()
        self.click_at(self.program.at(*MAIN.rect("btnSave").centre()))
        saved = driver.wait_until(lambda: (lambda data: data != unsaved and data)(
            (self.workdir / driver.PROFILE).read_bytes()), "Save writes the profile")
        return driver.parse_profile(saved)

    def test_a_click_on_the_main_window_leaves_the_dialog_in_charge(self):
        shot = self.open_info()
        covered = components_on_screen(self.origin)
        over_main = gray_pixels(shot, covered)
        dialog = dialog_client(shot)
        if self.compositor.dialogs_over_parent:
            self.assert_over_main_window(dialog)
        # Clicked where the main window shows, outside the dialog.
        self.click_at(next(background_points(shot, self.origin)))
        shot = self.session.screenshot()
        driver.keep_screenshot(shot, f"wayland-{self.compositor.name}-dialog-after-click")
        self.assertEqual(dialog_client(shot), dialog, "the dialog stays where it was")
        self.assertGreaterEqual(gray_pixels(shot, covered), over_main * 9 // 10,
                                "the dialog stays above the main window")
        self.close_with_escape("Escape, typed after the click, closes the dialog")
        self.assert_quiet()

    def assert_over_main_window(self, dialog):
        """The dialog's client area lies within the main window's height, centred across
        it, give or take a frame's border (compositors centre frames, and mutter counts
        Qt's borders on one side only)."""
        main = driver.Rect(self.origin[0], self.origin[1] - MAIN_MENU_BAR, MAIN.outer.width,
                           MAIN.outer.height)
        self.assertLessEqual(abs(dialog.centre()[0] - main.centre()[0]), QT_FRAME_BORDER,
                             f"the dialog {dialog} is centred across the main window {main}")
        self.assertTrue(main.top <= dialog.top and dialog.bottom <= main.bottom,
                        f"the dialog {dialog} lies within the height of the main window {main}")

    def test_nothing_counts_while_a_dialog_is_open(self):
        self.let_moves_through()
        shot = self.open_info()
        # Over the parts of the two ellipses that the dialog leaves visible.
        small = list(uncovered(shot, self.origin, MAIN.rect("SmallShape")))
        large = [point for point in uncovered(shot, self.origin, MAIN.rect("Shape"))
                 if not MAIN.rect("SmallShape").contains(point[0] - self.origin[0],
                                                         point[1] - self.origin[1])]
        self.assertTrue(small and large, "the dialog leaves part of each ellipse visible")
        moves = self.session.pointer_in_step()
        for point in small[:10]:
            moves += ["mousemove", *point, "sleep", "0.05"]
        self.session.xdotool(*moves)
        self.click_at(large[0])
        self.close_with_escape("Escape closes the dialog")
        saved = self.saved_by_button()
        self.assertEqual((saved.figure("MouseMove"), saved.figure("MouseDown"), saved.figure("Help")),
                         (0, 0, 1), "the viewing counted, and nothing else")
        self.assert_quiet()

    def test_keys_reach_the_name_field_once_a_dialog_has_closed(self):
        self.open_info()
        self.close_with_escape("Escape closes the dialog")
        # From the name field, Tab, Tab and Return press Save, with the viewing counted.
        unsaved = (self.workdir / driver.PROFILE).read_bytes()
        self.program.key("Tab", "Tab", "Return")
        saved = driver.wait_until(lambda: (lambda data: data != unsaved and data)(
            (self.workdir / driver.PROFILE).read_bytes()), "Save, pressed with keys alone")
        self.assertEqual(driver.parse_profile(saved).figure("Help"), 1)
        self.assert_quiet()

    def test_moves_count_exactly_the_entering_one_included(self):
        self.let_moves_through()
        square = MAIN.rect("SmallShape")
        # From the bare screen into the square in one move, then on inside it.
        inside = [self.program.at(square.left + 2 + 6 * i, square.top + 3 + 5 * i) for i in range(10)]
        moves = [*self.session.pointer_in_step(), "mousemove", *driver.POINTER_HOME]
        for point in inside:
            moves += ["sleep", "0.05", "mousemove", *point]
        self.session.xdotool(*moves, "sleep", "0.05", "mousemove", *driver.POINTER_HOME)
        saved = self.saved_by_button()
        self.assertEqual((saved.figure("MouseMove"), saved.figure("MouseDown")), (len(inside), 0))
        self.assert_quiet()

    def test_the_window_is_as_wide_as_designed(self):
        # Across a row of bare background: where Qt draws the frame, its border has the
        # window's gray and the frame is the designed width; kwin draws its own, whose
        # size the program is not told, and the client area keeps the designed width.
        y = self.origin[1] + BARE_ROW
        shot = self.session.screenshot()
        gray = [x for x in range(shot.width) if shot.pixel(x, y) == driver.WINDOW_GRAY]
        left = self.origin[0] - (QT_FRAME_BORDER if self.compositor.qt_draws_frames else 0)
        run = next(i for i, x in enumerate(gray) if x >= left)
        width = next((i for i in range(run, len(gray)) if gray[i] != left + i - run), len(gray)) - run
        self.assertEqual((gray[run], width), (left, MAIN.outer.width))
        self.assert_quiet()

    def test_the_dialogs_controls_sit_where_designed_in_the_client_area(self):
        shot = self.open_info()
        dialog = dialog_client(shot)
        self.assertEqual((dialog.width, dialog.height), INFO.client_size)
        for name in ("Image1", "btOK"):
            self.assertEqual(drawn_over_gray(shot, dialog, INFO.rect(name)), INFO.rect(name), name)
        self.close_with_escape("Escape closes the dialog")
        self.assert_quiet()

    def test_the_dialogs_minimise_box_takes_the_main_window_along(self):
        if not self.compositor.qt_draws_frames:
            self.skipTest(f"{self.compositor.name} draws the frames")
        dialog = dialog_client(self.open_info())
        self.click_at(driver.qt_frame_box(driver.qt_frame_around(dialog), "minimise").centre())
        self.screenshot_where(
            lambda shot: gray_pixels(shot) < ENOUGH_GRAY
            and driver.client_origin_on_screen(shot, background=driver.WINDOW_GRAY) is None,
            "the dialog and the main window are both minimised")
        self.assert_quiet()

    # Qt 6.4's frame draws a maximise box whatever the window's flags say, and maximises the
    # window when it is clicked: mutter throws the dialog to the top-left corner, weston and
    # gnome-shell fill the screen with it. The dialogs draw a frame of their own there.
    def test_the_dialogs_maximise_box_leaves_it_as_it_is(self):
        if not self.compositor.qt_draws_frames:
            self.skipTest(f"{self.compositor.name} draws the frames, with no maximise box")
        shot = self.open_info()
        dialog = dialog_client(shot)
        self.assertEqual(boxes_in_title_bar(shot, dialog), 2, "a minimise and a close box")
        maximise_box = driver.qt_frame_box(driver.qt_frame_around(dialog), "maximise")
        self.assertEqual({shot.pixel(x, y) for x in range(maximise_box.left, maximise_box.right)
                          for y in range(maximise_box.top, maximise_box.bottom)},
                         {driver.WINDOW_GRAY}, "no maximise box, only the title bar's colour")
        self.click_at(maximise_box.centre())
        # Given the time a compositor takes to maximise a window.
        for _ in range(5):
            self.assertEqual(dialog_client(self.session.screenshot()), dialog,
                             "the dialog keeps its place and size")
        self.close_with_escape("Escape closes the dialog")
        self.assert_quiet()


for compositor in driver.COMPOSITORS.values():
    name = "On" + compositor.name.title().replace("-", "")
    globals()[name] = type(name, (OnACompositor, unittest.TestCase), {"compositor": compositor})
del compositor, name


if __name__ == "__main__":
    driver.main()
